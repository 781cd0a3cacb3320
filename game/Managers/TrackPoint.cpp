/*
 * Fetches a remote configuration, reports it as user properties and hands its parts to the
 * ad-block and level managers. GetFireBase sends a request, the reply comes back through a
 * numbered slot to OnRemoteConfig, and an empty or unreadable one goes to FailedTry, which retries
 * after a delay or gives up. Two fields steer this: isRequesting allows one request at a time, and
 * firebaseNum at 2 means settled, by success or by giving up, after which no request is sent.
 */
#include "game/Managers/TrackPoint.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/NumberedSlots.h"
#include "engine/core/Strings.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Runtime/Sdk/ZandroSdk.h"

using Korvane::Managers::LevelManager;
using Q_GameFramework::GameDebug;
using Zandro::KVItems;
using Zandro::ZandroSdk;

namespace {

using engine::Trim;

bool AllDigits(const std::string& s, size_t from) {
    // An empty tail is no number, so "H" or "H_" alone does not match.
    if (from >= s.size()) return false;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "^<letter>_?(\d+)$" for one of `letters`, case-insensitive; the digits, or "" when no match.
std::string MatchPrefixed(const std::string& s, const char* letters) {
    if (s.empty()) return "";
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    // strchr also finds the terminating zero of `letters`, so a zero character needs its own test.
    if (!std::strchr(letters, c) || c == '\0') return "";
    // "h_12" starts at 2 and gives "12"; "N7" starts at 1 and gives "7".
    const size_t start = s.size() > 1 && s[1] == '_' ? 2 : 1;
    return AllDigits(s, start) ? s.substr(start) : "";
}

}  // namespace

void TrackPoint::ResetForTesting() {
    MonoSingleton::ResetForTesting();
    firebaseData = std::make_shared<NewFireBase>();
}

// Turns short level codes into level names: " h_3 " becomes "Level_Horizontal_3", "c5" becomes
// "Level5", "12" becomes "Level12", and other text is kept, trimmed. Names are appended in source
// order, duplicates included, and `output` is not cleared first.
void TrackPoint::ParseLevelOrderV2(const std::vector<std::string>& source, std::vector<std::string>& output) {
    for (const auto& entry : source) {
        if (entry.empty()) continue;
        const std::string s = Trim(entry);
        if (std::string d = MatchPrefixed(s, "H"); !d.empty())
            output.push_back("Level_Horizontal_" + d);
        else if (std::string n = MatchPrefixed(s, "NCR"); !n.empty())
            output.push_back("Level" + n);
        else if (AllDigits(s, 0))
            output.push_back("Level" + s);
        else
            output.push_back(s);
    }
}

namespace {
// The trackers waiting for a remote-configuration reply, by request number (the request's
// callback holds only the number; never destroyed, as its handles outlive scenes).
engine::NumberedSlots<engine::Ref<TrackPoint>>& WaitingTrackers() {
    static auto* waiting = new engine::NumberedSlots<engine::Ref<TrackPoint>>();
    return *waiting;
}

void DeliverRemoteConfig(uint32_t serial, const std::string& text) {
    TrackPoint* tp = nullptr;
    // Taking the entry frees its slot, so a number is answered once. The reply is dropped when the
    // slot is empty or its tracker is gone.
    if (auto asker = WaitingTrackers().Take(serial)) tp = asker->Get();
    if (tp) tp->OnRemoteConfig(text);
}
}  // namespace

void TrackPoint::GetFireBase() {
    if (firebaseNum == 2 || isRequesting) return;
    // Set before the request goes out, because OnRemoteConfig clears it; the other way round, a
    // reply delivered during the call would leave it stuck at true.
    isRequesting = true;
    const uint32_t serial = WaitingTrackers().Put(engine::Ref<TrackPoint>(this));
    ZandroSdk::Instance()->RequestRemoteConfig(
        [serial](const std::string& text) { DeliverRemoteConfig(serial, text); }, 8.f);
}

// Ten is four fixed values, one of the two sort keys, the whole start_pingbi text and its four
// pieces.
Zandro::KVItems TrackPoint::RoomForConfigReport() {
    KVItems room;
    room.Reserve(10, 32);  // its ten keys at most
    return room;
}

void TrackPoint::OnRemoteConfig(const std::string& text) {
    // Cleared on every reply, since the retry's GetFireBase would otherwise turn back at its
    // guard.
    isRequesting = false;
    if (text.empty()) {
        FailedTry();
        return;
    }
    std::shared_ptr<NewFireBase> data;
    try {
        data = Zandro::ZJson::FromJson<std::shared_ptr<NewFireBase>>(text);
    } catch (const std::exception& e) {
        // An unreadable reply is a failed try; nothing of it is applied.
        engine::Log::Warning(std::string("[TrackPoint] 云控JSON解析异常: ") + e.what());
        FailedTry();
        return;
    }
    firebaseData = data;
    // Text that parses to a null object counts as a failed try too.
    if (!data) {
        FailedTry();
        return;
    }
    GameDebug::Log("[TrackPoint] 获取云控成功");

    KVItems& props = configReport;
    // The report object is reused, so keys of an earlier reply have to go first.
    props.Clear();
    props.Add("load_remote_config", int32_t{1});
    props.Add("inter_delay", int32_t{data->inter_delay});
    props.Add("special_control", int32_t{data->special_control});
    props.AddText("review_control", data->review_control);
    // The newer order wins when it has entries. The same flag picks the reported key here and the
    // order applied below, so the two agree.
    const bool hasNew = data->new_game_sort && !data->new_game_sort->level_order_v2.empty();
    if (hasNew)
        props.Add("new_game_sort", Zandro::ZJson::ToJson(*data->new_game_sort));
    else if (data->game_sort && !data->game_sort->level_order.empty())
        props.Add("game_sort", Zandro::ZJson::ToJson(*data->game_sort));
    props.AddText("start_pingbi", data->start_pingbi);
    {
        // The pieces between ';' (a trailing ';' ends in an empty one); the first four are reported.
        std::string_view parts[4];
        // "1;5;1;30" counts four pieces. "1;5;1;" also counts four, the last one empty, while
        // "1;5;1" counts three and reports no single pieces. Pieces after the fourth are counted
        // but not stored.
        size_t count = 0;
        for (std::string_view rest = data->start_pingbi; !rest.empty();) {
            const size_t semi = rest.find(';');
            if (count < 4) parts[count] = rest.substr(0, semi);
            ++count;
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
            if (rest.empty()) ++count;
        }
        if (count >= 4) {
            props.AddText("start_pingbi_level_enable", parts[0]);
            props.AddText("start_pingbi_level_count", parts[1]);
            props.AddText("start_pingbi_time_enable", parts[2]);
            props.AddText("start_pingbi_time_minutes", parts[3]);
        }
    }
    ZandroSdk::Instance()->TrackUserProperty(&props);

    if (AdBlockManager* ab = AdBlockManager::Instance()) ab->ApplyConfig(data->start_pingbi);

    LevelManager* lm = nullptr;
    LevelManager::TryGet(lm);
    if ((data->game_sort || hasNew) && lm) {
        // A failure in here costs only the level order; the settings below are still applied.
        try {
            std::vector<std::string> names;
            if (hasNew) {
                GameDebug::Log("[TrackPoint] 使用云控字段 new_game_sort.level_order_v2 作为关卡顺序");
                ParseLevelOrderV2(data->new_game_sort->level_order_v2, names);
            } else if (!data->game_sort->level_order.empty()) {
                GameDebug::Log("[TrackPoint] 使用云控字段 game_sort.level_order 作为关卡顺序（兼容老版本）");
                // Numbers below 1 are skipped: 3, 0, 7 gives "Level3" and "Level7".
                for (int n : data->game_sort->level_order)
                    if (n >= 1) names.push_back("Level" + std::to_string(n));
            }
            // An empty result leaves the current level order as it is.
            if (!names.empty()) {
                lm->ApplyRemoteLevelOrder(&names, hasNew ? &data->new_game_sort->level_order_v2 : nullptr);
                GameDebug::Log("[TrackPoint] 云控关卡顺序已应用，共 " + std::to_string(names.size()) +
                               " 个关卡");
            }
        } catch (const std::exception& e) {
            GameDebug::LogWarning(std::string("[TrackPoint] 应用 game_sort 失败，使用本地默认顺序: ") +
                                  e.what());
        }
    }
    // Zero or less means no remote value, and the unlock level stays unchanged.
    if (data->special_control > 0 && lm) {
        lm->SetVerticalModeUnlockLevel(data->special_control);
        GameDebug::Log("[TrackPoint] 云控垂直模式解锁关卡已设置: 第" + std::to_string(data->special_control) +
                       "关");
    }
    if (!data->review_control.empty() && lm) {
        lm->SetReviewPanelConfig(data->review_control);
        GameDebug::Log("[TrackPoint] 云控评价页配置已设置: " + data->review_control);
    }
    firebaseNum = 2;
}

// Counting from zero, the first two failures each plan a retry; the third sends the failure report
// and settles the matter, so no more requests follow.
void TrackPoint::FailedTry() {
    ++notGetFirebase;
    if (GameDebug::needDebugLogShow)
        GameDebug::Log("[TrackPoint] 获取云控失败: " + std::to_string(notGetFirebase));
    if (notGetFirebase < 3) {
        firebaseNum = 1;
        StartCoroutine(RetryAfterDelay());
        return;
    }
    if (GameDebug::needDebugLogShow)
        GameDebug::Log("[TrackPoint] 获取云控失败上报: load_remote_config为0" +
                       std::to_string(notGetFirebase));
    ZandroSdk::Instance()->TrackUserProperty(&failedReport);
    firebaseNum = 2;
}

engine::Routine TrackPoint::RetryAfterDelay() {
    co_await engine::WaitForSeconds(3.0);
    // Goes through the usual guard, so nothing is sent if another request is under way or the
    // configuration has been settled during the wait.
    GetFireBase();
}
