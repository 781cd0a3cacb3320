#include "game/Utils/ScreenshotHelper.h"

#include <SDL.h>
#include <SDL_image.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

namespace {
std::string LocalTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &local);
    return buf;
}
}  // namespace

std::string ScreenshotHelper::TakeScreenshot() {
    if (!targetCamera) targetCamera = engine::Camera::Main();
    engine::Camera* cam = targetCamera.Get();
    engine::RenderSystem* rs = engine::RenderSystem::Current();
    SDL_Renderer* r = rs ? rs->Renderer() : nullptr;
    if (!cam || !r || resWidth <= 0 || resHeight <= 0) {
        engine::Log::Error("[ScreenshotHelper] no camera or renderer to take a screenshot with");
        return {};
    }

    auto rt = std::make_shared<engine::RenderTexture>(resWidth, resHeight);
    engine::Camera* ui = uiCamera.Get();
    const auto previousTarget = cam->targetTexture;
    const auto previousUiTarget = ui ? ui->targetTexture : nullptr;
    cam->targetTexture = rt;
    cam->Render();
    if (ui) {
        ui->targetTexture = rt;
        ui->Render();
    }

    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, resWidth, resHeight, 24, SDL_PIXELFORMAT_RGB24);
    bool read = false;
    if (image && rt->Handle()) {
        SDL_SetRenderTarget(r, rt->Handle());
        read = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, image->pixels, image->pitch) == 0;
        SDL_SetRenderTarget(r, nullptr);
    }
    cam->targetTexture = previousTarget;
    if (ui) ui->targetTexture = previousUiTarget;
    rt.reset();
    if (!read) {
        if (image) SDL_FreeSurface(image);
        engine::Log::Error(std::string("[ScreenshotHelper] cannot read the render target: ") +
                           SDL_GetError());
        return {};
    }

    // Under the application's own data folder; no outside input reaches the path.
    const std::filesystem::path folder =
        std::filesystem::path(engine::Application::PersistentDataPath()) / "Screenshots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder.string() + "/Screen_" + std::to_string(resWidth) + "x" +
                             std::to_string(resHeight) + "_" + LocalTimeStamp() + ".png";
    const bool ok = !ec && IMG_SavePNG(image, path.c_str()) == 0;
    SDL_FreeSurface(image);
    if (!ok) {
        engine::Log::Error("[ScreenshotHelper] cannot write '" + path + "'");
        return {};
    }
    engine::Log::Info("截图成功！保存在: " + path);
    return path;
}

REGISTER_COMPONENT(ScreenshotHelper) {
    t.Field("targetCamera", &ScreenshotHelper::targetCamera);
    t.Field("uiCamera", &ScreenshotHelper::uiCamera);
    t.Field("resWidth", &ScreenshotHelper::resWidth);
    t.Field("resHeight", &ScreenshotHelper::resHeight);
}
