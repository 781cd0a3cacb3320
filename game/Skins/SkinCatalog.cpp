/*
 * Answers which item, material, texture and mesh belong to a skin, with headMeshType deciding
 * whether the head differs from the body. Each head rule falls back step by step, so a partly
 * filled item still resolves to the shared or body asset where one is set. Static registrations
 * below add a loader for named primitive meshes and describe the catalog's types to the engine.
 */
#include "game/Skins/SkinCatalog.h"

#include <algorithm>
#include <map>

#include "engine/core/TypeRegistry.h"
#include "engine/resources/Resources.h"

using engine::Material;
using engine::Mesh;
using engine::Texture;

// With 5 items, index -3 gives item 0 and index 9 gives item 4. The empty check has to come first
// because std::clamp needs an upper bound not below the lower one, and Count() - 1 would be -1.
// The pointer leads into the items vector, so it must not be kept across a change to the list.
const SkinCatalog::SkinItem* SkinCatalog::GetItem(int index) const {
    if (items.empty()) return nullptr;
    return &items[static_cast<size_t>(std::clamp(index, 0, Count() - 1))];
}

// The index is clamped by GetItem, so one past the end answers for the last item.
bool SkinCatalog::IsEmojiSkin(int index) const {
    const SkinItem* item = GetItem(index);
    return item && item->category == SkinCategory::Emoji;
}

// CoinPurchase is the answer for an empty catalog.
SkinCatalog::SkinAcquisitionType SkinCatalog::GetEffectiveAcquisitionType(int index) const {
    const SkinItem* item = GetItem(index);
    return item ? item->acquisitionType : SkinAcquisitionType::CoinPurchase;
}

// Either condition is enough: an Emoji item with a Default mesh is a head skin, and so is a Normal
// item with a Custom mesh.
bool SkinCatalog::IsHeadSkin(const SkinItem* item) {
    return item && (item->category == SkinCategory::Emoji || item->headMeshType != HeadMeshType::Default);
}

// The item plays no part: skins share one body material and differ by the texture set in the
// property block.
std::shared_ptr<Material> SkinCatalog::GetBodyMaterial(const SkinItem*) const {
    return sharedBodyMaterial;
}

// The head material applies only to a non-Default head; if it is unset, the body material stands
// in. The result is null when that is unset too.
std::shared_ptr<Material> SkinCatalog::GetHelmetMaterial(const SkinItem* item) const {
    if (item && item->headMeshType != HeadMeshType::Default && sharedHeadMaterial) return sharedHeadMaterial;
    return sharedBodyMaterial;
}

std::shared_ptr<Texture> SkinCatalog::GetBodyTexture(const SkinItem* item) const {
    return item ? item->bodyTexture : nullptr;
}

// A head mesh without a headTexture wears the body texture.
std::shared_ptr<Texture> SkinCatalog::GetHelmetTexture(const SkinItem* item) const {
    if (!item) return nullptr;
    if (item->headMeshType != HeadMeshType::Default && item->headTexture) return item->headTexture;
    return item->bodyTexture;
}

std::shared_ptr<Mesh> SkinCatalog::GetHeadMesh(const SkinItem* item,
                                               std::shared_ptr<Mesh> defaultMesh) const {
    // A Custom item without a mesh, or an Emoji item while emojiHeadMesh is unset, falls through
    // to the caller's default mesh.
    if (item && item->headMeshType == HeadMeshType::Custom && item->customHeadMesh)
        return item->customHeadMesh;
    if (item && item->headMeshType == HeadMeshType::Emoji && emojiHeadMesh) return emojiHeadMesh;
    return defaultMesh;
}

namespace {
// Head meshes are named shapes: "primitive/Sphere", "primitive/Cube", "primitive/Capsule",
// "primitive/Cylinder" (the engine's unit primitives, shared).
[[maybe_unused]] const bool kMeshLoader = [] {
    // A Mesh loader that is already registered is kept, and this one is not added.
    if (engine::AssetLoaders::Find(std::type_index(typeid(Mesh)))) return false;
    engine::AssetLoader loader;
    loader.type = std::type_index(typeid(Mesh));
    loader.kind = "mesh";
    loader.extensions = {".mesh"};
    // Loading from a file fails with a message that points to the primitive names; meshes come
    // only from generate below.
    loader.load = [](const std::string&, const std::string&,
                     std::string& error) -> std::shared_ptr<engine::Asset> {
        error = "mesh files are not supported; use a primitive/<Shape> name";
        return nullptr;
    };
    loader.generate = [](const std::string& path) -> std::shared_ptr<engine::Asset> {
        static const std::map<std::string, engine::PrimitiveType> kShapes = {
            {"primitive/Sphere", engine::PrimitiveType::Sphere},
            {"primitive/Capsule", engine::PrimitiveType::Capsule},
            {"primitive/Cylinder", engine::PrimitiveType::Cylinder},
            {"primitive/Cube", engine::PrimitiveType::Cube}};
        // The match is exact and case-sensitive: "primitive/Cube" gives the shared cube,
        // "primitive/cube" gives null.
        auto it = kShapes.find(path);
        return it == kShapes.end() ? nullptr : Mesh::Primitive(it->second);
    };
    engine::AssetLoaders::Register(loader);
    return true;
}();
}  // namespace

REGISTER_ENUM(SkinCatalog::SkinCategory, {"Normal", SkinCatalog::SkinCategory::Normal},
              {"Emoji", SkinCatalog::SkinCategory::Emoji});
REGISTER_ENUM(SkinCatalog::SkinAcquisitionType,
              {"CoinPurchase", SkinCatalog::SkinAcquisitionType::CoinPurchase},
              {"AdReward", SkinCatalog::SkinAcquisitionType::AdReward});
REGISTER_ENUM(SkinCatalog::HeadMeshType, {"Default", SkinCatalog::HeadMeshType::Default},
              {"Emoji", SkinCatalog::HeadMeshType::Emoji}, {"Custom", SkinCatalog::HeadMeshType::Custom});

REGISTER_RECORD(SkinCatalog::SkinItem) {
    using I = SkinCatalog::SkinItem;
    t.Field("id", &I::id);
    t.Field("icon", &I::icon);
    t.Field("bodyTexture", &I::bodyTexture);
    t.Field("headTexture", &I::headTexture);
    t.Field("category", &I::category);
    t.Field("acquisitionType", &I::acquisitionType);
    t.Field("headMeshType", &I::headMeshType);
    t.Field("customHeadMesh", &I::customHeadMesh);
}

// sharedHeadMaterial and emojiHeadMesh may stay unset, since the rules above then use the body
// material and the default mesh.
REGISTER_RECORD(SkinCatalog) {
    t.Field("items", &SkinCatalog::items);
    t.Field("sharedBodyMaterial", &SkinCatalog::sharedBodyMaterial);
    t.Field("sharedHeadMaterial", &SkinCatalog::sharedHeadMaterial);
    t.Field("emojiHeadMesh", &SkinCatalog::emojiHeadMesh);
}
REGISTER_CONFIG(SkinCatalog);
