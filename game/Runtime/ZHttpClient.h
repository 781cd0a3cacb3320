#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "game/Runtime/Sdk/Interface/SdkTypes.h"

namespace Zandro {

// Asynchronous GET and POST; each request is a timed sequence on this component that polls the
// engine's HTTP module once per frame. Exactly one present callback runs per request, on the main
// thread: `fail` with the HTTP layer's error text on a connection error, a time-out or a status
// of 400 or more; `success` otherwise.
class ZHttpClient : public engine::Component {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    // A new scene object "ZHttpClient" with a client on it.
    static ZHttpClient* CreateInstance();

    // timeOut in seconds; 0 or less sets none.
    void Post(const std::string& url, const std::string& postData,
              Callback<const HttpPostSuccessResult&> success, Callback<const std::string&> fail,
              const Headers* header = nullptr, int32_t timeOut = 60);
    void Get(const std::string& url, Callback<const HttpGetSuccessResult&> success,
             Callback<const std::string&> fail, const Headers* header = nullptr, int32_t timeOut = 60);
};

}  // namespace Zandro
