#include "engine/render/Sprite.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/TextFile.h"
#include "engine/render/Material.h"

namespace engine {

namespace {

// A white image whose alpha is coverage of the shape given by `inside(x, y)` in 0..1 per pixel.
std::shared_ptr<Texture> Coverage(int w, int h, float (*coverage)(float x, float y, int w, int h)) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const float a = std::clamp(coverage(x + 0.5f, y + 0.5f, w, h), 0.0f, 1.0f);
            row[x] = SDL_MapRGBA(s->format, 255, 255, 255, static_cast<Uint8>(std::lround(a * 255.0f)));
        }
    }
    auto t = Texture::FromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

constexpr int kRoundedSize = 64;
constexpr float kRoundedRadius = 24.0f;

float Circle(float x, float y, int w, int) {
    const float r = w * 0.5f;
    return r - std::hypot(x - r, y - r) + 0.5f;
}

float Rounded(float x, float y, int w, int h) {
    const float rad = kRoundedRadius;
    const float cx = std::clamp(x, rad, w - rad), cy = std::clamp(y, rad, h - rad);
    return rad - std::hypot(x - cx, y - cy) + 0.5f;
}

std::shared_ptr<Sprite> Make(std::shared_ptr<Texture> tex, const std::string& name, Vector4 border = {}) {
    auto s = Sprite::Create(std::move(tex));
    if (!s) return nullptr;
    s->name = name.substr(name.rfind('/') + 1);
    s->path = name;
    s->texture->name = s->name;
    s->texture->path = name;
    s->border = border;
    return s;
}

std::string StripExtension(const std::string& file, const std::string& path) {
    // file = <root>/<path><ext>
    const size_t at = file.rfind(path);
    if (at == std::string::npos || at == 0) return ".";
    return file.substr(0, at - 1);
}

const bool registered = [] {
    AssetLoader sprite;
    sprite.type = std::type_index(typeid(Sprite));
    sprite.kind = "sprite";
    sprite.extensions = {".png"};
    sprite.load = [](const std::string& file, const std::string& path,
                     std::string& error) -> std::shared_ptr<Asset> {
        auto tex = Texture::LoadFile(file, error);
        if (!tex) return nullptr;
        auto s = Make(tex, path);
        return s;
    };
    sprite.generate = [](const std::string& path) -> std::shared_ptr<Asset> { return Sprite::Builtin(path); };
    AssetLoaders::Register(sprite);

    AssetLoader texture;
    texture.type = std::type_index(typeid(Texture));
    texture.kind = "texture";
    texture.extensions = {".png"};
    texture.load = [](const std::string& file, const std::string& path,
                      std::string& error) -> std::shared_ptr<Asset> {
        auto tex = Texture::LoadFile(file, error);
        if (tex) {
            tex->name = path.substr(path.rfind('/') + 1);
            tex->path = path;
        }
        return tex;
    };
    texture.generate = [](const std::string& path) -> std::shared_ptr<Asset> {
        auto s = Sprite::Builtin(path);
        return s ? s->texture : nullptr;
    };
    AssetLoaders::Register(texture);

    AssetLoader material;
    material.type = std::type_index(typeid(Material));
    material.kind = "material";
    material.extensions = {".json"};
    material.load = [](const std::string& file, const std::string& path,
                       std::string& error) -> std::shared_ptr<Asset> {
        const auto text = ReadTextFile(file, &error);
        if (!text) return nullptr;
        auto m = Material::FromJson(*text, StripExtension(file, path), error);
        if (m) {
            m->name = path.substr(path.rfind('/') + 1);
            m->path = path;
        }
        return m;
    };
    AssetLoaders::Register(material);
    return true;
}();

}  // namespace

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, float pixelsPerUnit) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->rect = Rect(0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
    s->texture = std::move(texture);
    s->pixelsPerUnit = pixelsPerUnit;
    return s;
}

std::shared_ptr<Sprite> Sprite::Builtin(const std::string& name) {
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Sprite> s;
    if (name == "builtin/white") {
        s = Make(Texture::Solid(Color::White()), name);
    } else if (name == "builtin/circle") {
        s = Make(Coverage(64, 64, Circle), name);
    } else if (name == "builtin/rounded") {
        const float b = kRoundedRadius;
        s = Make(Coverage(kRoundedSize, kRoundedSize, Rounded), name, Vector4{b, b, b, b});
    } else {
        return nullptr;
    }
    cache[name] = s;
    return s;
}

}  // namespace engine
