/*
 * Keeps one process-wide record of display facts behind static getters and setters. A setter only
 * stores its value in the shared record g and makes no system call, so a change takes effect when
 * other code reads it back. The safe area is derived from the size until one is set.
 */
#include "engine/platform/Screen.h"

#include <algorithm>
#include <optional>

namespace engine {

namespace {

struct ScreenState {
    int width = 540;
    int height = 960;
    float dpi = 160.0f;
    // Empty means no area was given, which differs from a stored area of zero size.
    std::optional<Rect> safeArea;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    bool portrait = true;
    bool portraitUpsideDown = true;
    bool landscapeLeft = false;
    bool landscapeRight = false;
    int sleepTimeout = engine::SleepTimeout::SystemSetting;
};

ScreenState g;

}  // namespace

int Screen::Width() {
    return g.width;
}
int Screen::Height() {
    return g.height;
}
void Screen::SetSize(int width, int height) {
    // SetSize(0, 1920) stores 1x1920, so neither dimension can be a zero divisor.
    g.width = std::max(1, width);
    g.height = std::max(1, height);
}

float Screen::Dpi() {
    return g.dpi;
}
void Screen::SetDpi(float dpi) {
    g.dpi = dpi;
}

Rect Screen::SafeArea() {
    // A set area stays as it is when SetSize runs later; without one the rectangle follows the
    // size, such as (0, 0, 1080, 1920) after SetSize(1080, 1920).
    if (g.safeArea) return *g.safeArea;
    return Rect(0.0f, 0.0f, static_cast<float>(g.width), static_cast<float>(g.height));
}
void Screen::SetSafeArea(const Rect& area) {
    g.safeArea = area;
}
void Screen::ResetSafeArea() {
    g.safeArea.reset();
}

ScreenOrientation Screen::Orientation() {
    return g.orientation;
}
void Screen::SetOrientation(ScreenOrientation orientation) {
    g.orientation = orientation;
}

bool Screen::AutorotateToPortrait() {
    return g.portrait;
}
void Screen::SetAutorotateToPortrait(bool allowed) {
    g.portrait = allowed;
}
bool Screen::AutorotateToPortraitUpsideDown() {
    return g.portraitUpsideDown;
}
void Screen::SetAutorotateToPortraitUpsideDown(bool allowed) {
    g.portraitUpsideDown = allowed;
}
bool Screen::AutorotateToLandscapeLeft() {
    return g.landscapeLeft;
}
void Screen::SetAutorotateToLandscapeLeft(bool allowed) {
    g.landscapeLeft = allowed;
}
bool Screen::AutorotateToLandscapeRight() {
    return g.landscapeRight;
}
void Screen::SetAutorotateToLandscapeRight(bool allowed) {
    g.landscapeRight = allowed;
}

int Screen::SleepTimeout() {
    return g.sleepTimeout;
}
void Screen::SetSleepTimeout(int timeout) {
    g.sleepTimeout = timeout;
}

}  // namespace engine
