/*
 * Applies the display settings once, when the component awakes. Portrait is requested directly,
 * and autorotation is then narrowed to it by switching the other three directions off.
 */
#include "game/Ui/OrientationLock.h"

#include "engine/core/TypeRegistry.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"

void OrientationLock::Awake() {
    engine::Application::SetTargetFrameRate(60);
    engine::Screen::SetOrientation(engine::ScreenOrientation::Portrait);
    engine::Screen::SetAutorotateToPortrait(true);
    engine::Screen::SetAutorotateToPortraitUpsideDown(false);
    engine::Screen::SetAutorotateToLandscapeLeft(false);
    engine::Screen::SetAutorotateToLandscapeRight(false);
}

REGISTER_COMPONENT(OrientationLock) {}
