#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/math/Color.h"
#include "engine/render/SoftRaster.h"

struct SDL_Surface;
struct SDL_Texture;

namespace engine {

// Pixels kept in memory (RGBA) and uploaded to the current renderer on demand, so a texture
// survives a renderer being replaced.
class Texture : public Asset {
public:
    Texture() = default;
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // The renderer's texture, created on first use for the current renderer; null without one.
    virtual SDL_Texture* Handle() const;
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    // The pixels (RGBA32), or null for a render texture.
    SDL_Surface* Surface() const;
    // The pixels as the engine's own rasteriser reads them (looked over once), or null for a
    // render texture.
    const SoftRaster::Image* Pixels() const;

    // Copies the surface; the caller keeps its own. Null if the surface is null.
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface);
    // Pixels their owner rewrites in place (a label's line): makes the texture `width` x `height`,
    // keeping the room of a larger earlier size, and returns its rows (RGBA32, `pitch` bytes
    // apart) to fill, or null when out of memory. The renderer's copy is dropped; if this frame
    // already drew the texture, that drawing is finished first. The pixels live in the engine's
    // pixel store (a texture reshaped for the first time during play takes no heap).
    uint8_t* Reshape(int width, int height, int& pitch);
    // 4x4 pixels of one colour.
    static std::shared_ptr<Texture> Solid(Color color);
    // A PNG (or any format SDL_image reads); null and `error` set on failure.
    static std::shared_ptr<Texture> LoadFile(const std::string& file, std::string& error);

protected:
    void DropHandle() const;
    // Loaded or copied pixels; for a reshaped texture, a view of `kept_` made when SDL asks.
    mutable SDL_Surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    mutable SDL_Texture* handle_ = nullptr;
    mutable uint64_t generation_ = 0;  // renderer generation the handle belongs to
    mutable SoftRaster::Image image_;
    mutable bool imageKnown_ = false;
    mutable int64_t drawnFrame_ = -1;  // the frame that last asked for the pixels
    // Reshape's pixels (from the pixel store), their row pitch and the size they have room for.
    uint8_t* kept_ = nullptr;
    int keptPitch_ = 0;
    int roomWidth_ = 0, roomHeight_ = 0;
};

// A texture a camera renders into (and the UI shows). Its contents are lost when the renderer
// is replaced; the next frame redraws them.
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height);
    SDL_Texture* Handle() const override;
    // Writes what the texture holds now as an RGB PNG; false with `error` set when there is no
    // renderer or the pixels cannot be read or written.
    bool SavePng(const std::string& path, std::string& error) const;
};

}  // namespace engine
