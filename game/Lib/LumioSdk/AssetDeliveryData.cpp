/*
 * Reads asset delivery reports, written as comma-separated key=value pairs in optional braces,
 * into records with cleaned pack names. Parse fills one record, whose packName may list several
 * packs joined by ';', and ParseEach builds on it to hand out one record per pack.
 */
#include <string>
#include <vector>

#include "engine/core/Strings.h"
#include "game/Runtime/Sdk/Interface/SdkTypes.h"

namespace Zandro {

using engine::Split;
using engine::Trim;

std::string AssetDeliveryData::ToGamePackName(const std::string& internalPackName) {
    if (internalPackName.empty()) return internalPackName;
    // A repeated prefix is removed too: " pad_pad_level1" gives "level1", and "pad_" alone gives
    // an empty name.
    std::string s = Trim(internalPackName);
    while (s.rfind("pad_", 0) == 0) s.erase(0, 4);
    return s;
}

std::string AssetDeliveryData::NormalizePackNameValue(const std::string& value) {
    if (value.empty()) return value;
    if (value.find(';') == std::string::npos) return ToGamePackName(value);
    std::string out;
    // Blank entries are dropped and each name is cleaned on its own: "pad_a; ;pad_b" gives "a;b".
    for (const std::string& piece : Split(value, ';')) {
        const std::string name = ToGamePackName(Trim(piece));
        if (name.empty()) continue;
        if (!out.empty()) out += ';';
        out += name;
    }
    return out;
}

AssetDeliveryData AssetDeliveryData::Parse(const std::string& data) {
    AssetDeliveryData r;
    r.rawData = data;
    if (data.empty()) return r;
    std::string s = Trim(data);
    if (!s.empty() && s.front() == '{') s.erase(0, 1);
    if (!s.empty() && s.back() == '}') s.pop_back();
    for (const std::string& raw : Split(s, ',')) {
        const std::string piece = Trim(raw);
        const size_t eq = piece.find('=');
        // A piece without a key is skipped. Only the first '=' divides, so the value may contain
        // more of them.
        if (eq == std::string::npos || eq == 0) continue;
        const std::string key = Trim(piece.substr(0, eq)), value = Trim(piece.substr(eq + 1));
        if (key == "packName")
            r.packName = NormalizePackNameValue(value);
        else if (key == "totalBytesToDownload")
            r.totalBytesToDownload = value;
        else if (key == "bytesDownloaded")
            r.bytesDownloaded = value;
        else if (key == "transferProgressPercentage")
            r.transferProgressPercentage = value;
    }
    return r;
}

void AssetDeliveryData::ParseEach(const std::string& data,
                                  const std::function<void(const AssetDeliveryData&)>& callback) {
    if (!callback) return;
    const AssetDeliveryData parsed = Parse(data);
    // A report without a pack name is still passed on, once.
    if (parsed.packName.empty() || parsed.packName.find(';') == std::string::npos) {
        callback(parsed);
        return;
    }
    for (const std::string& piece : Split(parsed.packName, ';')) {
        const std::string name = Trim(piece);
        if (name.empty()) continue;
        // Each copy keeps the figures of the whole report: for "a;b" with bytesDownloaded 100,
        // both records say 100.
        AssetDeliveryData one = parsed;
        one.packName = name;
        callback(one);
    }
}

}  // namespace Zandro
