#pragma once

// Seam until the platform layer lands: the game's one entry to the platform services.
#include <string>

class MySDKManager {
public:
    // Vibration of the given length in milliseconds (text, passed on unchanged).
    static void PhoneVibrate(const std::string& milliseconds);
};
