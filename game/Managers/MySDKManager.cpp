#include "game/Managers/MySDKManager.h"

#include "engine/core/Log.h"

void MySDKManager::PhoneVibrate(const std::string& milliseconds) {
    engine::Log::Info("[MySDKManager] PhoneVibrate " + milliseconds);
}

void MySDKManager::Track(const std::string& eventName, Items items) {
    std::string line = "[MySDKManager] Track " + eventName;
    for (auto& [k, v] : items) {
        line += " " + k + "=";
        std::visit([&](auto&& x) {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>)
                line += x;
            else
                line += std::to_string(x);
        }, v);
    }
    engine::Log::Info(line);
}

void MySDKManager::SDKInitialize() {}
void MySDKManager::RegisterErrorListener() {}
