/*
 * Supplies sprites, either built around a loaded texture or painted procedurally under "builtin/"
 * names, and registers asset loaders for sprites, textures and materials. The painting helpers
 * work in pixel units: a shape function gives a distance or coverage at a pixel centre, that
 * becomes alpha, and the finished surface is handed to Texture. Sprite::Builtin picks the painter
 * by name and keeps the result in a cache, which the sprite and texture loaders both reach through
 * their generate callbacks. Registration happens during static initialisation, so AssetLoaders has
 * to accept entries before main starts.
 */
#include "engine/render/Sprite.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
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
        // Pitch counts bytes and may exceed w * 4, so the row offset is applied to a byte pointer
        // before the cast to pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            // Sampling at +0.5 takes the pixel centre. Shape functions may return values far
            // outside 0..1, since the clamp here limits them before the conversion to a byte.
            const float a = std::clamp(coverage(x + 0.5f, y + 0.5f, w, h), 0.0f, 1.0f);
            row[x] = SDL_MapRGBA(s->format, 255, 255, 255, static_cast<Uint8>(std::lround(a * 255.0f)));
        }
    }
    auto t = Texture::FromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

// The size must be at least twice the radius, or the clamp bounds in Rounded would cross. With 64
// and 24 a stretchable middle of 16 pixels remains.
constexpr int kRoundedSize = 64;
constexpr float kRoundedRadius = 24.0f;

// Coverage is the distance left to the rim plus half a pixel, giving a one-pixel soft edge centred
// on the radius. A point exactly on the rim gets 0.5.
float Circle(float x, float y, int w, int) {
    const float r = w * 0.5f;
    return r - std::hypot(x - r, y - r) + 0.5f;
}

// Measures from the nearest point of the inner rectangle inset by the radius, so straight sides
// and corners share one formula. For 64 x 64, pixel (32.5, 0.5) is 23.5 from (32.5, 24) and gets
// 1; pixel (0.5, 0.5) is about 33.2 from (24, 24) and ends up at 0.
float Rounded(float x, float y, int w, int h) {
    const float rad = kRoundedRadius;
    const float cx = std::clamp(x, rad, w - rad), cy = std::clamp(y, rad, h - rad);
    return rad - std::hypot(x - cx, y - cy) + 0.5f;
}

// Distance from (px, py) to the segment a-b, minus its radius: a capsule's signed distance.
float Capsule(float px, float py, float ax, float ay, float bx, float by, float r) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // Projects the point onto the segment and clamps to its ends, which makes the caps round. A
    // zero-length segment takes t = 0 and becomes a circle instead of dividing by zero.
    const float t = len2 > 0.f ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy)) - r;
}

// Coverage of a signed distance (negative inside) with one pixel of smoothing.
float Cover(float d) {
    return std::clamp(0.5f - d, 0.f, 1.f);
}

// `over` painted on `under` with coverage `a`.
Color Over(const Color& under, const Color& over, float a) {
    // Colours are not premultiplied, so mix weights each by its alpha and divides by the result's
    // alpha. Painting at coverage 0.5 over full transparency gives alpha 0.5 and the unchanged top
    // colour, with no dark fringe. The early return avoids dividing by zero where both are
    // transparent.
    const float outA = a + under.a * (1.f - a);
    if (outA <= 0.f) return Color(0.f, 0.f, 0.f, 0.f);
    auto mix = [&](float o, float u) { return (o * a + u * under.a * (1.f - a)) / outA; };
    return Color(mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), outA);
}

// Like Coverage, but the callback returns a full colour with straight alpha for each pixel centre.
// Returns null when the surface can't be created.
std::shared_ptr<Texture> Painted(int w, int h, const std::function<Color(float x, float y)>& paint) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.0f)); };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const Color c = paint(x + 0.5f, y + 0.5f);
            row[x] = SDL_MapRGBA(s->format, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        }
    }
    auto t = Texture::FromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

// Signed distance to a seven-segment digit in the box (x0, y0)-(x0 + w, y0 + h), strokes of radius r.
float DigitDistance(int digit, float px, float py, float x0, float y0, float w, float h, float r) {
    // Segments a (top), b (upper right), c (lower right), d (bottom), e (lower left), f (upper
    // left), g (middle), one bit each.
    static const int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // Stroke centre lines are inset by r so that the round caps stay inside the box. Badge's box
    // (56, 30, 44, 68) with r = 7 gives l = 63, rr = 93, t = 37, m = 64 and b = 91.
    const float l = x0 + r, rr = x0 + w - r, t = y0 + r, m = y0 + h * 0.5f, b = y0 + h - r;
    const float seg[7][4] = {{l, t, rr, t}, {rr, t, rr, m}, {rr, m, rr, b}, {l, b, rr, b},
                             {l, m, l, b},  {l, t, l, m},   {l, m, rr, m}};
    // The minimum over the lit segments is their union; 1e9 merely starts above any real distance.
    // Digit 1 is 0x06, bits 1 and 2, so only the two right-hand strokes count.
    float d = 1e9f;
    const int bits = kSegments[std::clamp(digit, 0, 9)];
    for (int i = 0; i < 7; ++i)
        if (bits & (1 << i)) d = std::min(d, Capsule(px, py, seg[i][0], seg[i][1], seg[i][2], seg[i][3], r));
    return d;
}

// A gold medal reading "x<digit>" in dark strokes.
std::shared_ptr<Texture> Badge(int digit) {
    constexpr int kSize = 128;
    const Color ring(0.10f, 0.11f, 0.20f, 1.f), goldTop(1.f, 0.86f, 0.36f, 1.f),
        goldLow(0.96f, 0.62f, 0.12f, 1.f);
    const Color ink(0.22f, 0.09f, 0.04f, 1.f);
    return Painted(kSize, kSize, [=](float x, float y) {
        const float c = kSize * 0.5f;
        const float dist = std::hypot(x - c, y - c);
        Color out(0.f, 0.f, 0.f, 0.f);
        // Layers go from back to front. The ring disc has radius 62 and the gold one 54, so an
        // 8-pixel band of ring stays visible.
        out = Over(out, ring, Cover(dist - 62.f));
        const float k = std::clamp(y / kSize, 0.f, 1.f);
        const Color gold = Color::Lerp(goldTop, goldLow, k);
        out = Over(out, gold, Cover(dist - 54.f));
        const float cross =
            std::min(Capsule(x, y, 26.f, 58.f, 46.f, 82.f, 5.f), Capsule(x, y, 46.f, 58.f, 26.f, 82.f, 5.f));
        out = Over(out, ink, Cover(cross));
        out = Over(out, ink, Cover(DigitDistance(digit, x, y, 56.f, 30.f, 44.f, 68.f, 7.f)));
        return out;
    });
}

// A hand pointing up with its index finger, white with a dark outline.
std::shared_ptr<Texture> Hand() {
    constexpr int kW = 112, kH = 144;
    const Color skin(1.f, 0.97f, 0.92f, 1.f), outline(0.12f, 0.12f, 0.18f, 1.f);
    return Painted(kW, kH, [=](float x, float y) {
        float d = Capsule(x, y, 44.f, 18.f, 44.f, 78.f, 12.f);         // index finger
        d = std::min(d, Capsule(x, y, 60.f, 66.f, 76.f, 66.f, 22.f));  // palm, upper
        d = std::min(d, Capsule(x, y, 50.f, 96.f, 80.f, 96.f, 24.f));  // palm, lower
        d = std::min(d, Capsule(x, y, 68.f, 62.f, 68.f, 76.f, 11.f));  // folded fingers
        d = std::min(d, Capsule(x, y, 84.f, 66.f, 86.f, 80.f, 10.f));
        d = std::min(d, Capsule(x, y, 28.f, 84.f, 22.f, 70.f, 11.f));    // thumb
        d = std::min(d, Capsule(x, y, 52.f, 118.f, 76.f, 118.f, 16.f));  // wrist
        Color out(0.f, 0.f, 0.f, 0.f);
        // Subtracting 4 grows the whole silhouette by four pixels. Because the parts are merged
        // into one distance first, the outline follows the outside only and doesn't cut between
        // fingers and palm.
        out = Over(out, outline, Cover(d - 4.f));
        out = Over(out, skin, Cover(d));
        return out;
    });
}

// A soft round glow whose bright core grows with `step` (0..3): the frames of a pulsing light.
std::shared_ptr<Texture> Glow(int step) {
    constexpr int kSize = 64;
    const float core = 6.f + 4.f * static_cast<float>(step);
    return Painted(kSize, kSize, [core](float x, float y) {
        const float d = std::hypot(x - kSize * 0.5f, y - kSize * 0.5f);
        // Falls from 1 at the core's edge to 0 at the image's half width, 32. Steps 0..3 give
        // cores of 6, 10, 14 and 18, so the divisor stays positive; a larger core must remain
        // below 32.
        const float halo = std::clamp(1.f - (d - core) / (kSize * 0.5f - core), 0.f, 1.f);
        const float a = d <= core ? 1.f : halo * halo * 0.8f;
        return Color(1.f, 1.f, 1.f, a);
    });
}

std::shared_ptr<Sprite> Make(std::shared_ptr<Texture> tex, const std::string& name, Vector4 border = {}) {
    auto s = Sprite::Create(std::move(tex));
    if (!s) return nullptr;
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole name is kept.
    // "builtin/hand" becomes "hand".
    s->name = name.substr(name.rfind('/') + 1);
    s->path = name;
    s->texture->name = s->name;
    s->texture->path = name;
    s->border = border;
    return s;
}

// Returns the root folder, not the file without its extension: "assets/ui/a.json" with path "ui/a"
// gives "assets". The last match is used, and the separator before it is dropped. If the path is
// absent or starts the file name, the root is ".".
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
    // Shares ".png" with the sprite loader; the registered type is what tells the two apart.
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
        // Goes through the sprite cache, so a generated texture is the same object its builtin
        // sprite uses.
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
    // The size must be read before the texture is moved from, because the parameter is null
    // afterwards.
    s->rect = Rect(0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
    s->texture = std::move(texture);
    s->pixelsPerUnit = pixelsPerUnit;
    return s;
}

std::shared_ptr<Sprite> Sprite::Builtin(const std::string& name) {
    // Callers asking for the same name share one sprite, so a change made through one pointer is
    // seen by all. The cache holds its own reference, keeping entries alive until the program
    // exits.
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Sprite> s;
    if (name == "builtin/white") {
        s = Make(Texture::Solid(Color::White()), name);
    } else if (name == "builtin/circle") {
        s = Make(Coverage(64, 64, Circle), name);
    } else if (name == "builtin/rounded") {
        const float b = kRoundedRadius;
        // The border equals the corner radius on all four sides, so each rounded corner lies
        // wholly within a border corner.
        s = Make(Coverage(kRoundedSize, kRoundedSize, Rounded), name, Vector4{b, b, b, b});
    } else if (name.size() == 14 && name.rfind("builtin/badge", 0) == 0 && name[13] >= '0' &&
               name[13] <= '9') {
        // The prefix is 13 characters, so index 13 is the digit, and the exact length rejects
        // names such as "builtin/badge10".
        s = Make(Badge(name[13] - '0'), name);
    } else if (name.size() == 13 && name.rfind("builtin/glow", 0) == 0 && name[12] >= '0' &&
               name[12] <= '3') {
        s = Make(Glow(name[12] - '0'), name);
    } else if (name == "builtin/hand") {
        s = Make(Hand(), name);
    } else {
        // Unknown names leave before the cache is written, so failed lookups don't add entries.
        return nullptr;
    }
    cache[name] = s;
    return s;
}

}  // namespace engine
