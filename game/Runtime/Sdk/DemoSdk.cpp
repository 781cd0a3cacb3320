/*
 * Acts as an adapter that signs in without a platform: each start-up or sign-in call logs, then
 * reports success before returning and ignores its failure callback. LoginGoogle passes on the
 * account and token read through Setting.
 */
#include "game/Runtime/Sdk/DemoSdk.h"

#include <cstdlib>

#include "game/Runtime/Sdk/ZandroSdk.h"

namespace Zandro {

namespace {
std::string Setting(const char* name, const char* fallback) {
    // An unset variable gives the fallback, while one set to an empty string gives that empty
    // string.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string(fallback);
}
}  // namespace

std::string DemoSdk::DemoAccountId() {
    return Setting("KORVANE_DEMO_ACCOUNT_ID", "67501594r6");
}
std::string DemoSdk::DemoToken() {
    return Setting("KORVANE_DEMO_TOKEN", "qmwtrdpx");
}

void DemoSdk::Log(const std::string& content) {
    ZandroSdk::Log("[DEMO_SDK] " + content);
}

void DemoSdk::InitSdk(Action success, Action) {
    Log("InitSdk 直接成功");
    if (success) success();
}

void DemoSdk::Login(Action success, Action) {
    Log("Login 直接成功");
    if (success) success();
}

void DemoSdk::LoginGoogle(Callback<const std::string&, const std::string&> success, Action) {
    Log("Login 直接成功");
    if (success) success(DemoAccountId(), DemoToken());
}

}  // namespace Zandro
