/*
 * Turns the saved body and head indices into catalog items and pushes their material, texture and
 * mesh onto the hero's renderers. ApplySkinByIndex chooses the two items, ApplyMixedSkin fills the
 * body property block and then dresses the head, and ApplyHeadSkinOnly runs just the head half.
 * Awake caches the authored helmet mesh first, since the head step depends on that cache.
 */
#include "game/Skins/PlayerSkinController.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"
#include "game/Skins/SkinSave.h"

using Q_GameFramework::GameDebug;
using Item = SkinCatalog::SkinItem;

void PlayerSkinController::Awake() {
    // Must come before the first skin: ApplyHeadMesh does nothing until the mesh filter is cached,
    // so with the order swapped a saved head mesh would not appear.
    CacheDefaultHelmetMesh();
    ApplySkinByIndex(SkinSave::LoadSelectedIndex(0));
}

void PlayerSkinController::CacheDefaultHelmetMesh() {
    engine::Renderer* helmet = helmetRenderer.Get();
    if (!helmet) return;
    if (auto* filter = helmet->GetComponent<engine::MeshFilter>()) {
        _helmetMeshFilter = filter;
        _defaultHelmetMesh = filter->SharedMesh();
    }
}

void PlayerSkinController::ApplySavedSkin() {
    ApplySkinByIndex(SkinSave::LoadSelectedIndex(0));
}

// The catalog clamps the index, so the warning below is reached only for an empty list; index 99
// in a list of 20 dresses item 19.
void PlayerSkinController::ApplySkinByIndex(int index) {
    if (!skinCatalog || !heroesBaseRenderer) return;
    const Item* body = skinCatalog->GetItem(index);
    if (!body) {
        GameDebug::LogWarning("[PlayerSkinController] 无法获取皮肤索引 " + std::to_string(index), this);
        return;
    }
    // -1 means no separate head is saved. A saved head counts only if its mesh type is not
    // Default; otherwise head stays null and the body item dresses the head too.
    const int headIndex = SkinSave::LoadHeadIndex(-1);
    const Item* head = nullptr;
    if (headIndex >= 0) {
        const Item* h = skinCatalog->GetItem(headIndex);
        if (h && h->headMeshType != SkinCatalog::HeadMeshType::Default) head = h;
    }
    ApplyMixedSkin(body, head);
}

void PlayerSkinController::ApplyMixedSkin(const Item* bodyItem, const Item* headItem) {
    if (!skinCatalog || !heroesBaseRenderer || !bodyItem) return;
    std::shared_ptr<engine::Material> material = skinCatalog->sharedBodyMaterial;
    if (!material) {
        GameDebug::LogWarning("[PlayerSkinController] 皮肤 " + bodyItem->id + " 缺少可用的身体材质", this);
        return;
    }
    ApplyBodyMaterial(material);
    // Cleared first so that a skin without a texture does not keep the previous skin's one.
    bodyPropertyBlock.Clear();
    if (bodyItem->bodyTexture && !bodyTextureProperty.empty())
        bodyPropertyBlock.SetTexture(bodyTextureProperty, bodyItem->bodyTexture);
    // Sends the stored material and the block filled above to the renderers; the argument itself
    // is not read, so the block has to be complete by now.
    ApplyBodyTexture(bodyItem->bodyTexture);
    const Item* head = headItem ? headItem : bodyItem;
    ApplyHelmet(head);
    ApplyHeadMesh(head);
}

// A negative index is not passed to the catalog, which would clamp it to item 0; the saved body
// selection dresses the head instead. The body renderers are left alone and nothing is saved.
void PlayerSkinController::ApplyHeadSkinOnly(int headIndex) {
    if (!skinCatalog || !helmetRenderer) return;
    const Item* item = headIndex >= 0 ? skinCatalog->GetItem(headIndex) : nullptr;
    if (!item) item = skinCatalog->GetItem(SkinSave::LoadSelectedIndex(0));
    if (!item) return;
    ApplyHelmet(item);
    ApplyHeadMesh(item);
}

void PlayerSkinController::ApplyBodyMaterial(const std::shared_ptr<engine::Material>& material) {
    bodyMaterial_ = material;
}

void PlayerSkinController::ApplyBodyTexture(const std::shared_ptr<engine::Texture>&) {
    bodyPropertyBlock.ApplyTo(heroesBaseRenderer.Get(), bodyMaterial_);
    for (auto& part : bodyPartRenderers) bodyPropertyBlock.ApplyTo(part.Get(), bodyMaterial_);
}

void PlayerSkinController::ApplyHelmet(const Item* head) {
    engine::Renderer* helmet = helmetRenderer.Get();
    if (!helmet) return;
    // Without a catalog material the last one stays in use, and if there was none, the renderer's
    // own shared material is used below.
    if (auto m = skinCatalog->GetHelmetMaterial(head)) helmetMaterial_ = m;
    helmetPropertyBlock.Clear();
    std::shared_ptr<engine::Texture> tex = skinCatalog->GetHelmetTexture(head);
    if (tex && !helmetTextureProperty.empty()) helmetPropertyBlock.SetTexture(helmetTextureProperty, tex);
    helmetPropertyBlock.ApplyTo(helmet, helmetMaterial_ ? helmetMaterial_ : helmet->sharedMaterial);
}

void PlayerSkinController::ApplyHeadMesh(const Item* item) {
    engine::MeshFilter* filter = _helmetMeshFilter.Get();
    if (!filter) return;
    std::shared_ptr<engine::Mesh> mesh = _defaultHelmetMesh;
    // The cached mesh is the fallback, so changing from a custom head back to a Default skin
    // restores the authored helmet.
    if (item && skinCatalog) mesh = skinCatalog->GetHeadMesh(item, _defaultHelmetMesh);
    // With no mesh to set, the visors keep their state as well.
    if (!mesh) return;
    filter->mesh = mesh;
    // A head of the skin's own brings its face: the authored visors go.
    const bool authoredFace = !item || item->headMeshType == SkinCatalog::HeadMeshType::Default;
    for (auto& part : defaultHeadParts)
        if (engine::GameObject* g = part.Get(); g && g->ActiveSelf() != authoredFace)
            g->SetActive(authoredFace);
}

REGISTER_COMPONENT(PlayerSkinController) {
    t.Field("skinCatalog", &PlayerSkinController::skinCatalog);
    t.Field("heroesBaseRenderer", &PlayerSkinController::heroesBaseRenderer);
    t.Field("bodyPartRenderers", &PlayerSkinController::bodyPartRenderers);
    t.Field("helmetRenderer", &PlayerSkinController::helmetRenderer);
    t.Field("defaultHeadParts", &PlayerSkinController::defaultHeadParts);
    t.Field("bodyTextureProperty", &PlayerSkinController::bodyTextureProperty);
    t.Field("helmetTextureProperty", &PlayerSkinController::helmetTextureProperty);
}
