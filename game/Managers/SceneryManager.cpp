/*
 * Keeps the shared wall, ledge and block materials matched to the camera's current background
 * index. Start, the level event and each late update all lead to Refresh, which does nothing while
 * the index equals the last one applied. On a change it picks a set by index and writes that set's
 * textures and colours onto the materials, so the pieces themselves need no visit.
 */
#include "game/Managers/SceneryManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/LevelManager.h"

namespace Korvane::Managers {

const ScenerySet* SceneryManager::SetForBackground(int backgroundIndex) const {
    if (backgroundIndex == -2) return &horizontalSet;
    if (backgroundIndex == -3) return &newArtSet;
    // With three indexed sets, 0 to 2 give a set; 3, -1 and other unlisted values give null. The
    // size is cast to int to keep the comparison signed.
    if (backgroundIndex >= 0 && backgroundIndex < static_cast<int>(indexedSets.size()))
        return &indexedSets[static_cast<size_t>(backgroundIndex)];
    return nullptr;
}

void SceneryManager::Apply(const ScenerySet& set) {
    auto put = [&](engine::Material* m, const std::shared_ptr<engine::Texture>& tex, engine::Color c) {
        // A missing texture skips the whole material, colours included, so it keeps its previous
        // look.
        if (!m || !tex) return;
        m->texture = tex;
        m->color = c;
        // One edge colour serves all three materials of a set.
        m->edgeColor = set.edgeColor;
    };
    put(wallMaterial.get(), set.wallTexture, set.wallColor);
    put(ledgeMaterial.get(), set.ledgeTexture, set.ledgeColor);
    put(blockMaterial.get(), set.blockTexture, set.blockColor);
}

// The camera beside it picks its background when a level is announced (it subscribed first, so
// it has picked by the time this hears the same event); the frame's late update catches a
// background set any other way.
void SceneryManager::Start() {
    LevelManager::OnLevelChanged.Add(this, &SceneryManager::OnLevelChanged);
    subscribed = true;
    Refresh();
}

void SceneryManager::LateUpdate() {
    Refresh();
}

void SceneryManager::OnDestroy() {
    // The flag limits the removal to an object whose Start has run.
    if (subscribed) LevelManager::OnLevelChanged.Remove(this, &SceneryManager::OnLevelChanged);
    subscribed = false;
}

void SceneryManager::Refresh() {
    if (!camera_) camera_ = gameObject()->GetComponent<CameraManager>();
    const CameraManager* cam = camera_.Get();
    if (!cam) return;
    const int index = cam->GetCurrentBackgroundIndex();
    if (index == appliedIndex) return;
    // Recorded before the lookup, so an index without a set is not searched for again every frame;
    // the materials then keep the last set's look.
    appliedIndex = index;
    if (const ScenerySet* set = SetForBackground(index)) Apply(*set);
}

}  // namespace Korvane::Managers

// The strings name the fields for the registry, one for each member of the record.
REGISTER_RECORD(Korvane::Managers::ScenerySet) {
    using S = Korvane::Managers::ScenerySet;
    t.Field("name", &S::name);
    t.Field("wallTexture", &S::wallTexture);
    t.Field("wallColor", &S::wallColor);
    t.Field("ledgeTexture", &S::ledgeTexture);
    t.Field("ledgeColor", &S::ledgeColor);
    t.Field("blockTexture", &S::blockTexture);
    t.Field("blockColor", &S::blockColor);
    t.Field("edgeColor", &S::edgeColor);
}

// The applied index, the subscription flag and the camera reference are run state and are not
// registered.
REGISTER_COMPONENT(Korvane::Managers::SceneryManager) {
    using M = Korvane::Managers::SceneryManager;
    t.Base<engine::Component>();
    t.Field("wallMaterial", &M::wallMaterial);
    t.Field("ledgeMaterial", &M::ledgeMaterial);
    t.Field("blockMaterial", &M::blockMaterial);
    t.Field("indexedSets", &M::indexedSets);
    t.Field("horizontalSet", &M::horizontalSet);
    t.Field("newArtSet", &M::newArtSet);
}
