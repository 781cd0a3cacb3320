#pragma once

#include <memory>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/Skins/SkinCatalog.h"

namespace skin_test {

// A catalogue of `n` skins laid out like the shipped one: 0..9 coin, 10..15 video, 16.. emoji
// (16 and 17 with an emoji head, 18 with a custom head). Every skin has its own textures.
inline std::shared_ptr<SkinCatalog> MakeCatalog(int n = 20) {
    auto c = std::make_shared<SkinCatalog>();
    c->sharedBodyMaterial = std::make_shared<engine::Material>();
    c->sharedBodyMaterial->name = "Body";
    c->sharedHeadMaterial = std::make_shared<engine::Material>();
    c->sharedHeadMaterial->name = "Head";
    c->emojiHeadMesh = engine::Mesh::Primitive(engine::PrimitiveType::Cube);
    for (int i = 0; i < n; ++i) {
        SkinCatalog::SkinItem item;
        item.id = "skin" + std::to_string(i);
        item.icon = engine::Sprite::Builtin("builtin/white");
        item.bodyTexture =
            engine::Texture::Solid(engine::Color(0.1f * static_cast<float>(i % 10), 0.5f, 0.5f, 1.f));
        if (i >= 10 && i < 16) item.acquisitionType = SkinCatalog::SkinAcquisitionType::AdReward;
        if (i >= 16) {
            item.category = SkinCatalog::SkinCategory::Emoji;
            item.headTexture = engine::Texture::Solid(engine::Color(1.f, 0.8f, 0.2f, 1.f));
            item.headMeshType =
                i == 18 ? SkinCatalog::HeadMeshType::Custom : SkinCatalog::HeadMeshType::Emoji;
            if (i == 18) item.customHeadMesh = engine::Mesh::Primitive(engine::PrimitiveType::Cylinder);
        }
        c->items.push_back(item);
    }
    return c;
}

}  // namespace skin_test
