#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/Runtime/Sdk/Interface/SdkTypes.h"
#include "game/Runtime/ZJson.h"

namespace Zandro {

// Server time and the client's public address from a queue of endpoints tried in order.
// Endpoints are settings: the overseas queue (URLs whose Date header gives the time) and the
// hosts of the three own endpoints. Nothing is configured by default, so no lookup leaves the
// machine unless a deployment names its endpoints (environment or the setters below).
class HttpApi {
public:
    static constexpr const char* MINI_GAME_SERVER_TIME_PATH = "/api/game_content/server_info";
    static constexpr const char* APP_SERVER_TIME_PATH = "/inner/user/server_info";
    static constexpr const char* OLD_SERVER_TIME_PATH = "/info";

    struct ServerInfo {
        std::string clientIp;
        int64_t serverTimeMillis = 0;
        int64_t serverTimeSeconds = 0;
    };
    struct MiniServerInfoResult {
        bool succeed = false;
        int32_t code = 0;
        std::string codeMsg;
        std::shared_ptr<ServerInfo> data;
    };
    struct AppServerInfoResult {
        int32_t code = 0;
        std::string msg, detail;
        std::shared_ptr<ServerInfo> data;
    };

    static void GetNTP(Callback<int64_t> success, Callback<const std::string&> fail);
    static void GetIp(Callback<const std::string&> success, Callback<const std::string&> fail);
    // GetIp whose empty answer becomes "127.0.0.1" (the contract default and the facade fallback).
    static void GetIpWithFallback(Callback<const std::string&> success, Callback<const std::string&> fail);

    // Overseas queue; default from KORVANE_SERVER_TIME_SEA_URLS (comma-separated), else empty.
    static void SetSeaEndpoints(std::vector<std::string> urls);
    // Hosts ("https://host") of the own endpoints; defaults from KORVANE_MINI_GAME_SERVER_HOST,
    // KORVANE_APP_SERVER_HOST and KORVANE_OLD_SERVER_HOST, else none.
    static void SetServerHosts(std::string miniGameHost, std::string appHost, std::string oldHost);
    static void ResetForTesting();

private:
    static void GetServerInfo(Callback<const ServerInfo&> success, Callback<const std::string&> fail);
    static void TryGetServerInfo(bool isSea, Callback<const ServerInfo&> success,
                                 Callback<const std::string&> fail,
                                 std::shared_ptr<std::vector<std::string>> urls, std::string error);
};

}  // namespace Zandro

template <>
struct Zandro::ZJsonFields<Zandro::HttpApi::ServerInfo> {
    static auto Get() {
        using T = Zandro::HttpApi::ServerInfo;
        return std::make_tuple(ZField{"clientIp", &T::clientIp},
                               ZField{"serverTimeMillis", &T::serverTimeMillis},
                               ZField{"serverTimeSeconds", &T::serverTimeSeconds});
    }
};
template <>
struct Zandro::ZJsonFields<Zandro::HttpApi::MiniServerInfoResult> {
    static auto Get() {
        using T = Zandro::HttpApi::MiniServerInfoResult;
        return std::make_tuple(ZField{"succeed", &T::succeed}, ZField{"code", &T::code},
                               ZField{"codeMsg", &T::codeMsg}, ZField{"data", &T::data});
    }
};
template <>
struct Zandro::ZJsonFields<Zandro::HttpApi::AppServerInfoResult> {
    static auto Get() {
        using T = Zandro::HttpApi::AppServerInfoResult;
        return std::make_tuple(ZField{"code", &T::code}, ZField{"msg", &T::msg}, ZField{"detail", &T::detail},
                               ZField{"data", &T::data});
    }
};
