// Asset packs: requests, "pad.*" events and the copy into the persistent "pad_assets" folder.
#include <chrono>
#include <filesystem>
#include <future>

#include "engine/core/Strings.h"
#include "engine/platform/Md5.h"
#include "game/Lib/LumioSdk/LumioSdk.h"
#include "game/Lib/LumioSdk/LumioSdkJava.h"
#include "game/Lib/LumioSdk/PlayAssetDeliveryPaths.h"

namespace fs = std::filesystem;

namespace Zandro {

using engine::Split;
using engine::Trim;

namespace {
// Puts path text into one separator form, so that the prefix comparison in the folder copy also
// holds for paths written with backslashes.
std::string Slashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}
// Folds ASCII letters by hand, so the result does not depend on the locale. The length test comes
// first because the four characters are then read by index.
bool StartsWithPadIgnoringCase(const std::string& s) {
    if (s.size() < 4) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(s[0]) == 'p' && lower(s[1]) == 'a' && lower(s[2]) == 'd' && s[3] == '_';
}
}  // namespace

// Drops blanks, lowers ASCII letters, removes each leading "pad_" and then adds one, so applying
// it again changes nothing. For example "Pad_PAD_ Music" becomes "pad_pad_music" and ends as
// "pad_music". An empty name stays empty.
std::string LumioSdk::ChangePackName(const std::string& packName) {
    if (packName.empty()) return "";
    std::string s;
    for (char c : packName)
        if (c != ' ') s += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    while (s.rfind("pad_", 0) == 0) s.erase(0, 4);
    return "pad_" + s;
}

// Converts each piece on its own and keeps the order: "Music;pad_Maps" gives "pad_music;pad_maps".
// An empty piece stays empty, which the request loop relies on to skip it.
std::string LumioSdk::ChangePackNames(const std::string& packName) {
    if (packName.empty()) return "";
    std::string out;
    bool first = true;
    for (const std::string& piece : Split(packName, ';')) {
        if (!first) out += ';';
        first = false;
        out += ChangePackName(piece);
    }
    return out;
}

// Goes back from the native name to the one listeners see, but cannot restore letter case or
// blanks: a pack requested as "Music" is reported as "music".
std::string LumioSdk::ToGamePackName(const std::string& internalPackName) {
    if (internalPackName.empty()) return internalPackName;
    std::string s = Trim(internalPackName);
    while (StartsWithPadIgnoringCase(s)) s.erase(0, 4);
    return s;
}

void LumioSdk::RequestAssetDelivery(const std::string& packName,
                                    Callback<const std::string&, const AssetDeliveryData*> action) {
    Log("RequestAssetDelivery packName=" + packName);
    const std::string javaNames = ChangePackNames(packName);
    // There is one listener for all packs, so a new request also takes over the events of packs
    // still loading. It is set before the first fetch so that an event raised early already finds
    // it.
    _requestAssetDeliveryResult = std::move(action);
    for (const std::string& piece : Split(javaNames, ';')) {
        const std::string name = Trim(piece);
        if (!name.empty()) LumioSdkJava::FetchAssetPack(name);
    }
}

std::string LumioSdk::GetAssetPath(const std::string& packName) {
    const std::string path = LumioSdkJava::GetAssetPackPath(ChangePackName(packName));
    Log("[PAD][GetAssetPath] packName=" + packName + ", return=" + path);
    return path;
}

void LumioSdk::CancelPack(const std::string& packName) {
    Log("CancelPack packName=" + packName);
    LumioSdkJava::CancelAssetPack(ChangePackName(packName));
}

void LumioSdk::CallAssetListener(const std::string& code, const AssetDeliveryData& data) {
    // The data is passed by pointer to an object the caller owns, so a listener must copy what it
    // needs after the call. The listener stays set, since one pack can report many times.
    if (_requestAssetDeliveryResult) _requestAssetDeliveryResult(code, &data);
}

void LumioSdk::OnPadProgressEvent(const LumioSdkPadProgressPayload& p) {
    AssetDeliveryData d;
    d.packName = ToGamePackName(p.assetPackName);
    d.bytesDownloaded = std::to_string(p.bytesDownloaded);
    d.totalBytesToDownload = std::to_string(p.totalBytes);
    CallAssetListener(AssetDeliveryStatusCode::DOWNLOADING, d);
}

void LumioSdk::OnPadFailEvent(const LumioSdkPadFailPayload& p) {
    std::string reason;
    // Without an error object the reason stays empty; with one, code 5 and message "full" give
    // "code=5 message=full".
    if (p.error) reason = "code=" + std::to_string(p.error->code) + " message=" + p.error->message;
    AssetDeliveryData d;
    d.packName = ToGamePackName(p.assetPackName);
    d.rawData = reason;
    CallAssetListener(AssetDeliveryStatusCode::FAILED, d);
}

void LumioSdk::OnPadCancelledEvent(const LumioSdkPadNamePayload& p) {
    AssetDeliveryData d;
    d.packName = ToGamePackName(p.assetPackName);
    CallAssetListener(AssetDeliveryStatusCode::CANCELED, d);
}

void LumioSdk::OnPadCompleteEvent(const LumioSdkPadCompletePayload& p) {
    if (p.assetPackName.empty()) return;
    AssetDeliveryData parsed;
    parsed.packName = ToGamePackName(p.assetPackName);
    Log("[PAD][HandlePadComplete] packName=" + parsed.packName);
    std::string from = p.localPath;
    // The event may come without a path. The lookup then needs the native form of the name, not
    // the stripped one in parsed.packName.
    if (from.empty()) from = LumioSdkJava::GetAssetPackPath(ChangePackName(p.assetPackName));
    const std::string& to = PlayAssetDeliveryPaths::RuntimePathRoot();
    Log("[PAD][HandlePadComplete] copy from=" + from + ", to=" + to);
    // The bridge hosts the routine that waits for a worker thread. Without it the copy runs right
    // here and blocks the calling thread until it is done.
    if (LumioSdkBridge* b = _bridge.Get()) {
        b->StartCoroutine(CopyPadAssetsThenInvoke(AssetDeliveryStatusCode::COMPLETED, parsed, from, to));
        return;
    }
    Log("[PAD][HandlePadComplete] _bridge is null, fallback sync copy");
    try {
        CopyFolderIfNoExistsOrMD5NoMatch(from, to);
    } catch (const std::exception& e) {
        // A failed copy is reported as a failure, never as completed.
        Log(std::string("[PAD][HandlePadComplete] copy failed: ") + e.what());
        parsed.rawData = e.what();
        CallAssetListener(AssetDeliveryStatusCode::FAILED, parsed);
        return;
    }
    CallAssetListener(AssetDeliveryStatusCode::COMPLETED, parsed);
}

// The arguments are taken by value because the routine goes on after the caller's locals are gone.
engine::Routine LumioSdk::CopyPadAssetsThenInvoke(std::string code, AssetDeliveryData parsed,
                                                  std::string from, std::string to) {
    // Holding the shared record keeps it readable after the adapter is destroyed. From the first
    // wait on, the adapter may be reached through this record only, not through this.
    const std::shared_ptr<Liveness> life = _life;
    // The worker gets its own copies of the paths and calls a static function, so it does not
    // touch the adapter. The future of std::async waits in its destructor, so dropping the routine
    // early still blocks until the copy ends.
    std::future<void> task =
        std::async(std::launch::async, [from, to] { CopyFolderIfNoExistsOrMD5NoMatch(from, to); });
    while (task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await engine::NextFrame();
    std::string failure;
    try {
        // Rethrows here what the copy threw on the worker, which turns an I/O error into a FAILED
        // report.
        task.get();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Read after the last wait, so it is current. Null means the adapter has gone, and the result
    // is then only logged.
    LumioSdk* self = life->sdk;
    if (!failure.empty()) {
        Log("[PAD][CopyPadAssetsThenInvoke] copy failed: " + failure);
        parsed.rawData = failure;
        code = AssetDeliveryStatusCode::FAILED;
    }
    if (self) self->CallAssetListener(code, parsed);
}

// Goes from cheap to costly: existence, length, then the hashes of both files. A missing second
// file is a plain mismatch, but once it exists, a file that cannot be read throws.
bool LumioSdk::PadFileIsMatch(const std::string& filePath1, const std::string& filePath2) {
    std::error_code ec;
    if (!fs::exists(filePath2, ec)) return false;
    if (fs::file_size(filePath1) != fs::file_size(filePath2)) return false;
    const auto a = engine::Md5FileHex(filePath1);
    const auto b = engine::Md5FileHex(filePath2);
    if (!a) throw std::runtime_error("cannot read " + filePath1);
    if (!b) throw std::runtime_error("cannot read " + filePath2);
    return *a == *b;
}

void LumioSdk::CopyFolderIfNoExistsOrMD5NoMatch(const std::string& from, const std::string& to) {
    // Held for the whole walk, so two packs that finish together do not write the same target at
    // once.
    std::lock_guard<std::mutex> lock(PadCopyLock);
    Log("[PAD][CopyFolderIfNoExistsOrMD5NoMatch]" + from + " " + to);
    std::error_code ec;
    if (from.empty() || !fs::is_directory(from, ec)) return;
    // Only what lies inside "<from>/assets/" is copied; everything else stays where it is.
    const std::string prefix = Slashes(from) + "/assets";
    // An error ends the walk with an exception. Files already copied stay, and the next run skips
    // those that match.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        if (!entry.is_regular_file()) continue;
        const std::string file = Slashes(entry.path().string());
        // The slash belongs to the comparison: with from "/p", "/p/assets/a.bin" passes while
        // "/p/assets2/a.bin" does not.
        if (file.size() <= prefix.size() + 1 || file.compare(0, prefix.size() + 1, prefix + "/") != 0)
            continue;
        // The cut leaves the slash in place: "/p/assets/ui/a.bin" loses "/p/assets", and with the
        // target "/d" it becomes "/d/ui/a.bin".
        const std::string dest = to + file.substr(prefix.size());
        if (PadFileIsMatch(file, dest)) {
            Log("[PAD][文件一致，跳过复制]from：" + file + " to:" + dest);
            continue;
        }
        // copy_file does not create missing folders, so they have to exist first.
        fs::create_directories(fs::path(dest).parent_path());
        Log("[PAD][复制文件]从 " + file + " 到 " + dest);
        // A target that differs is still there at this point, and without the overwrite option
        // copy_file would fail on it.
        fs::copy_file(file, dest, fs::copy_options::overwrite_existing);
    }
}

}  // namespace Zandro
