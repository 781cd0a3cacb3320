#pragma once

// Texture overrides of one renderer over a shared material. The engine's renderers draw one
// material, so an applied block points the renderer at an overlay made once per block: the
// shared material's values with the overridden "_MainTex". The shared material itself is never
// changed, and an empty block puts the renderer back on it.
#include <map>
#include <memory>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

class SkinPropertyBlock {
public:
    static constexpr const char* kMainTex = "_MainTex";

    void Clear() { textures_.clear(); }
    bool IsEmpty() const { return textures_.empty(); }
    void SetTexture(const std::string& property, std::shared_ptr<engine::Texture> texture) {
        textures_[property] = std::move(texture);
    }
    std::shared_ptr<engine::Texture> GetTexture(const std::string& property) const {
        auto it = textures_.find(property);
        return it == textures_.end() ? nullptr : it->second;
    }

    // Draws `renderer` with `base` under this block's overrides.
    void ApplyTo(engine::Renderer* renderer, const std::shared_ptr<engine::Material>& base) {
        if (!renderer) return;
        std::shared_ptr<engine::Texture> main = GetTexture(kMainTex);
        if (!base || !main) {
            renderer->SetSharedMaterial(base);
            return;
        }
        if (!overlay_) overlay_ = std::make_shared<engine::Material>();
        *overlay_ = *base;
        overlay_->texture = std::move(main);
        renderer->SetSharedMaterial(overlay_);
    }

private:
    std::map<std::string, std::shared_ptr<engine::Texture>> textures_;
    std::shared_ptr<engine::Material> overlay_;
};
