/*
 * Leaves a trail of mesh copies behind a moving object and fades them out. Update first ages the
 * live copies and then, if the effect is on and the object moves fast and far enough, calls
 * Capture. Capture takes instances from the pool, gives them the source's mesh and pose and their
 * own copy of a cached transparent material, and appends them to activeInstances, which therefore
 * runs from oldest to newest. Recycle moves an instance back to the pool when it has faded, when
 * the cap is exceeded or when the effect is cleared. SetActive switches capturing on and off; on a
 * low-end device Awake can turn the component off for good.
 */
#include "game/Characters/GhostAfterimageController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/Characters/Hero.h"
#include "game/Framework/DevicePerformanceChecker.h"
#include "game/Framework/GameDebug.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters {

namespace {
constexpr int kTransparentQueue = 3000;
const char* const kColor = "_Color";
const char* const kBaseColor = "_BaseColor";

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

// Shaders differ in the properties they have, so a missing one is skipped and the same conversion
// can run on them.
void SetFloatIfPresent(engine::Material& m, const char* property, float v) {
    if (m.HasProperty(property)) m.SetFloat(property, v);
}

// Multiplies channel by channel, so a tint keeps the source's own shade: alpha 0.8 times 0.5 gives
// 0.4.
engine::Color Times(const engine::Color& a, const engine::Color& b) {
    return engine::Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}
}  // namespace

// Names must match exactly here, unlike the substring checks in Convert. The test list is looked
// at first, so it can hide a shader that is otherwise known.
bool GhostAfterimageController::ShaderExists(const std::string& name) {
    if (std::find(missingShadersForTesting.begin(), missingShadersForTesting.end(), name) !=
        missingShadersForTesting.end())
        return false;
    for (const char* s : kOpaqueShaders)
        if (name == s) return true;
    for (const char* s : kFallbackShaders)
        if (name == s) return true;
    return name == kStandardShader || name == kPipelineLitShader;
}

// ---------------------------------------------------------------- life cycle

void GhostAfterimageController::Awake() {
    // Returns before a pool is built. The flag also makes SetActive do nothing later on.
    if (disableOnLowEndDevice && Korvane::Framework::DevicePerformanceChecker::IsLowEndDevice()) {
        isDisabledByDevice = true;
        GameDebug::Log("[GhostAfterimage] 低端设备，已禁用残影效果", this);
        SetEnabled(false);
        return;
    }
    hero = GetComponent<Hero>();
    lastHeroWorldPosition = previousFramePosition = transform()->Position();
    targetMeshRenderers.erase(std::remove_if(targetMeshRenderers.begin(), targetMeshRenderers.end(),
                                             [](const auto& r) { return !r; }),
                              targetMeshRenderers.end());
    // Empty references are removed first, so a list holding nothing else also falls back to the
    // renderers found in the children.
    if (targetMeshRenderers.empty())
        for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>(true))
            targetMeshRenderers.emplace_back(r);
    // The pool is not filled beyond the copy limit, and negative settings count as 0. The defaults
    // give min(24, 12) = 12.
    const int prewarm = std::min(std::max(maxAfterimageCount, 0), std::max(poolPrewarmCount, 0));
    for (int i = 0; i < prewarm; ++i) {
        auto inst = CreateInstance();
        inst->gameObject->SetActive(false);
        pooledInstances.push_back(std::move(inst));
    }
}

// Without Update the copies would hang in the scene unfaded, since they are separate objects and
// not children of this one.
void GhostAfterimageController::OnDisable() {
    ClearAllAfterimages();
}

// The copies have no parent that would take them along, so live and pooled ones are destroyed by
// hand.
void GhostAfterimageController::OnDestroy() {
    for (auto& inst : activeInstances) DestroyInstance(*inst);
    for (auto& inst : pooledInstances) DestroyInstance(*inst);
    activeInstances.clear();
    pooledInstances.clear();
    sharedTransparentMaterials.clear();
}

// Switching off removes the copies at once, without a fade. Switching on zeroes the timer, so the
// first suitable frame captures, and resets the previous position, which Update does not follow
// while the effect is off; the way covered meanwhile would otherwise look like one very fast
// frame.
void GhostAfterimageController::SetActive(bool active) {
    if (isDisabledByDevice || active == isActive) return;
    isActive = active;
    if (!active) {
        ClearAllAfterimages();
        return;
    }
    captureTimer = 0.f;
    previousFramePosition = transform()->Position();
}

void GhostAfterimageController::SetTargetMeshRenderers(std::vector<engine::MeshRenderer*> renderers) {
    targetMeshRenderers.clear();
    for (engine::MeshRenderer* r : renderers) targetMeshRenderers.emplace_back(r);
    // Templates of the former renderers are dropped, so their materials are not kept alive. Live
    // copies have materials of their own and are not affected.
    sharedTransparentMaterials.clear();
}

void GhostAfterimageController::AddTargetMeshRenderer(engine::MeshRenderer* renderer) {
    if (!renderer) return;
    // A renderer listed twice would leave two copies on the same spot in each capture.
    for (const auto& r : targetMeshRenderers)
        if (r.Get() == renderer) return;
    targetMeshRenderers.emplace_back(renderer);
}

void GhostAfterimageController::ClearAllAfterimages() {
    while (!activeInstances.empty()) Recycle(activeInstances.size() - 1);
}

std::vector<float> GhostAfterimageController::ActiveAlphas() const {
    std::vector<float> out;
    for (const auto& inst : activeInstances)
        out.push_back(inst->materialInstance ? inst->materialInstance->color.a : 0.f);
    return out;
}

// ---------------------------------------------------------------- per frame

void GhostAfterimageController::Update() {
    const float dt = engine::Time::DeltaTime();
    const float life = std::max(afterimageLifetimeSeconds, 0.01f);
    // Runs backwards because Recycle erases element i: the elements that shift down have already
    // been handled.
    for (size_t i = activeInstances.size(); i-- > 0;) {
        AfterimageInstance& inst = *activeInstances[i];
        inst.Remaining -= dt;
        if (engine::Material* m = inst.materialInstance.get()) {
            // The alpha is worked out anew from the starting value, so the fade is linear and does
            // not compound. With a lifetime of 0.6 s, 0.3 s left and a starting alpha of 1 it is
            // 0.5. The lower bound on life prevents a division by zero.
            const float a = std::clamp(inst.Remaining / life, 0.f, 1.f) * inst.InitialAlpha;
            for (const char* p : {kBaseColor, kColor})
                if (m->HasProperty(p)) {
                    engine::Color c = m->GetColor(p);
                    c.a = a;
                    m->SetColor(p, c);
                }
        }
        if (inst.Remaining <= 0.f) Recycle(i);
    }
    // The checks that can end the frame early come after the ageing, so copies go on fading while
    // the hero stands still.
    if (!isActive) return;
    const engine::Vector3 pos = transform()->Position();
    // The position is still followed while the hero rests, so the first moving frame is measured
    // from where it stood. Without a Hero component this check is passed over.
    if (Hero* h = hero.Get(); h && !h->isMoving) {
        previousFramePosition = pos;
        return;
    }
    const engine::Vector3 d = pos - lastHeroWorldPosition;
    // The threshold is squared, so it stands for 0.01 units. The reference position advances only
    // when it is passed, so slow movement adds up until it gives a direction. Movement purely
    // along z gives a zero direction and thus no offset.
    if (d.SqrMagnitude() > 0.0001f) {
        const engine::Vector3 flat(d.x, d.y, 0.f);
        const float len = flat.Magnitude();
        lastMoveDirection = len <= 0.00001f ? engine::Vector3::Zero() : flat / len;
        lastHeroWorldPosition = pos;
    }
    // The speed is this frame's own movement: slow steps below the direction's threshold do
    // not add up into one fast-looking frame.
    const float moved = (pos - previousFramePosition).Magnitude();
    previousFramePosition = pos;
    // With the default of 0.5 units per second, a 0.02 s frame must cover at least 0.01 units. A
    // frame time near zero skips the test instead of dividing by it.
    if (dt > 0.00001f && moved / dt < std::max(minSpeedForCapture, 0.f)) return;
    // Keeps captures apart in space as well as in time. Before the first capture there is no
    // position to compare with.
    if (lastCapturePositionValid &&
        (pos - lastCaptureWorldPosition).Magnitude() < std::max(minDistanceBetweenCaptures, 0.f))
        return;
    // The timer runs only in frames that passed the checks above, and it restarts in full without
    // carrying over the remainder: at 0.05 s and 0.02 s frames it goes 0.03, 0.01, -0.01, so a
    // capture comes every third frame.
    captureTimer -= dt;
    if (captureTimer <= 0.f) {
        Capture();
        captureTimer = std::max(captureIntervalSeconds, 0.01f);
    }
}

// ---------------------------------------------------------------- copies

std::unique_ptr<GhostAfterimageController::AfterimageInstance> GhostAfterimageController::CreateInstance() {
    auto inst = std::make_unique<AfterimageInstance>();
    engine::GameObject* go = engine::CreateGameObject("GhostAfterimage");
    inst->gameObject = go;
    inst->meshFilter = go->AddComponent<engine::MeshFilter>();
    inst->meshRenderer = go->AddComponent<engine::MeshRenderer>();
    return inst;
}

// A pooled entry may have lost its scene object or a component in the meantime; such entries are
// dropped until a usable one turns up or a new one has to be made.
std::unique_ptr<GhostAfterimageController::AfterimageInstance> GhostAfterimageController::TakeInstance() {
    while (!pooledInstances.empty()) {
        auto inst = std::move(pooledInstances.back());
        pooledInstances.pop_back();
        if (inst->gameObject && inst->meshFilter && inst->meshRenderer) return inst;
    }
    return CreateInstance();
}

void GhostAfterimageController::Capture() {
    int made = 0;
    // The cap counts meshes, not captures, and is at least 4 whatever the setting. With 24 and
    // three visible meshes the trail holds eight captures; beyond that the loop below recycles
    // index 0, the oldest.
    const size_t cap = static_cast<size_t>(std::max(maxAfterimageCount, 4));
    for (const auto& ref : targetMeshRenderers) {
        engine::MeshRenderer* src = ref.Get();
        if (!src || !src->gameObject()->ActiveInHierarchy()) continue;
        engine::MeshFilter* filter = src->GetComponent<engine::MeshFilter>();
        if (!filter || !filter->SharedMesh()) continue;
        auto inst = TakeInstance();
        engine::Transform* t = inst->gameObject->transform();
        inst->meshFilter->mesh = filter->SharedMesh();
        engine::Transform* st = src->transform();
        // The copy is set back against the direction of movement: moving along +x at x = 2 with
        // the default 0.15 puts it at 1.85.
        const engine::Vector3 offset = lastMoveDirection.SqrMagnitude() > 0.f
                                           ? lastMoveDirection * std::max(behindOffsetDistance, 0.f)
                                           : engine::Vector3::Zero();
        t->SetPositionAndRotation(st->Position() - offset, st->Rotation());
        // The copy has no parent, so the source's world scale has to become its local scale.
        t->SetLocalScale(st->LossyScale() * initialScaleMultiplier);
        inst->materialInstance.reset();
        // Each copy gets its own material, because Update changes its alpha; fading a shared
        // template would fade the whole trail alike. A source without a material leaves the copy
        // without one.
        if (std::shared_ptr<engine::Material> templ = GetOrCreateTransparentMaterial(src->sharedMaterial))
            inst->materialInstance = std::make_shared<engine::Material>(*templ);
        inst->meshRenderer->SetSharedMaterial(inst->materialInstance);
        inst->meshRenderer->sortingOrder = src->sortingOrder;
        inst->meshRenderer->SetEnabled(true);
        inst->InitialAlpha = afterimageColor.a;
        inst->gameObject->SetActive(true);
        inst->Remaining = afterimageLifetimeSeconds;
        activeInstances.push_back(std::move(inst));
        ++made;
        while (activeInstances.size() > cap) Recycle(0);
    }
    // If nothing was copied, the last capture position stays as it was, so the spacing is still
    // measured from a copy that was really made.
    if (made == 0) return;
    if (logCountsOnCapture)
        GameDebug::Log("[Afterimage] +" + std::to_string(made) +
                           " | Active: " + std::to_string(activeInstances.size()) +
                           ", Pooled: " + std::to_string(pooledInstances.size()) +
                           ", SharedMats: " + std::to_string(sharedTransparentMaterials.size()),
                       this);
    lastCaptureWorldPosition = transform()->Position();
    lastCapturePositionValid = true;
}

// The renderer lets go of its material so that the pool does not keep it alive. The references are
// checked because the scene object may already be gone; the entry is pooled even then, and
// TakeInstance sorts it out.
void GhostAfterimageController::Recycle(size_t index) {
    auto inst = std::move(activeInstances[index]);
    activeInstances.erase(activeInstances.begin() + static_cast<std::ptrdiff_t>(index));
    if (engine::MeshRenderer* r = inst->meshRenderer.Get()) {
        r->SetEnabled(false);
        r->SetSharedMaterial(nullptr);
    }
    if (engine::GameObject* go = inst->gameObject.Get()) go->SetActive(false);
    inst->materialInstance.reset();
    pooledInstances.push_back(std::move(inst));
}

void GhostAfterimageController::DestroyInstance(AfterimageInstance& inst) {
    inst.materialInstance.reset();
    if (engine::GameObject* go = inst.gameObject.Get()) engine::Destroy(go);
}

// ---------------------------------------------------------------- materials

std::shared_ptr<engine::Material> GhostAfterimageController::GetOrCreateTransparentMaterial(
    const std::shared_ptr<engine::Material>& source) {
    if (!source) return nullptr;
    // The cache is keyed by the material's address. The entry also holds the source, because a
    // freed address could be reused by another material, which would then get the wrong template.
    auto it = sharedTransparentMaterials.find(source.get());
    if (it != sharedTransparentMaterials.end()) return it->second.second;
    std::shared_ptr<engine::Material> converted = Convert(*source);
    sharedTransparentMaterials[source.get()] = {source, converted};
    return converted;
}

// Takes one of three ways: the override material if one is set, a fallback shader if the source
// cannot be made transparent, or else a copy of the source switched to blending.
std::shared_ptr<engine::Material> GhostAfterimageController::Convert(const engine::Material& source) const {
    if (const engine::Material* base = overrideAfterimageBaseMaterial.get()) {
        auto m = std::make_shared<engine::Material>(*base);
        if (copyTextureFromSource && source.texture) m->texture = source.texture;
        // The override's own colour is replaced by the afterimage colour, whereas a copied source
        // is tinted by multiplication.
        for (const char* p : {kColor, kBaseColor})
            if (m->HasProperty(p)) m->SetColor(p, afterimageColor);
        m->renderQueue = kTransparentQueue;
        return m;
    }
    const std::string& shader = source.shader;
    // A material without either colour property offers nothing to fade, so it counts as opaque
    // even if its shader is not in the list.
    bool opaqueOnly = !source.HasProperty(kColor) && !source.HasProperty(kBaseColor);
    for (const char* s : kOpaqueShaders) opaqueOnly = opaqueOnly || Contains(shader, s);
    if (opaqueOnly) return Fallback(source);
    auto m = std::make_shared<engine::Material>(source);
    for (const char* p : {kBaseColor, kColor})
        if (m->HasProperty(p)) m->SetColor(p, Times(m->GetColor(p), afterimageColor));
    m->renderQueue = kTransparentQueue;
    // The blend factors, depth writing and keywords are set together with the mode, so that they
    // agree. Depth writing is turned off so that a faint copy does not hide what is drawn behind
    // it afterwards.
    if (Contains(shader, kStandardShader)) {
        SetFloatIfPresent(*m, "_Mode", 3.f);       // transparent
        SetFloatIfPresent(*m, "_SrcBlend", 5.f);   // source alpha
        SetFloatIfPresent(*m, "_DstBlend", 10.f);  // one minus source alpha
        SetFloatIfPresent(*m, "_ZWrite", 0.f);
        m->EnableKeyword("_ALPHABLEND_ON");
        m->DisableKeyword("_ALPHAPREMULTIPLY_ON");
        m->DisableKeyword("_ALPHATEST_ON");
    }
    // The property test also catches shaders with another name that use the same surface switch.
    if (Contains(shader, kPipelineLitShader) || m->HasProperty("_Surface")) {
        SetFloatIfPresent(*m, "_Surface", 1.f);
        m->EnableKeyword("_SURFACE_TYPE_TRANSPARENT");
        SetFloatIfPresent(*m, "_SrcBlend", 5.f);
        SetFloatIfPresent(*m, "_DstBlend", 10.f);
        SetFloatIfPresent(*m, "_ZWrite", 0.f);
        m->DisableKeyword("_ALPHAPREMULTIPLY_ON");
        m->DisableKeyword("_ALPHATEST_ON");
    }
    return m;
}

// Takes the first available shader in the listed order. The new material carries over the source's
// texture but not its colour. If none is available, an unchanged copy of the source is returned,
// so the caller still gets a material.
std::shared_ptr<engine::Material> GhostAfterimageController::Fallback(const engine::Material& source) const {
    const char* found = nullptr;
    for (const char* s : kFallbackShaders)
        if (ShaderExists(s)) {
            found = s;
            break;
        }
    if (!found) {
        GameDebug::LogWarning("[GhostAfterimage] 找不到支持透明的回退 Shader", this);
        return std::make_shared<engine::Material>(source);
    }
    auto m = std::make_shared<engine::Material>();
    m->shader = found;
    // With the first choice, the legacy diffuse shader, this stays false; the other two fallbacks
    // are drawn without light.
    m->unlit = Contains(m->shader, "Unlit") || Contains(m->shader, "Sprites");
    if (source.texture) m->texture = source.texture;
    m->SetColor(kColor, afterimageColor);
    m->renderQueue = kTransparentQueue;
    return m;
}

}  // namespace Korvane::Characters

// The target renderers are not registered; they come from the setters or from the search in Awake.
REGISTER_COMPONENT(Korvane::Characters::GhostAfterimageController) {
    using G = Korvane::Characters::GhostAfterimageController;
    t.Base<engine::Component>();
    t.Field("captureIntervalSeconds", &G::captureIntervalSeconds);
    t.Field("afterimageLifetimeSeconds", &G::afterimageLifetimeSeconds);
    t.Field("afterimageColor", &G::afterimageColor);
    t.Field("initialScaleMultiplier", &G::initialScaleMultiplier);
    t.Field("behindOffsetDistance", &G::behindOffsetDistance);
    t.Field("minSpeedForCapture", &G::minSpeedForCapture);
    t.Field("minDistanceBetweenCaptures", &G::minDistanceBetweenCaptures);
    t.Field("maxAfterimageCount", &G::maxAfterimageCount);
    t.Field("poolPrewarmCount", &G::poolPrewarmCount);
    t.Field("overrideAfterimageBaseMaterial", &G::overrideAfterimageBaseMaterial);
    t.Field("copyTextureFromSource", &G::copyTextureFromSource);
    t.Field("logCountsOnCapture", &G::logCountsOnCapture);
    t.Field("disableOnLowEndDevice", &G::disableOnLowEndDevice);
}
