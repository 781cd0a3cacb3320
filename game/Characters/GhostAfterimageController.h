#pragma once

// Fading, see-through copies of the hero's meshes left behind while it flies during the speed
// skill. Copies are pooled scene objects at the root; one converted material template is kept
// per hero material.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace Korvane::Characters {

class Hero;

class GhostAfterimageController : public engine::Component {
public:
    float captureIntervalSeconds = 0.05f;
    float afterimageLifetimeSeconds = 0.6f;
    engine::Color afterimageColor{1.f, 1.f, 1.f, 1.f};
    float initialScaleMultiplier = 1.f;
    float behindOffsetDistance = 0.15f;
    float minSpeedForCapture = 0.5f;
    float minDistanceBetweenCaptures = 0.16f;
    int maxAfterimageCount = 24;
    int poolPrewarmCount = 12;
    std::vector<engine::Ref<engine::MeshRenderer>> targetMeshRenderers;
    std::shared_ptr<engine::Material> overrideAfterimageBaseMaterial;
    bool copyTextureFromSource = true;
    bool logCountsOnCapture = false;
    bool disableOnLowEndDevice = true;

    // The shader names the conversion knows. The renderer draws every one of them flat shaded
    // ("Unlit/..." and "Sprites/Default" without light); a colour alpha below 1 takes its
    // blended, see-through path.
    static constexpr const char* kOpaqueShaders[] = {"Mobile/Diffuse", "Mobile/Bumped Diffuse",
                                                     "Unlit/Texture"};
    static constexpr const char* kStandardShader = "Standard";
    static constexpr const char* kPipelineLitShader = "Pipeline/Lit";
    static constexpr const char* kFallbackShaders[] = {"Legacy Shaders/Transparent/Diffuse",
                                                       "Sprites/Default", "Unlit/Transparent"};
    // Whether the renderer has a shader of that name (a test may narrow it).
    static bool ShaderExists(const std::string& name);
    static inline std::vector<std::string> missingShadersForTesting;

    void SetActive(bool active);
    void SetTargetMeshRenderers(std::vector<engine::MeshRenderer*> renderers);
    void AddTargetMeshRenderer(engine::MeshRenderer* renderer);
    void ClearAllAfterimages();
    int ActiveAfterimageCount() const { return static_cast<int>(activeInstances.size()); }
    int PooledAfterimageCount() const { return static_cast<int>(pooledInstances.size()); }
    bool IsEffectActive() const { return isActive; }
    bool IsDisabledByDevice() const { return isDisabledByDevice; }
    // The converted template of a hero material (made once, then cached).
    std::shared_ptr<engine::Material> GetOrCreateTransparentMaterial(
        const std::shared_ptr<engine::Material>& source);
    // Opacity of the live copies, oldest first.
    std::vector<float> ActiveAlphas() const;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct AfterimageInstance {
        engine::Ref<engine::GameObject> gameObject;
        engine::Ref<engine::MeshFilter> meshFilter;
        engine::Ref<engine::MeshRenderer> meshRenderer;
        std::shared_ptr<engine::Material> materialInstance;
        float Remaining = 0.f;
        float InitialAlpha = 1.f;
    };

    std::unique_ptr<AfterimageInstance> CreateInstance();
    std::unique_ptr<AfterimageInstance> TakeInstance();
    void Capture();
    void Recycle(size_t index);
    void DestroyInstance(AfterimageInstance& inst);
    std::shared_ptr<engine::Material> Convert(const engine::Material& source) const;
    std::shared_ptr<engine::Material> Fallback(const engine::Material& source) const;

    float captureTimer = 0.f;
    bool isActive = false;
    engine::Ref<Hero> hero;
    engine::Vector3 lastHeroWorldPosition, previousFramePosition;
    engine::Vector3 lastMoveDirection{1.f, 0.f, 0.f};
    engine::Vector3 lastCaptureWorldPosition;
    bool lastCapturePositionValid = false;
    std::vector<std::unique_ptr<AfterimageInstance>> activeInstances;
    std::vector<std::unique_ptr<AfterimageInstance>> pooledInstances;
    std::map<const engine::Material*,
             std::pair<std::shared_ptr<engine::Material>, std::shared_ptr<engine::Material>>>
        sharedTransparentMaterials;  // source (kept alive) and its template
    bool isDisabledByDevice = false;
};

}  // namespace Korvane::Characters
