#pragma once

#include "engine/core/math/Rect.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// Values for Screen::SetSleepTimeout besides a number of seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

// The screen as the game sees it; the window layer keeps it up to date. Main thread only.
class Screen {
public:
    // Default 540x960. Sizes below 1 are raised to 1.
    static int Width();
    static int Height();
    static void SetSize(int width, int height);

    // Default 160; zero or less means unknown.
    static float Dpi();
    static void SetDpi(float dpi);

    // In pixels, origin bottom-left; the whole screen unless a safe area was set.
    static Rect SafeArea();
    static void SetSafeArea(const Rect& area);
    static void ResetSafeArea();

    // Default Portrait.
    static ScreenOrientation Orientation();
    static void SetOrientation(ScreenOrientation orientation);

    // Orientations AutoRotation may turn to. Default: the two portrait ones.
    static bool AutorotateToPortrait();
    static void SetAutorotateToPortrait(bool allowed);
    static bool AutorotateToPortraitUpsideDown();
    static void SetAutorotateToPortraitUpsideDown(bool allowed);
    static bool AutorotateToLandscapeLeft();
    static void SetAutorotateToLandscapeLeft(bool allowed);
    static bool AutorotateToLandscapeRight();
    static void SetAutorotateToLandscapeRight(bool allowed);

    // Seconds of no input before the display may sleep, or a SleepTimeout value.
    // Default SleepTimeout::SystemSetting.
    static int SleepTimeout();
    static void SetSleepTimeout(int timeout);
};

}  // namespace engine
