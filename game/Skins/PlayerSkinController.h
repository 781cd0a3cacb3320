#pragma once

// Dresses the in-level hero model in the saved body and head skin: one shared body material
// with the skin's texture on the body renderers, the helmet material, texture and mesh on the
// head. Applied at creation and on request.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "game/Skins/SkinCatalog.h"
#include "game/Skins/SkinPropertyBlock.h"

class PlayerSkinController : public engine::Component {
public:
    std::shared_ptr<SkinCatalog> skinCatalog;
    engine::Ref<engine::Renderer> heroesBaseRenderer;
    // The other body parts (limbs, boots) that wear the body skin like the base renderer.
    std::vector<engine::Ref<engine::Renderer>> bodyPartRenderers;
    engine::Ref<engine::Renderer> helmetRenderer;
    // Parts of the authored face (the visors): hidden while a skin's own head is worn.
    std::vector<engine::Ref<engine::GameObject>> defaultHeadParts;
    std::string bodyTextureProperty = "_MainTex";
    std::string helmetTextureProperty = "_MainTex";

    void ApplySavedSkin();
    void ApplySkinByIndex(int index);
    void ApplyMixedSkin(const SkinCatalog::SkinItem* bodyItem, const SkinCatalog::SkinItem* headItem);
    void ApplyHeadSkinOnly(int headIndex);

    // What is applied, for tests and tools.
    const SkinPropertyBlock& BodyPropertyBlock() const { return bodyPropertyBlock; }
    const SkinPropertyBlock& HelmetPropertyBlock() const { return helmetPropertyBlock; }
    std::shared_ptr<engine::Mesh> DefaultHelmetMesh() const { return _defaultHelmetMesh; }

protected:
    void Awake() override;

private:
    void CacheDefaultHelmetMesh();
    void ApplyBodyMaterial(const std::shared_ptr<engine::Material>& material);
    void ApplyBodyTexture(const std::shared_ptr<engine::Texture>& texture);
    void ApplyHelmet(const SkinCatalog::SkinItem* head);
    void ApplyHeadMesh(const SkinCatalog::SkinItem* item);

    SkinPropertyBlock bodyPropertyBlock;
    SkinPropertyBlock helmetPropertyBlock;
    std::shared_ptr<engine::Material> bodyMaterial_;
    std::shared_ptr<engine::Material> helmetMaterial_;
    engine::Ref<engine::MeshFilter> _helmetMeshFilter;
    std::shared_ptr<engine::Mesh> _defaultHelmetMesh;
};
