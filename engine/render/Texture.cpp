/*
 * Keeps RGBA pixels in main memory, either in an SDL surface or in a block from the pixel store,
 * and makes an SDL texture from them when one is asked for. Each handle is stamped with the
 * renderer generation it was made under, so a handle from an earlier renderer is forgotten and
 * made anew. Recorded drawing may still read the pixels, so the render system is settled before
 * they are freed or rewritten. A render texture has no pixels in main memory: its contents live
 * only in the renderer.
 */
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/PixelStore.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
SDL_Renderer* CurrentRenderer() {
    RenderSystem* rs = RenderSystem::Current();
    return rs ? rs->Renderer() : nullptr;
}
}  // namespace

Texture::~Texture() {
    // The frame's drawing may still read these pixels.
    if (surface_ || kept_)
        if (RenderSystem* rs = RenderSystem::Current()) rs->Settle();
    DropHandle();
    // The surface may be a view of kept_, so it goes before the block is given back.
    if (surface_) SDL_FreeSurface(surface_);
    PixelStore::Shared().Give(kept_);
}

SDL_Surface* Texture::Surface() const {
    if (!surface_ && kept_) {
        // SDL borrows the pixels here and does not own them: freeing this surface later leaves
        // kept_ intact.
        surface_ = SDL_CreateRGBSurfaceWithFormatFrom(kept_, width_, height_, 32, keptPitch_,
                                                      SDL_PIXELFORMAT_RGBA32);
        if (!surface_) Log::Error(std::string("texture surface failed: ") + SDL_GetError());
    }
    return surface_;
}

void Texture::DropHandle() const {
    // A handle of an earlier renderer died with it.
    if (handle_ && generation_ == RenderSystem::Generation() && CurrentRenderer())
        SDL_DestroyTexture(handle_);
    handle_ = nullptr;
}

SDL_Texture* Texture::Handle() const {
    // SDL may draw with it next: what was drawn before comes first.
    if (RenderSystem* rs = RenderSystem::Current()) rs->SettleForSdl();
    // A handle counts only while its generation is the current one. A failed upload leaves it
    // null, so the next call tries again.
    if (handle_ && generation_ == RenderSystem::Generation()) return handle_;
    handle_ = nullptr;
    SDL_Renderer* r = CurrentRenderer();
    if (!r || !Surface()) return nullptr;
    handle_ = SDL_CreateTextureFromSurface(r, surface_);
    if (!handle_) {
        Log::Error(std::string("texture upload failed: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(handle_, SDL_BLENDMODE_BLEND);
    generation_ = RenderSystem::Generation();
    return handle_;
}

const SoftRaster::Image* Texture::Pixels() const {
    if (!surface_ && !kept_) return nullptr;
    // The frame number is noted on each call, even when the image is already known, because
    // Reshape compares it to decide whether recorded drawing must be finished first.
    if (RenderSystem* rs = RenderSystem::Current()) drawnFrame_ = rs->FramesRendered();
    if (!imageKnown_) {
        // kept_ is asked first, since a surface beside it is only a view of the same pixels.
        image_ = kept_ ? SoftRaster::Image::Of(kept_, width_, height_, keptPitch_)
                       : SoftRaster::Image::Of(static_cast<const uint8_t*>(surface_->pixels), surface_->w,
                                               surface_->h, surface_->pitch);
        imageKnown_ = true;
    }
    return &image_;
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface) {
    if (!surface) return nullptr;
    // The conversion makes a new surface even when the format already matches, so the texture owns
    // its pixels alone and the caller may free its own.
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!copy) {
        Log::Error(std::string("texture from surface failed: ") + SDL_GetError());
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->surface_ = copy;
    t->width_ = copy->w;
    t->height_ = copy->h;
    return t;
}

uint8_t* Texture::Reshape(int width, int height, int& pitch) {
    // Sizes below 1 become 1, so an empty label still has a pixel to point at.
    width = std::max(width, 1), height = std::max(height, 1);
    // A drawing recorded this frame reads these pixels (and this image) when the list is drawn.
    if (RenderSystem* rs = RenderSystem::Current();
        rs && (surface_ || kept_) && drawnFrame_ == rs->FramesRendered())
        rs->Settle();
    DropHandle();
    // The image describes the old address, size and contents, so Pixels has to build it again.
    imageKnown_ = false;
    // SDL's view of the pixels is made again, at the new size, when it is asked for.
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    if (!kept_ || width > roomWidth_ || height > roomHeight_) {
        // Room for somewhat longer lines than this one, so that a changing label settles.
        const int w = std::max(width + width / 4, roomWidth_), h = std::max(height, roomHeight_);
        size_t room = 0;
        uint8_t* p = PixelStore::Shared().Take(static_cast<size_t>(w) * 4 * static_cast<size_t>(h), room);
        if (!p) {
            Log::Error("texture reshape failed: out of memory");
            return nullptr;
        }
        // The old block goes back only once the new one is in hand, so a failed Take leaves kept_,
        // its pitch and its room as they were.
        PixelStore::Shared().Give(kept_);
        kept_ = p;
        keptPitch_ = w * 4;
        roomWidth_ = w, roomHeight_ = h;
    }
    width_ = width, height_ = height;
    pitch = keptPitch_;
    return kept_;
}

std::shared_ptr<Texture> Texture::Solid(Color color) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const Color32 c(color);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    auto t = FromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& file, std::string& error) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) {
        error = std::string("cannot read image: ") + IMG_GetError();
        return nullptr;
    }
    auto t = FromSurface(s);
    SDL_FreeSurface(s);
    if (!t) error = "cannot convert image";
    return t;
}

RenderTexture::RenderTexture(int width, int height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
}

SDL_Texture* RenderTexture::Handle() const {
    if (RenderSystem* rs = RenderSystem::Current()) rs->SettleForSdl();
    if (handle_ && generation_ == RenderSystem::Generation()) return handle_;
    // A stale handle is replaced by a new, undrawn target, as there are no pixels to upload again.
    handle_ = nullptr;
    SDL_Renderer* r = CurrentRenderer();
    if (!r) return nullptr;
    handle_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width_, height_);
    if (!handle_) {
        Log::Error(std::string("render texture failed: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(handle_, SDL_BLENDMODE_BLEND);
    generation_ = RenderSystem::Generation();
    return handle_;
}

bool RenderTexture::SavePng(const std::string& path, std::string& error) const {
    SDL_Renderer* r = CurrentRenderer();
    // Asking for the handle also settles the render system for SDL, so drawing recorded earlier
    // comes before the read.
    SDL_Texture* handle = Handle();
    if (!r || !handle) {
        error = "no renderer to read the render texture with";
        return false;
    }
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 24, SDL_PIXELFORMAT_RGB24);
    if (!image) {
        error = std::string("cannot make an image: ") + SDL_GetError();
        return false;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    // SDL reads from the current render target, so the texture is made the target for the read and
    // the previous one is put back even when the read fails.
    SDL_SetRenderTarget(r, handle);
    const bool read =
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, image->pixels, image->pitch) == 0;
    SDL_SetRenderTarget(r, previous);
    if (!read) error = std::string("cannot read the render texture: ") + SDL_GetError();
    // A failed read skips the write, which keeps the read's message in error.
    const bool ok = read && RenderSystem::WritePng(image, path, error);
    SDL_FreeSurface(image);
    return ok;
}

}  // namespace engine
