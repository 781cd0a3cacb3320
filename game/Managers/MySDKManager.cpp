#include "game/Managers/MySDKManager.h"

#include "engine/core/Log.h"

void MySDKManager::PhoneVibrate(const std::string& milliseconds) {
    engine::Log::Info("[MySDKManager] PhoneVibrate " + milliseconds);
}
