#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Coroutine.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Runtime/Sdk/Interface/KVItems.h"
#include "game/Runtime/ZJson.h"

struct GameSortConfig {
    std::vector<int> level_order;
};
struct NewGameSortConfig {
    std::vector<std::string> level_order_v2;
};
// The remote configuration record (unknown members ignored, missing ones keep defaults).
struct NewFireBase {
    int inter_delay = 0;
    std::shared_ptr<GameSortConfig> game_sort;
    std::shared_ptr<NewGameSortConfig> new_game_sort;
    int special_control = -1;
    std::string review_control;
    std::string start_pingbi;
};

template <>
struct Zandro::ZJsonFields<GameSortConfig> {
    static auto Get() { return std::make_tuple(ZField{"level_order", &GameSortConfig::level_order}); }
};
template <>
struct Zandro::ZJsonFields<NewGameSortConfig> {
    static auto Get() {
        return std::make_tuple(ZField{"level_order_v2", &NewGameSortConfig::level_order_v2});
    }
};
template <>
struct Zandro::ZJsonFields<NewFireBase> {
    static auto Get() {
        return std::make_tuple(ZField{"inter_delay", &NewFireBase::inter_delay},
                               ZField{"game_sort", &NewFireBase::game_sort},
                               ZField{"new_game_sort", &NewFireBase::new_game_sort},
                               ZField{"special_control", &NewFireBase::special_control},
                               ZField{"review_control", &NewFireBase::review_control},
                               ZField{"start_pingbi", &NewFireBase::start_pingbi});
    }
};

// Remote configuration: asked once after login (8 s time-out, up to three tries 3 s apart in game
// time), reported as user properties and applied to the ad suppression, the level order, the
// vertical-mode unlock level and the rating rules.
class TrackPoint : public Korvane::Framework::MonoSingleton<TrackPoint> {
public:
    static inline std::shared_ptr<NewFireBase> firebaseData = std::make_shared<NewFireBase>();

    int firebaseNum = 0;     // 0 not asked, 1 waiting to retry, 2 finished
    int notGetFirebase = 0;  // failed tries
    bool isRequesting = false;

    void GetFireBase();
    // Level names of the newer order form, appended to `output`.
    static void ParseLevelOrderV2(const std::vector<std::string>& source, std::vector<std::string>& output);
    // The reply handler (the facade's completion).
    void OnRemoteConfig(const std::string& text);

    static void ResetForTesting();

private:
    // The report of the last failed try, made with the tracker; the reply's report is refilled
    // into room made with the tracker.
    Zandro::KVItems failedReport{{"load_remote_config", int32_t{0}}};
    Zandro::KVItems configReport = RoomForConfigReport();
    static Zandro::KVItems RoomForConfigReport();

    void FailedTry();
    engine::Routine RetryAfterDelay();
};
