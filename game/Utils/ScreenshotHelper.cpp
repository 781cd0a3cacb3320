/*
 * Renders the target camera, then the optional UI camera, into one off-screen texture and writes
 * it out as a PNG. Both cameras borrow the texture through targetTexture and get their earlier
 * target back before any file work starts. A missing camera or renderer, a size that is not
 * positive and a failed write are logged and give an empty string.
 */
#include "game/Utils/ScreenshotHelper.h"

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
// Resolves to whole seconds, so two shots of the same size within one second get the same file
// name.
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
    // The main camera found here stays in the field, so later calls start from it.
    if (!targetCamera) targetCamera = engine::Camera::Main();
    engine::Camera* cam = targetCamera.Get();
    engine::RenderSystem* rs = engine::RenderSystem::Current();
    if (!cam || !rs || !rs->Renderer() || resWidth <= 0 || resHeight <= 0) {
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
    cam->targetTexture = previousTarget;
    if (ui) ui->targetTexture = previousUiTarget;

    // Under the application's own data folder; no outside input reaches the path.
    const std::filesystem::path folder =
        std::filesystem::path(engine::Application::PersistentDataPath()) / "Screenshots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder.string() + "/Screen_" + std::to_string(resWidth) + "x" +
                             std::to_string(resHeight) + "_" + LocalTimeStamp() + ".png";
    // The error_code overload reports failure through ec instead of throwing. When ec is set, the
    // || below skips SavePng and this folder message is what gets logged.
    std::string error = ec ? "cannot make the folder '" + folder.string() + "'" : std::string();
    if (ec || !rt->SavePng(path, error)) {
        engine::Log::Error("[ScreenshotHelper] " + error);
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
