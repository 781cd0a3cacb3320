#pragma once

// A 3D hero drawn into a UI rectangle through a render texture, dressed in any skin the caller
// names, turned about its vertical axis by horizontal drags inside the rectangle. It never reads
// or writes stored state.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "game/Skins/SkinCatalog.h"
#include "game/Skins/SkinPropertyBlock.h"

// The root of a preview template: the model, its renderers and the camera that films it.
class HeroPreviewRig : public engine::Component {
public:
    engine::Ref<engine::Transform> model;
    engine::Ref<engine::Renderer> bodyRenderer;
    std::vector<engine::Ref<engine::Renderer>> bodyPartRenderers;
    engine::Ref<engine::Renderer> helmetRenderer;
    std::vector<engine::Ref<engine::GameObject>> defaultHeadParts;
    engine::Ref<engine::Camera> previewCamera;
};

class HeroModelViewer : public engine::Component,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    engine::Ref<engine::Transform> hero3DModel;
    engine::Ref<engine::RawImage> modelDisplayArea;
    engine::Ref<engine::GameObject> modelViewerPanel;
    engine::Ref<engine::Renderer> heroesBaseRenderer;
    std::vector<engine::Ref<engine::Renderer>> bodyPartRenderers;
    engine::Ref<engine::Renderer> helmetRenderer;
    // Parts of the authored face (the visors): hidden while a skin's own head is worn.
    std::vector<engine::Ref<engine::GameObject>> defaultHeadParts;
    std::string bodyTextureProperty = "_MainTex";
    std::string helmetTextureProperty = "_MainTex";
    float rotationSensitivity = 1.5f;
    bool autoFindComponents = true;
    // Made at initialisation when no model is set: placed at the scene root, filmed into a
    // render texture of this size that the display area shows.
    std::shared_ptr<engine::Template> previewRigPrefab;
    int renderTextureWidth = 480;
    int renderTextureHeight = 600;

    void Initialize();
    void ShowViewer();
    void HideViewer();
    void RefreshDisplay();
    void SetHeroModel(engine::Transform* model);
    void ApplySkin(const SkinCatalog::SkinItem* skinItem,
                   std::shared_ptr<engine::Material> bodyMaterialOverride,
                   std::shared_ptr<engine::Texture> bodyTextureOverride,
                   std::shared_ptr<engine::Texture> helmetTextureOverride,
                   std::shared_ptr<engine::Material> helmetMaterialOverride, const SkinCatalog* catalog);
    void ApplySkinMaterial(std::shared_ptr<engine::Material> material);
    void ApplyCustomHeadMesh(const SkinCatalog::SkinItem* item);
    void ResetRotation();
    bool IsPositionInDisplayArea(const engine::Vector2& screenPosition) const;

    bool IsViewerVisible() const { return isViewerVisible; }
    bool IsInteractionEnabled() const { return isInteractionEnabled; }
    bool IsInitialized() const { return isInitialized; }
    float CurrentRotationY() const { return currentRotationY; }
    engine::CanvasGroup* PanelCanvasGroup() const { return canvasGroup.Get(); }
    const SkinPropertyBlock& BodyPropertyBlock() const { return bodyPropertyBlock; }
    const SkinPropertyBlock& HelmetPropertyBlock() const { return helmetPropertyBlock; }
    engine::GameObject* PreviewRig() const { return rig_.Get(); }

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void InitializeComponents();
    void InitializeRotation();
    void MakePreviewRig();
    void ApplyRotation();
    engine::Renderer* BodyRenderer();
    void ApplyBody(const std::shared_ptr<engine::Material>& material);
    // `authoredFace`: the head is the authored one, so its visors show.
    void SetHeadMesh(const std::shared_ptr<engine::Mesh>& mesh, bool authoredFace);

    bool isRotating = false;
    engine::Vector2 lastTouchPosition;
    float currentRotationY = 0.f;
    engine::Vector3 initialRotation;
    engine::Ref<engine::RectTransform> displayRect;
    bool isInitialized = false;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    bool isViewerVisible = false;
    bool isInteractionEnabled = false;
    SkinPropertyBlock bodyPropertyBlock;
    SkinPropertyBlock helmetPropertyBlock;
    engine::Ref<engine::MeshFilter> _helmetMeshFilter;
    std::shared_ptr<engine::Mesh> _defaultHelmetMesh;
    engine::Ref<engine::GameObject> rig_;
    std::shared_ptr<engine::RenderTexture> target_;
};
