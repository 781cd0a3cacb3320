#pragma once

#include <functional>
#include <string>
#include <tuple>

#include "engine/core/JsonTape.h"
#include "game/Lib/LumioSdk/LumioSdkEventNames.h"
#include "game/Lib/LumioSdk/LumioSdkPayloads.h"

namespace Zandro {

// Reads one native event envelope {"event", "payload"} and calls the one slot bound to the
// event's name with the payload as its record. Unreadable text is logged and dropped; a payload
// that does not fit its record reaches the slot as an empty record. Main thread.
// Envelopes and payload records are read from kept tapes into kept texts and records (no heap
// allocation once warm); forms the tape read leaves open go through the JSON document as before.
class LumioSdkEventRouter {
public:
    template <typename T>
    using Slot = std::function<void(const T&)>;

    Slot<LumioSdkAdPayload> OnAdShown, OnAdClicked, OnAdRewarded, OnAdClosed, OnAdFailed, OnAdLimit;
    Slot<std::string> OnRemoteFetch;
    Slot<LumioSdkErrorInfo> OnRemoteFail;
    Slot<LumioSdkPgsPlayerPayload> OnPgsPlayer, OnPgsSignedIn;
    Slot<LumioSdkErrorInfo> OnPgsSignInFailed;
    Slot<std::string> OnPgsSuccess;
    Slot<LumioSdkErrorInfo> OnPgsFail;
    Slot<LumioSdkPadProgressPayload> OnPadProgress;
    Slot<LumioSdkPadCompletePayload> OnPadComplete;
    Slot<LumioSdkPadFailPayload> OnPadFail;
    Slot<LumioSdkPadNamePayload> OnPadCancelled;
    Slot<ValueMap> OnAttributionInfo;
    Slot<LumioSdkErrorInfo> OnAttributionFail;
    Slot<LumioSdkInOutPayload> OnInOutResult;
    Slot<LumioSdkErrorInfo> OnInstallFail;
    Slot<LumioSdkGaidPayload> OnInstallGaid;

    LumioSdkEventRouter();

    void HandleNativeEvent(const std::string& json);
    // The same through the JSON document alone (what the kept path must agree with).
    void HandleWithDocument(const std::string& json);

    // The payload as JSON text: "{}" when missing, null or an empty string; a string's content;
    // any other value written back as JSON.
    static std::string ExtractPayloadJson(const ValueMap& envelope);
    // Never fails: empty, null or unreadable text gives an empty record (the last one logged).
    template <typename T>
    static T ParsePayload(const std::string& json);
    static LumioSdkErrorInfo ParseError(const std::string& json);
    static LumioSdkErrorInfo MapError(const ValueMap& map);
    static ValueMap ParseAttributionInfo(const std::string& json);
    // Text form of a JSON value: a string's content, "" for null, True/False, else JSON.
    static std::string TextOf(const ValueMap& v);
    // Reads JSON text; throws ZJsonError for invalid text and for nesting deeper than
    // MaxDepth (deep nesting would exhaust the stack in the JSON library's recursive steps).
    template <typename T>
    static T Read(const std::string& json);
    static constexpr int MaxDepth = 256;
    static void CheckDepth(const std::string& json);

private:
    static void Log(const std::string& text);
    enum class Envelope { Read, Ignored, Document };
    // The envelope from the kept tape into _name and _payloadText; Document when only the JSON
    // document can say what it holds (unreadable text among others).
    Envelope ReadEnvelope(const std::string& json);
    void Dispatch(const std::string& name, const std::string& payload, bool kept);
    template <typename T>
    void Route(const Slot<T>& slot, const std::string& payload, bool kept);

    engine::JsonTape _envelope, _payload;
    std::string _name, _payloadText;
    // The records the kept path reads payloads into, one per kind.
    std::tuple<LumioSdkAdPayload, LumioSdkPgsPlayerPayload, LumioSdkPadProgressPayload,
               LumioSdkPadCompletePayload, LumioSdkPadFailPayload, LumioSdkPadNamePayload,
               LumioSdkInOutPayload, LumioSdkGaidPayload>
        _records;
};

template <typename T>
T LumioSdkEventRouter::Read(const std::string& json) {
    CheckDepth(json);
    return ZJson::FromJson<T>(json);
}

template <typename T>
T LumioSdkEventRouter::ParsePayload(const std::string& json) {
    if (json.empty()) return T{};
    try {
        return Read<T>(json);
    } catch (const std::exception& e) {
        Log(std::string("ParsePayload<") + T::TypeName + "> failed: " + e.what());
        return T{};
    }
}

}  // namespace Zandro
