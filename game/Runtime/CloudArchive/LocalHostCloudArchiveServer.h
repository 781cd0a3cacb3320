#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Component.h"
#include "game/Runtime/Sdk/Interface/SdkTypes.h"

namespace Zandro {

// One cloud archive held on the device: entry key -> {Key, Version, Content}, in the order keys
// were first stored or read. Stored form: {"best":{"Key":"best","Version":7,"Content":"42"}}.
class LocalHostCloudArchive {
public:
    struct DataItem {
        std::string Key;
        int64_t Version = 0;
        std::string Content;
    };

    nlohmann::ordered_map<std::string, DataItem> Data;

    std::string ToJson() const;
    // Replaces Data with the map read from `content`. Empty or white-space text and text that
    // reads as nothing ("null") give an empty map; so does an unreadable text, for which it
    // returns false.
    bool FromJson(const std::string& content);
    // Only the editor loads an archive from disk; at run time this throws std::logic_error.
    static LocalHostCloudArchive& Global();
    void SaveInEditor() {}
};

// Stand-in for the cloud archive on channels without cloud save: the whole archive in one entry
// of the preference store, every write saved at once. An unreadable stored archive is kept under
// a backup key (one warning) before the server starts empty.
class LocalHostCloudArchiveServer : public engine::Component {
public:
    static constexpr const char* KEY_LOCAL_HOST_CLOUD_ARCHIVE_SERVER_PLAYER_PREFS_KEY =
        "ZANDRO_SDK_KEY_LOCAL_HOST_CLOUD_ARCHIVE_SERVER_PLAYER_PREFS_KEY";
    static constexpr const char* UNREADABLE_BACKUP_KEY =
        "ZANDRO_SDK_KEY_LOCAL_HOST_CLOUD_ARCHIVE_SERVER_PLAYER_PREFS_KEY_UNREADABLE_BACKUP";
    static constexpr const char* kObjectName = "本地云存档模拟";

    // The server on its own scene object "本地云存档模拟", created on first use.
    static LocalHostCloudArchiveServer* Instance();

    // Reads the stored archive; `autoSyncTime` 0 or less becomes 5.
    void StartServer(int autoSyncTime);
    void SetData(const std::string& key, int64_t version, const std::string& content);
    // A key never stored answers {key, 0, ""}; `fail` is never called.
    void GetData(const std::string& key, Callback<const CloudArchiveGetDateResult&> success,
                 Callback<const std::string&> fail);
    void GetKeys(Callback<const CloudArchiveGetKeysResult&> success, Callback<const std::string&> fail);
    void UploadSync();
    static void CopyData(const LocalHostCloudArchive* from, LocalHostCloudArchive* to);

    std::shared_ptr<LocalHostCloudArchive> Cloud;
    float AutoSyncTime = 30.f;

private:
    // Operations before StartServer read the store first, so nothing stored is overwritten.
    LocalHostCloudArchive& Live();
    void Save();

    static inline engine::Ref<LocalHostCloudArchiveServer> _instance;
};

}  // namespace Zandro
