#pragma once

#include <string>

#include "game/Runtime/Sdk/Interface/BaseSdk.h"

namespace Zandro {

// The fallback adapter: start-up and sign-in succeed at once; everything else is the contract's
// default. The demo account comes from settings (KORVANE_DEMO_ACCOUNT_ID, KORVANE_DEMO_TOKEN).
class DemoSdk : public BaseSdk {
public:
    void InitSdk(Action success, Action fail = {}) override;
    void Login(Action success = {}, Action fail = {}) override;
    void LoginGoogle(Callback<const std::string&, const std::string&> success = {},
                     Action fail = {}) override;

    static std::string DemoAccountId();
    static std::string DemoToken();

protected:
    void OnCreate() override {}

private:
    static void Log(const std::string& content);
};

}  // namespace Zandro
