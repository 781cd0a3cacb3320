/*
 * Prepares a preview model for a UI panel, shows and hides it, turns it by drags and dresses it in
 * skins. Initialize does the setup once: it finds the panel parts, may instantiate a rig with its
 * own camera and render texture, and records the model's angles and authored head mesh. ShowViewer
 * and HideViewer set the visibility flags that RefreshDisplay and the drag handlers obey. The
 * Apply methods put materials, textures and head meshes on the renderers through two property
 * blocks, which are cleared before each use so that nothing of an earlier skin lingers.
 */
#include "game/Skins/HeroModelViewer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "game/Framework/GameDebug.h"
#include "game/Panels/UIShowManager.h"

using Q_GameFramework::GameDebug;
using Item = SkinCatalog::SkinItem;

namespace {
// Limits the turn of one drag event, however far the pointer jumped.
constexpr float kMaxStepDegrees = 12.f;
// Horizontal movement up to this size is held back, not lost; see OnDrag.
constexpr float kDeadZonePixels = 0.5f;
// ResetRotation returns to this angle, not to the one the model was authored with.
constexpr float kRestingRotationY = 90.f;
constexpr float kRigSpacing = 50.f;
}  // namespace

void HeroModelViewer::Start() {
    Initialize();
    HideViewer();
}

void HeroModelViewer::OnEnable() {
    // Before the first Initialize this does nothing, so enabling the component alone does not
    // build the rig.
    if (isInitialized) RefreshDisplay();
}

void HeroModelViewer::OnDestroy() {
    // The rig is an object of its own, not a child of this one, so it has to be destroyed
    // explicitly.
    if (engine::GameObject* rig = rig_.Get()) engine::Destroy(rig);
}

void HeroModelViewer::Initialize() {
    if (isInitialized) return;
    // Must come before InitializeRotation: the model may only exist once the rig has been made,
    // and its angles are read next. The flag is set even if parts were missing, so a failed setup
    // is logged once and not retried.
    InitializeComponents();
    InitializeRotation();
    isInitialized = true;
}

void HeroModelViewer::MakePreviewRig() {
    // A model that is already set wins, and no rig is made for it.
    if (hero3DModel || !previewRigPrefab) return;
    engine::GameObject* rig = engine::Instantiate(previewRigPrefab);
    if (!rig) return;
    rig->name = "HeroPreviewRig";
    // Stored before the parts are checked, so that OnDestroy also removes a rig that lacks a
    // HeroPreviewRig.
    rig_ = rig;
    // Each viewer films its own model: rigs stand apart so no camera sees another's model.
    static int rigsMade = 0;
    // The counter is shared by all viewers and never goes down: the first rig is shifted by 0, the
    // second by 50, the third by 100, and a place is not reused after its viewer is gone.
    rig->transform()->SetPosition(rig->transform()->Position() +
                                  engine::Vector3(kRigSpacing * static_cast<float>(rigsMade++), 0.f, 0.f));
    HeroPreviewRig* parts = rig->GetComponent<HeroPreviewRig>();
    if (!parts) return;
    hero3DModel = parts->model;
    // The rig only fills what was left empty; renderers and head parts assigned to the viewer
    // itself are kept.
    if (!heroesBaseRenderer) heroesBaseRenderer = parts->bodyRenderer;
    if (bodyPartRenderers.empty()) bodyPartRenderers = parts->bodyPartRenderers;
    if (!helmetRenderer) helmetRenderer = parts->helmetRenderer;
    if (defaultHeadParts.empty()) defaultHeadParts = parts->defaultHeadParts;
    if (engine::Camera* cam = parts->previewCamera.Get()) {
        // The camera draws into this texture and the display area shows the same one. A configured
        // size of 0 or less is raised to 1.
        target_ = std::make_shared<engine::RenderTexture>(std::max(1, renderTextureWidth),
                                                          std::max(1, renderTextureHeight));
        cam->targetTexture = target_;
        if (engine::RawImage* image = modelDisplayArea.Get()) image->texture = target_;
    }
}

void HeroModelViewer::InitializeComponents() {
    if (autoFindComponents) {
        // Done before MakePreviewRig, which hands its render texture to modelDisplayArea.
        if (!modelDisplayArea) modelDisplayArea = GetComponent<engine::RawImage>();
        if (!modelViewerPanel) modelViewerPanel = gameObject();
    }
    MakePreviewRig();
    if (engine::GameObject* panel = modelViewerPanel.Get()) {
        engine::CanvasGroup* cg = panel->GetComponent<engine::CanvasGroup>();
        if (!cg) cg = panel->AddComponent<engine::CanvasGroup>();
        canvasGroup = cg;
    }
    if (engine::RawImage* area = modelDisplayArea.Get()) displayRect = area->rectTransform();
    if (engine::Renderer* helmet = helmetRenderer.Get())
        if (auto* filter = helmet->GetComponent<engine::MeshFilter>()) {
            // The authored mesh is remembered before any skin replaces it; it is the fallback for
            // skins without their own head. This follows MakePreviewRig because the helmet
            // renderer may come from the rig.
            _helmetMeshFilter = filter;
            _defaultHelmetMesh = filter->SharedMesh();
        }
    if (!hero3DModel)
        GameDebug::LogError("HeroModelViewer: hero3DModel 未设置，请指定要展示的英雄模型", this);
    if (!modelDisplayArea) GameDebug::LogError("HeroModelViewer: modelDisplayArea 未设置", this);
    if (!modelViewerPanel) {
        GameDebug::LogWarning("HeroModelViewer: modelViewerPanel 未设置，使用自身对象", this);
        modelViewerPanel = gameObject();
    }
    if (!canvasGroup) GameDebug::LogError("HeroModelViewer: 找不到 CanvasGroup", this);
}

void HeroModelViewer::InitializeRotation() {
    if (engine::Transform* model = hero3DModel.Get()) {
        initialRotation = model->EulerAngles();
        currentRotationY = initialRotation.y;
    }
}

// Without a CanvasGroup nothing is shown and the flags stay as they were. The flags are set before
// RefreshDisplay, which reads isViewerVisible to switch the model and camera.
void HeroModelViewer::ShowViewer() {
    Initialize();
    engine::CanvasGroup* cg = canvasGroup.Get();
    if (!cg) return;
    if (UIShowManager* show = UIShowManager::Instance()) {
        show->ShowUIImmediate(modelViewerPanel.Get());
    } else {
        cg->SetAlpha(1.f);
        cg->SetInteractable(true);
        cg->SetBlocksRaycasts(true);
    }
    isViewerVisible = true;
    isInteractionEnabled = true;
    RefreshDisplay();
}

void HeroModelViewer::HideViewer() {
    engine::CanvasGroup* cg = canvasGroup.Get();
    if (!cg) {
        ResetRotation();
        return;
    }
    if (UIShowManager* show = UIShowManager::Instance()) {
        show->HideUIImmediate(modelViewerPanel.Get());
    } else {
        cg->SetAlpha(0.f);
        cg->SetInteractable(false);
        cg->SetBlocksRaycasts(false);
    }
    isViewerVisible = false;
    isInteractionEnabled = false;
    // Ends a drag still in progress. OnEndDrag ignores the release once interaction is off, so the
    // flag would otherwise stay set and the next drag would start from a stale position.
    isRotating = false;
    ResetRotation();
    // The model stays up until the next refresh; the camera filming it stops with the panel.
    if (engine::GameObject* rig = rig_.Get())
        if (engine::Camera* cam = rig->GetComponentInChildren<engine::Camera>(true)) cam->SetEnabled(false);
}

void HeroModelViewer::RefreshDisplay() {
    Initialize();
    // SetActive is called only on a real change of state.
    if (engine::Transform* model = hero3DModel.Get())
        if (model->gameObject()->ActiveSelf() != isViewerVisible)
            model->gameObject()->SetActive(isViewerVisible);
    if (engine::GameObject* rig = rig_.Get())
        if (engine::Camera* cam = rig->GetComponentInChildren<engine::Camera>(true))
            cam->SetEnabled(isViewerVisible);
}

// Called before Initialize, this only stores the model, and a non-null one then keeps the rig from
// being made. Later calls take over the new model's angles, without turning it until the next drag
// or reset.
void HeroModelViewer::SetHeroModel(engine::Transform* model) {
    hero3DModel = model;
    if (isInitialized) {
        InitializeRotation();
        RefreshDisplay();
    }
}

void HeroModelViewer::ApplyRotation() {
    engine::Transform* model = hero3DModel.Get();
    if (!model) return;
    // Only the vertical axis turns; the tilt on x and z stays as recorded in InitializeRotation.
    model->SetEulerAngles({initialRotation.x, currentRotationY, initialRotation.z});
}

void HeroModelViewer::ResetRotation() {
    currentRotationY = kRestingRotationY;
    ApplyRotation();
}

// ---------------------------------------------------------------- drags

bool HeroModelViewer::IsPositionInDisplayArea(const engine::Vector2& screenPosition) const {
    engine::RectTransform* rect = displayRect.Get();
    if (!rect) return false;
    const engine::Camera* cam = nullptr;
    // An overlay canvas is laid out directly in screen space, so the conversion gets no camera;
    // other modes need the canvas's event camera.
    if (engine::Canvas* canvas = rect->gameObject()->GetComponentInParent<engine::Canvas>(true))
        cam = canvas->renderMode == engine::RenderMode::ScreenSpaceOverlay ? nullptr : canvas->EventCamera();
    engine::Vector2 local;
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPosition, cam, local))
        return false;
    const engine::Rect r = rect->GetRect();
    // The right and top edges are excluded: in a rectangle 480 wide starting at x = -240, -240 is
    // inside and 240 is not.
    return local.x >= r.x && local.x < r.x + r.width && local.y >= r.y && local.y < r.y + r.height;
}

void HeroModelViewer::OnBeginDrag(engine::PointerEventData& e) {
    if (isViewerVisible && isInteractionEnabled && IsPositionInDisplayArea(e.position)) {
        isRotating = true;
        lastTouchPosition = e.position;
    }
}

void HeroModelViewer::OnDrag(engine::PointerEventData& e) {
    if (!isViewerVisible || !isInteractionEnabled) return;
    // A drag that began outside starts turning once it enters the area. Taking the current
    // position as the start makes the first delta 0, so the model does not jump. Once turning, the
    // pointer may leave the area.
    if (!isRotating) {
        if (!IsPositionInDisplayArea(e.position)) return;
        isRotating = true;
        lastTouchPosition = e.position;
    }
    const float delta = e.position.x - lastTouchPosition.x;
    // lastTouchPosition is left alone here, so slow movement adds up: three events of 0.2 pixels
    // reach 0.6 and turn the model on the third.
    if (std::fabs(delta) <= kDeadZonePixels) return;
    // Moving right lowers the angle. At the default sensitivity of 1.5, 4 pixels right give -6
    // degrees, while 10 give -15, clamped to -12; the excess is dropped because the last position
    // still moves on.
    const float step = std::clamp(rotationSensitivity * -delta, -kMaxStepDegrees, kMaxStepDegrees);
    currentRotationY += step;
    ApplyRotation();
    lastTouchPosition = e.position;
}

void HeroModelViewer::OnEndDrag(engine::PointerEventData&) {
    if (isInteractionEnabled) isRotating = false;
}

// ---------------------------------------------------------------- dressing

engine::Renderer* HeroModelViewer::BodyRenderer() {
    // Falls back to the first MeshRenderer under the model and caches it in heroesBaseRenderer.
    if (!heroesBaseRenderer)
        if (engine::Transform* model = hero3DModel.Get())
            heroesBaseRenderer = model->gameObject()->GetComponentInChildren<engine::MeshRenderer>(true);
    return heroesBaseRenderer.Get();
}

void HeroModelViewer::ApplyBody(const std::shared_ptr<engine::Material>& material) {
    // Uses the cached renderer directly, so callers run BodyRenderer() first to have it resolved.
    bodyPropertyBlock.ApplyTo(heroesBaseRenderer.Get(), material);
    for (auto& part : bodyPartRenderers) bodyPropertyBlock.ApplyTo(part.Get(), material);
}

void HeroModelViewer::ApplySkin(const Item* skinItem, std::shared_ptr<engine::Material> bodyMaterialOverride,
                                std::shared_ptr<engine::Texture> bodyTextureOverride,
                                std::shared_ptr<engine::Texture> helmetTextureOverride,
                                std::shared_ptr<engine::Material> helmetMaterialOverride,
                                const SkinCatalog* catalog) {
    // The preview rig is made at initialisation: a caller may dress the model before the first show.
    Initialize();
    if (!skinItem) {
        GameDebug::LogWarning("HeroModelViewer.ApplySkin: skinItem 为空", this);
        return;
    }
    engine::Renderer* body = BodyRenderer();
    if (!body) {
        GameDebug::LogWarning("HeroModelViewer.ApplySkin: heroesBaseRenderer 未设置", this);
        return;
    }
    // Without an override the body keeps whatever material it has now, which need not be the
    // authored one.
    std::shared_ptr<engine::Material> material =
        bodyMaterialOverride ? bodyMaterialOverride : body->sharedMaterial;
    if (!material) {
        GameDebug::LogWarning("HeroModelViewer.ApplySkin: 找不到可用的身体材质", this);
        return;
    }
    bodyPropertyBlock.Clear();
    if (bodyTextureOverride && !bodyTextureProperty.empty())
        bodyPropertyBlock.SetTexture(bodyTextureProperty, bodyTextureOverride);
    ApplyBody(material);
    if (engine::Renderer* helmet = helmetRenderer.Get()) {
        helmetPropertyBlock.Clear();
        if (helmetTextureOverride && !helmetTextureProperty.empty())
            helmetPropertyBlock.SetTexture(helmetTextureProperty, helmetTextureOverride);
        // Without its own material the helmet shares the body's.
        helmetPropertyBlock.ApplyTo(helmet, helmetMaterialOverride ? helmetMaterialOverride : material);
    }
    // A given catalogue decides the head; otherwise the item's custom mesh is used if it has one.
    // Starting from the default mesh keeps the previous skin's head from staying on.
    if (_helmetMeshFilter) {
        std::shared_ptr<engine::Mesh> mesh = _defaultHelmetMesh;
        if (catalog)
            mesh = catalog->GetHeadMesh(skinItem, _defaultHelmetMesh);
        else if (skinItem->headMeshType == SkinCatalog::HeadMeshType::Custom && skinItem->customHeadMesh)
            mesh = skinItem->customHeadMesh;
        SetHeadMesh(mesh, skinItem->headMeshType == SkinCatalog::HeadMeshType::Default);
    }
}

// Puts one plain material on body and helmet without texture overrides, and leaves the head mesh
// alone. It does not call Initialize, so parts supplied by the rig are reached only after that has
// run.
void HeroModelViewer::ApplySkinMaterial(std::shared_ptr<engine::Material> material) {
    engine::Renderer* body = BodyRenderer();
    if (!body || !material) {
        GameDebug::LogWarning("HeroModelViewer.ApplySkinMaterial: heroesBaseRenderer 或 material 未设置",
                              this);
        return;
    }
    bodyPropertyBlock.Clear();
    ApplyBody(material);
    if (engine::Renderer* helmet = helmetRenderer.Get()) {
        helmetPropertyBlock.Clear();
        helmetPropertyBlock.ApplyTo(helmet, material);
    }
}

// A null item restores the authored head and its face parts. Before Initialize there is no mesh
// filter, and the call does nothing.
void HeroModelViewer::ApplyCustomHeadMesh(const Item* item) {
    if (!_helmetMeshFilter) return;
    std::shared_ptr<engine::Mesh> mesh = _defaultHelmetMesh;
    if (item && item->headMeshType == SkinCatalog::HeadMeshType::Custom && item->customHeadMesh)
        mesh = item->customHeadMesh;
    SetHeadMesh(mesh, !item || item->headMeshType == SkinCatalog::HeadMeshType::Default);
}

void HeroModelViewer::SetHeadMesh(const std::shared_ptr<engine::Mesh>& mesh, bool authoredFace) {
    engine::MeshFilter* filter = _helmetMeshFilter.Get();
    // Without a mesh the face parts are left alone too, so head and visors change together.
    if (!filter || !mesh) return;
    filter->mesh = mesh;
    for (auto& part : defaultHeadParts)
        if (engine::GameObject* g = part.Get(); g && g->ActiveSelf() != authoredFace)
            g->SetActive(authoredFace);
}

// These are the parts that MakePreviewRig copies into a viewer.
REGISTER_COMPONENT(HeroPreviewRig) {
    t.Field("model", &HeroPreviewRig::model);
    t.Field("bodyRenderer", &HeroPreviewRig::bodyRenderer);
    t.Field("bodyPartRenderers", &HeroPreviewRig::bodyPartRenderers);
    t.Field("helmetRenderer", &HeroPreviewRig::helmetRenderer);
    t.Field("defaultHeadParts", &HeroPreviewRig::defaultHeadParts);
    t.Field("previewCamera", &HeroPreviewRig::previewCamera);
}

// Registers the public settings only. Working state such as canvasGroup, displayRect and rig_ is
// left out, because Initialize builds it.
REGISTER_COMPONENT(HeroModelViewer) {
    using V = HeroModelViewer;
    t.Field("hero3DModel", &V::hero3DModel);
    t.Field("modelDisplayArea", &V::modelDisplayArea);
    t.Field("modelViewerPanel", &V::modelViewerPanel);
    t.Field("heroesBaseRenderer", &V::heroesBaseRenderer);
    t.Field("bodyPartRenderers", &V::bodyPartRenderers);
    t.Field("helmetRenderer", &V::helmetRenderer);
    t.Field("defaultHeadParts", &V::defaultHeadParts);
    t.Field("bodyTextureProperty", &V::bodyTextureProperty);
    t.Field("helmetTextureProperty", &V::helmetTextureProperty);
    t.Field("rotationSensitivity", &V::rotationSensitivity);
    t.Field("autoFindComponents", &V::autoFindComponents);
    t.Field("previewRigPrefab", &V::previewRigPrefab);
    t.Field("renderTextureWidth", &V::renderTextureWidth);
    t.Field("renderTextureHeight", &V::renderTextureHeight);
}
