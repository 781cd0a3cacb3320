#pragma once

// The authored list of skins (a configuration asset) and the rules that pick a skin's helmet
// material, helmet texture and head mesh. A skin is known everywhere by its list position.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

class SkinCatalog : public engine::Asset {
public:
    enum class SkinCategory : int { Normal = 0, Emoji = 1 };
    enum class SkinAcquisitionType : int { CoinPurchase = 0, AdReward = 1 };
    enum class HeadMeshType : int { Default = 0, Emoji = 1, Custom = 2 };

    class SkinItem {
    public:
        std::string id;
        std::shared_ptr<engine::Sprite> icon;
        std::shared_ptr<engine::Texture> bodyTexture;
        std::shared_ptr<engine::Texture> headTexture;
        SkinCategory category = SkinCategory::Normal;
        SkinAcquisitionType acquisitionType = SkinAcquisitionType::CoinPurchase;
        HeadMeshType headMeshType = HeadMeshType::Default;
        std::shared_ptr<engine::Mesh> customHeadMesh;
    };

    std::vector<SkinItem> items;
    std::shared_ptr<engine::Material> sharedBodyMaterial;
    std::shared_ptr<engine::Material> sharedHeadMaterial;
    std::shared_ptr<engine::Mesh> emojiHeadMesh;

    int Count() const { return static_cast<int>(items.size()); }
    // Null for an empty list; otherwise the item at `index` clamped into the list.
    const SkinItem* GetItem(int index) const;
    bool IsEmojiSkin(int index) const;
    SkinAcquisitionType GetEffectiveAcquisitionType(int index) const;
    // Equipped on the head apart from the body: category Emoji or a head mesh of its own.
    static bool IsHeadSkin(const SkinItem* item);

    std::shared_ptr<engine::Material> GetBodyMaterial(const SkinItem* item) const;
    std::shared_ptr<engine::Material> GetHelmetMaterial(const SkinItem* item) const;
    std::shared_ptr<engine::Texture> GetBodyTexture(const SkinItem* item) const;
    std::shared_ptr<engine::Texture> GetHelmetTexture(const SkinItem* item) const;
    std::shared_ptr<engine::Mesh> GetHeadMesh(const SkinItem* item,
                                              std::shared_ptr<engine::Mesh> defaultMesh) const;
};
