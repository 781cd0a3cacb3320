#pragma once

// Dresses the level's walls, floors, ledges and blocks to match the background the camera
// shows: every background set has its own surface textures and colours, written onto the shared
// materials that those pieces draw with, so every piece of every level (and of the climb)
// changes together when the background changes. Sits on the camera rig beside CameraManager.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/math/Color.h"

namespace engine {
class Material;
class Texture;
}  // namespace engine

namespace Korvane::Managers {

class CameraManager;

// One background set's surfaces.
struct ScenerySet {
    std::string name;
    std::shared_ptr<engine::Texture> wallTexture;  // side walls, floors and ceilings
    engine::Color wallColor = engine::Color::White();
    std::shared_ptr<engine::Texture> ledgeTexture;
    engine::Color ledgeColor = engine::Color::White();
    std::shared_ptr<engine::Texture> blockTexture;  // pillars and floating blocks
    engine::Color blockColor = engine::Color::White();
    engine::Color edgeColor{0.8f, 0.85f, 1.0f, 0.9f};
};

class SceneryManager : public engine::Component {
public:
    // The shared materials of the pieces.
    std::shared_ptr<engine::Material> wallMaterial;
    std::shared_ptr<engine::Material> ledgeMaterial;
    std::shared_ptr<engine::Material> blockMaterial;
    // One per indexed background of the camera, then the horizontal and the new-art sets.
    std::vector<ScenerySet> indexedSets;
    ScenerySet horizontalSet;
    ScenerySet newArtSet;

    // The set for a background index of the camera (0.., -2 horizontal, -3 new art); null for
    // none.
    const ScenerySet* SetForBackground(int backgroundIndex) const;
    // Writes the set's surfaces onto the materials.
    void Apply(const ScenerySet& set);
    int AppliedBackgroundIndex() const { return appliedIndex; }

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // Applies the set of the camera's background when it changed.
    void Refresh();
    void OnLevelChanged(int) { Refresh(); }

    int appliedIndex = -1;
    bool subscribed = false;
    engine::Ref<CameraManager> camera_;  // the object's camera manager, looked up while there is none
};

}  // namespace Korvane::Managers
