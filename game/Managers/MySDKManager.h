#pragma once

// Seam until the platform layer lands: the game's one entry to the platform services.
#include <string>
#include <utility>
#include <variant>
#include <vector>

class MySDKManager {
public:
    using Items = std::vector<std::pair<std::string, std::variant<std::string, int, float>>>;
    static void Track(const std::string& eventName, Items items);
    static void SDKInitialize();
    static void RegisterErrorListener();
    // Vibration of the given length in milliseconds (text, passed on unchanged).
    static void PhoneVibrate(const std::string& milliseconds);
};
