/*
 * Drives the home screen and the way from it into play. A normal or a vertical start disables the
 * main buttons, fades out the start batch and, when the fade reports back, hands control to the
 * player through HandOverControl. Both kinds of start share the startRequest counter, so only the
 * newest request takes effect, and ResetHomePanel raises it to drop a start still under way.
 * canControlPlayer marks that play has begun and blocks further starts until a reset clears it.
 * Manager events keep the level name, best height, lock state and check-in dot current in between.
 */
#include "game/Panels/HomePanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Framework/UIPanelManager.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/CheckInManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/TutorialManager.h"
#include "game/Managers/VerticalLevelManager.h"
#include "game/Managers/VerticalModeController.h"
#include "game/Panels/CheckInPanel.h"
#include "game/Panels/ReviewPanel.h"
#include "game/Panels/SettingPanel.h"
#include "game/Panels/SkinPanel.h"
#include "game/Panels/UIShowManager.h"
#include "game/Panels/VerticalUnlockPanel.h"

using Korvane::Framework::FindInstance;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::TutorialManager;
using Korvane::Managers::VerticalLevelManager;
using Korvane::Managers::VerticalModeController;
using Q_GameFramework::GameDebug;
using Items = Zandro::KVItems::GameItems;

namespace {
constexpr float kBatchDuration = -0.8f;  // the show/hide service's default

void SetGateAllow(bool allow) {
    // Without an aggregator in the scene the call does nothing.
    if (PlayerControlAggregator* gate = FindInstance<PlayerControlAggregator>()) gate->SetAllowFromUI(allow);
}

bool AdsSuppressed() {
    // Until the manager is initialised, ads count as not suppressed, so the unlock-by-video button
    // stays available.
    if (!AdBlockManager::IsInitialized()) return false;
    AdBlockManager* ab = AdBlockManager::Instance();
    return ab && ab->IsAdBlocked();
}
}  // namespace

// ---------------------------------------------------------------- life cycle

void HomePanel::Awake() {
    MonoSingleton::Awake();
    // Turns references to different component types into object references; an unset one becomes
    // an empty handle, which StartBatch later skips.
    auto go = [](auto& ref) -> engine::Ref<engine::GameObject> {
        if (auto* c = ref.Get()) return engine::Ref<engine::GameObject>(c->gameObject());
        return {};
    };
    // One list serves both showing and hiding. The level name is not in it: ShowAllHomeUIElements
    // shows it separately, and in vertical mode the same text displays the current height.
    uiElementsToHide = {go(settingsButton), go(startGameButton),    go(skinButton),
                        go(checkInButton),  go(verticalModeButton), gameStartPanel};
}

void HomePanel::Start() {
    // The first state is set up before any button or event is bound, so no handler can run against
    // a half-prepared screen.
    InitializeHomePanel();
    BindButton(startGameButton.Get(), &HomePanel::OnStartGameButtonClicked, true);
    BindButton(verticalModeButton.Get(), &HomePanel::OnVerticalModeButtonClicked, true);
    BindButton(verticalModeUnlockButton.Get(), &HomePanel::OnVerticalModeUnlockButtonClicked, true);
    BindButton(skinButton.Get(), &HomePanel::OnSkinButtonClicked, true);
    BindButton(checkInButton.Get(), &HomePanel::OnCheckInButtonClicked, true);
    BindButton(settingsButton.Get(), &HomePanel::OnSettingsButtonClicked, true);
    // These events are static. Remove before Add leaves exactly one subscription, whatever was
    // there before.
    Korvane::Managers::CheckInManager::OnCheckInStatusChanged.Remove(this,
                                                                     &HomePanel::OnCheckInStatusChanged);
    Korvane::Managers::CheckInManager::OnCheckInStatusChanged.Add(this, &HomePanel::OnCheckInStatusChanged);
    LevelManager::OnLevelChanged.Remove(this, &HomePanel::OnLevelChanged);
    LevelManager::OnLevelChanged.Add(this, &HomePanel::OnLevelChanged);
    VerticalLevelManager::OnVerticalHeightChanged.Remove(this, &HomePanel::OnVerticalHeightChanged);
    VerticalLevelManager::OnVerticalHeightChanged.Add(this, &HomePanel::OnVerticalHeightChanged);
    VerticalLevelManager::OnBestHeightRecordUpdated.Remove(this, &HomePanel::OnBestHeightRecordUpdated);
    VerticalLevelManager::OnBestHeightRecordUpdated.Add(this, &HomePanel::OnBestHeightRecordUpdated);
    AdBlockManager::OnAdBlockStateChanged.Remove(this, &HomePanel::OnAdBlockStateChanged);
    AdBlockManager::OnAdBlockStateChanged.Add(this, &HomePanel::OnAdBlockStateChanged);
    // The dot is set once by hand, since a status event raised before the subscription above would
    // have been missed.
    UpdateCheckInRedDot();
}

void HomePanel::OnDestroy() {
    MonoSingleton::OnDestroy();
    // Static events outlive this panel, so each subscription made in Start is taken back here; one
    // left behind would call into a destroyed object.
    LevelManager::OnLevelChanged.Remove(this, &HomePanel::OnLevelChanged);
    VerticalLevelManager::OnVerticalHeightChanged.Remove(this, &HomePanel::OnVerticalHeightChanged);
    VerticalLevelManager::OnBestHeightRecordUpdated.Remove(this, &HomePanel::OnBestHeightRecordUpdated);
    BindButton(startGameButton.Get(), &HomePanel::OnStartGameButtonClicked, false);
    BindButton(verticalModeButton.Get(), &HomePanel::OnVerticalModeButtonClicked, false);
    BindButton(verticalModeUnlockButton.Get(), &HomePanel::OnVerticalModeUnlockButtonClicked, false);
    BindButton(skinButton.Get(), &HomePanel::OnSkinButtonClicked, false);
    BindButton(checkInButton.Get(), &HomePanel::OnCheckInButtonClicked, false);
    BindButton(settingsButton.Get(), &HomePanel::OnSettingsButtonClicked, false);
    Korvane::Managers::CheckInManager::OnCheckInStatusChanged.Remove(this,
                                                                     &HomePanel::OnCheckInStatusChanged);
    StopRedDotBreathAnimation();
    AdBlockManager::OnAdBlockStateChanged.Remove(this, &HomePanel::OnAdBlockStateChanged);
}

void HomePanel::BindButton(engine::Button* button, void (HomePanel::*handler)(), bool bind) {
    if (!button) return;
    // Removing comes first in both cases: with `bind` false that is the whole job, with true it
    // prevents a doubled handler.
    button->onClick.Remove(this, handler);
    if (bind) button->onClick.Add(this, handler);
}

// The handles are resolved at each call, so objects that are unset or have since been destroyed
// drop out of the batch.
std::vector<engine::GameObject*> HomePanel::StartBatch() const {
    std::vector<engine::GameObject*> out;
    for (const auto& r : uiElementsToHide)
        if (engine::GameObject* g = r.Get()) out.push_back(g);
    return out;
}

void HomePanel::InitializeHomePanel() {
    // The field changes before the event, so a listener that reads it back already sees false.
    canControlPlayer = false;
    OnPlayerControlStateChanged.Invoke(false);
    SetGateAllow(false);
    ShowAllHomeUIElements();
    UpdateVerticalModeLockState();
    UpdateVerticalModeBestHeightDisplay();
    UpdateVerticalModeUnlockLevelDisplay();
}

void HomePanel::ShowAllHomeUIElements() {
    // Undoes the disabling done by a start; without it the buttons would return to the screen
    // dead.
    SetHomeButtonsInteractable(true);
    MySDKManager::Track("ue",
                        Items{{"ue_action", std::string("show")}, {"ue_scene", std::string("mainPanel")}});
    if (UIShowManager* show = UIShowManager::Instance()) {
        // Showing is immediate, while the way out is a batch fade.
        for (engine::GameObject* g : StartBatch()) show->ShowUIImmediate(g);
        if (engine::Text* t = levelNameText.Get()) show->ShowUIImmediate(t->gameObject());
    }
}

void HomePanel::SetHomeButtonsInteractable(bool interactable) {
    for (auto* b : {startGameButton.Get(), settingsButton.Get(), skinButton.Get(), checkInButton.Get(),
                    verticalModeButton.Get()})
        if (b) b->SetInteractable(interactable);
}

// ---------------------------------------------------------------- normal start

void HomePanel::TriggerStartGame() {
    BeginStart(true);
}

// Same start as the button's, but with counting off: no play count, no time tracking and no level
// start event.
void HomePanel::TriggerStartGameAfterRestart() {
    BeginStart(false);
}

void HomePanel::OnStartGameButtonClicked() {
    BeginStart(true);
}

void HomePanel::BeginStart(bool countPlay) {
    // Once the player has control, play is running and a further start request is ignored.
    if (canControlPlayer) return;
    // The buttons stay visible while they fade, so they are disabled at once to keep a second
    // click from starting anything.
    SetHomeButtonsInteractable(false);
    MySDKManager::Track(
        "ue", Items{{"ue_click", std::string("play_game")}, {"ue_scene", std::string("mainPanel")}});
    StopSpecialLevelNameHint();
    // Only the latest request hands over; an earlier batch's fade was restarted by this one.
    const uint64_t request = ++startRequest;
    // The fade may outlast the panel, so the callback holds a Ref and stops if the panel is gone.
    engine::Ref<HomePanel> self(this);
    auto done = [self, request, countPlay] {
        HomePanel* home = self.Get();
        if (home && home->startRequest == request) home->OnGameStartUIHidden(countPlay);
    };
    // With no show/hide service the same callback runs straight away, so both routes end in
    // OnGameStartUIHidden.
    if (UIShowManager* show = UIShowManager::Instance())
        show->HideUIBatch(StartBatch(), kBatchDuration, done);
    else
        done();
}

void HomePanel::OnGameStartUIHidden(bool countPlay) {
    // Checked again because control may have been handed over between the request and the end of
    // the fade.
    if (canControlPlayer) return;
    if (countPlay) {
        GameStateManager* gsm = FindInstance<GameStateManager>();
        if (gsm) {
            // The argument tells the modes apart: false here for a normal level, true in
            // HandleVerticalModeStart. Counting comes before the event below, which reads the
            // level's play count.
            gsm->IncrementPlayCount(false);
            gsm->StartLevelTimeTracking();
        }
        LevelManager* lm = FindInstance<LevelManager>();
        // Level ids start at 1 while the index starts at 0, so index 4 is reported as id 5.
        // Without a level manager the event falls back to id 1 and the name "unknown".
        const int levelId = lm ? lm->CurrentLevelIndex() + 1 : 1;
        const std::string resId = lm ? lm->CurrentLevelCloudName() : "unknown";
        MySDKManager::Track("level", Items{{"lv_status", std::string("start")},
                                           {"lv_num", gsm ? gsm->GetLevelPlayCount(levelId) : 1},
                                           {"lv_id", levelId},
                                           {"res_id", resId},
                                           {"lv_mode", std::string("normal")}});
    }
    // While a tutorial is playing, the hand-over sends false: listeners and the gate are told that
    // the player has no control yet.
    HandOverControl(!TutorialManager::IsTutorialPlaying());
}

// Keeps the field, the event and the control gate in step; changing just one of them would leave
// the others with a different answer.
void HomePanel::HandOverControl(bool canControl) {
    canControlPlayer = canControl;
    OnPlayerControlStateChanged.Invoke(canControlPlayer);
    SetGateAllow(canControlPlayer);
}

// ---------------------------------------------------------------- vertical mode

void HomePanel::OnVerticalModeButtonClicked() {
    GameDebug::Log("[HomePanel] 垂直无限模式按钮被点击", this);
    if (canControlPlayer) return;
    LevelManager* lm = FindInstance<LevelManager>();
    // The lock is checked here as well, so a click that reaches the button in spite of the mask
    // does not start a locked mode.
    if (lm && !lm->IsVerticalModeUnlocked()) {
        GameDebug::LogWarning("[HomePanel] 垂直模式尚未解锁！", this);
        return;
    }
    StartVerticalModeDirectly();
}

void HomePanel::StartVerticalModeDirectly() {
    HandleVerticalModeStart();
    StopSpecialLevelNameHint();
    StartVerticalMode();
}

void HomePanel::HandleVerticalModeStart() {
    GameStateManager* gsm = FindInstance<GameStateManager>();
    if (gsm) {
        gsm->IncrementPlayCount(true);
        gsm->StartLevelTimeTracking();
        // Each vertical run starts with fresh revive state, so a revive from the previous run does
        // not carry over.
        gsm->ResetVerticalReviveState();
    }
    // Vertical mode is reported as level id 0, which cannot clash with a normal level because
    // those ids start at 1.
    MySDKManager::Track("level", Items{{"lv_status", std::string("start")},
                                       {"lv_num", gsm ? gsm->GetLevelPlayCount(0) : 1},
                                       {"lv_id", 0},
                                       {"res_id", std::string("vertical_infinite")},
                                       {"lv_mode", std::string("special")}});
}

void HomePanel::StartVerticalMode() {
    // The controller is looked for before the buttons are disabled, so a failed start leaves the
    // home screen usable.
    if (!FindInstance<VerticalModeController>()) {
        GameDebug::LogError("[HomePanel] VerticalModeController 不存在！", this);
        return;
    }
    SetHomeButtonsInteractable(false);
    // This is the counter BeginStart uses, so a vertical start also cancels a normal one that is
    // still fading, and the other way round.
    const uint64_t request = ++startRequest;
    engine::Ref<HomePanel> self(this);
    auto done = [self, request] {
        HomePanel* home = self.Get();
        if (home && home->startRequest == request) home->OnVerticalModeUIHidden();
    };
    if (UIShowManager* show = UIShowManager::Instance())
        show->HideUIBatch(StartBatch(), kBatchDuration, done);
    else
        done();
}

void HomePanel::OnVerticalModeUIHidden() {
    // The mode is entered before control is given, so the player cannot act while the normal level
    // is still in place. Unlike a normal start, this one does not ask about the tutorial.
    if (VerticalModeController* vmc = FindInstance<VerticalModeController>()) vmc->EnterVerticalMode();
    HandOverControl(true);
    GameDebug::Log("[HomePanel] 垂直无限模式已启动，玩家控制已开启", this);
}

void HomePanel::OnVerticalModeUnlockButtonClicked() {
    GameDebug::Log("[HomePanel] 垂直模式解锁按钮被点击，准备播放广告", this);
    // The answer arrives after the video, so the panel and the level manager are both looked up
    // afresh then, and nothing is unlocked if either is gone.
    engine::Ref<HomePanel> self(this);
    MySDKManager::ShowVideo(
        "specialmode_get",
        [self] {
            HomePanel* home = self.Get();
            LevelManager* lm = FindInstance<LevelManager>();
            if (!home || !lm) return;
            // The unlock is recorded first, because the mask refresh on the next line reads it
            // back from the manager.
            lm->UnlockVerticalMode();
            home->UpdateVerticalModeLockState();
            GameDebug::Log("[HomePanel] 通过广告解锁垂直模式成功", home);
            Korvane::Panels::VerticalUnlockPanel::TryShowUnlockPanel();
        },
        [] { GameDebug::Log("[HomePanel] 广告观看失败，未解锁垂直模式"); }, false);
}

void HomePanel::UpdateVerticalModeLockState() {
    LevelManager* lm = FindInstance<LevelManager>();
    // With no level manager the mode counts as locked.
    const bool unlocked = lm && lm->IsVerticalModeUnlocked();
    if (engine::GameObject* mask = verticalModeLockMask.Get())
        if (mask->ActiveSelf() == unlocked) mask->SetActive(!unlocked);
    // The best height of a locked mode lies under the mask: drawn not at all, so that it does
    // not show through while the card fades in.
    if (engine::Text* height = verticalModeBestHeightText.Get()) height->SetEnabled(unlocked);
    if (engine::Button* b = verticalModeUnlockButton.Get()) {
        // Visibility here follows the ad state alone, not the lock: with ads suppressed there is
        // no video to offer.
        const bool show = !AdsSuppressed();
        if (b->gameObject()->ActiveSelf() != show) b->gameObject()->SetActive(show);
    }
}

void HomePanel::OnAdBlockStateChanged() {
    // Reacts only when ads become suppressed. If they return, the button comes back at the next
    // lock refresh, such as a reset or a level change.
    if (AdsSuppressed()) UpdateVerticalModeLockState();
}

void HomePanel::UpdateVerticalModeBestHeightDisplay(std::optional<int> overrideHeight) {
    engine::Text* text = verticalModeBestHeightText.Get();
    if (!text) return;
    // A caller that already knows the new record passes it in; otherwise the stored one is read. A
    // record of 37 gives "37m", while zero or a negative value gives "0m".
    const int height = overrideHeight ? *overrideHeight : VerticalLevelManager::GetBestHeightRecord();
    text->text = height <= 0 ? std::string("0m") : std::to_string(height) + "m";
}

void HomePanel::UpdateVerticalModeUnlockLevelDisplay() {
    engine::Text* text = verticalModeUnlockLevelText.Get();
    if (!text) return;
    LevelManager* lm = FindInstance<LevelManager>();
    // Shows 10 when there is no level manager to ask.
    text->text = std::to_string(lm ? lm->VerticalModeUnlockLevel() : 10);
}

void HomePanel::OnVerticalHeightChanged(int height) {
    VerticalLevelManager* vlm = FindInstance<VerticalLevelManager>();
    // The level name text doubles as the height display, but only while vertical mode is active;
    // otherwise a height event would overwrite the level's name.
    if (vlm && vlm->IsVerticalModeActive()) SetLevelName(std::to_string(height) + " m");
}

void HomePanel::OnBestHeightRecordUpdated(int newBestHeight) {
    UpdateVerticalModeBestHeightDisplay(newBestHeight);
}

// ---------------------------------------------------------------- side panels

void HomePanel::OnSkinButtonClicked() {
    // The panel manager is preferred; a SkinPanel found in the scene is the fallback. If neither
    // exists, the method returns before the show event is tracked.
    if (Framework::UIPanelManager::CanAccess()) {
        Framework::UIPanelManager::Instance()->OpenPanel("SkinPanel", true, true);
    } else if (SkinPanel* panel = engine::FindObjectOfType<SkinPanel>(true)) {
        panel->ShowPanel();
    } else {
        GameDebug::LogWarning("[HomePanel] 场景和面板预制体中都没有皮肤面板 SkinPanel", this);
        return;
    }
    MySDKManager::Track("ue",
                        Items{{"ue_action", std::string("show")}, {"ue_scene", std::string("skinPanel")}});
}

void HomePanel::OnCheckInButtonClicked() {
    CheckInPanel* panel = engine::FindObjectOfType<CheckInPanel>();
    // A missing panel ends the click with a warning, so the event below is sent only after
    // ShowPanel was called.
    if (!panel) {
        GameDebug::LogWarning("未找到CheckInPanel组件，请确保场景中存在签到面板！", this);
        return;
    }
    panel->ShowPanel();
    MySDKManager::Track("ue",
                        Items{{"ue_action", std::string("show")}, {"ue_scene", std::string("dailyPanel")}});
}

void HomePanel::OnSettingsButtonClicked() {
    SettingPanel* panel = engine::FindObjectOfType<SettingPanel>();
    if (!panel) {
        GameDebug::LogWarning("未找到SettingPanel组件，请确保场景中存在设置面板！", this);
        return;
    }
    panel->ShowPanel();
    MySDKManager::Track("ue",
                        Items{{"ue_action", std::string("show")}, {"ue_scene", std::string("settingPanel")}});
}

// ---------------------------------------------------------------- check-in red dot

void HomePanel::OnCheckInStatusChanged(const Korvane::Data::CheckInStatus&) {
    // The status passed with the event is not used: the dot asks the manager again, so this route
    // and the direct calls decide in the same way.
    UpdateCheckInRedDot();
}

void HomePanel::UpdateCheckInRedDot() {
    engine::GameObject* dot = checkInRedDot.Get();
    if (!dot) return;
    auto* checkIn = FindInstance<Korvane::Managers::CheckInManager>();
    // A missing check-in manager counts as nothing to claim, and the dot stays hidden.
    if (checkIn && checkIn->CanCheckInToday()) {
        dot->SetActive(true);
        PlayRedDotBreathAnimation();
    } else {
        // The pulse stops before the dot is hidden, so no endless tween keeps running on an object
        // nobody sees.
        StopRedDotBreathAnimation();
        dot->SetActive(false);
    }
}

void HomePanel::PlayRedDotBreathAnimation() {
    engine::GameObject* dot = checkInRedDot.Get();
    // Status updates can come often; a pulse already running is left alone instead of jumping back
    // to its start.
    if (!dot || redDotBreathTween.IsActive()) return;
    // The dot starts at its largest size because the tween runs down to the smallest; the yoyo
    // loop then swings between the two without a jump, and -1 repeats it without end.
    dot->transform()->SetLocalScale(engine::Vector3{RED_DOT_MAX_SCALE, RED_DOT_MAX_SCALE, RED_DOT_MAX_SCALE});
    redDotBreathTween = engine::Tween::Scale(dot->transform(), RED_DOT_MIN_SCALE, RED_DOT_BREATH_DURATION);
    redDotBreathTween.SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
}

void HomePanel::StopRedDotBreathAnimation() {
    redDotBreathTween.Kill(false);
    // The handle is emptied and the scale put back to 1, since the pulse can be stopped at any
    // size in between.
    redDotBreathTween = {};
    if (engine::GameObject* dot = checkInRedDot.Get())
        dot->transform()->SetLocalScale(engine::Vector3{1.f, 1.f, 1.f});
}

// ---------------------------------------------------------------- reset and level changes

void HomePanel::ResetHomePanel() {
    ++startRequest;  // a start still fading out no longer hands over
    // This must be cleared, or BeginStart and the vertical mode button would return at once and no
    // new run could start from home.
    canControlPlayer = false;
    OnPlayerControlStateChanged.Invoke(false);
    SetGateAllow(false);
    ShowAllHomeUIElements();
    // The mask is brought up to date before the unlock notice may appear, so the screen behind the
    // notice already matches it.
    UpdateVerticalModeLockState();
    // The rating popup would close a notice that has just marked itself shown: it waits for the
    // next reset.
    if (!Korvane::Panels::VerticalUnlockPanel::TryShowUnlockPanel()) ReviewPanel::TryShowReviewPanel();
    UpdateVerticalModeBestHeightDisplay();
    UpdateVerticalModeUnlockLevelDisplay();
    UpdateCheckInRedDot();
}

void HomePanel::OnLevelChanged(int levelIndex) {
    VerticalLevelManager* vlm = FindInstance<VerticalLevelManager>();
    // During a vertical run the text belongs to the height display, so a level change leaves the
    // name, the pulse and the lock state alone.
    if (vlm && vlm->IsVerticalModeActive()) return;
    LevelManager* lm = FindInstance<LevelManager>();
    // The manager takes the zero-based index, while the static formatter takes a number counted
    // from 1: index 6 is passed on as 7.
    SetLevelName(lm ? lm->GetHomeLevelDisplayName(levelIndex)
                    : LevelManager::FormatHomeLevelDisplayName(levelIndex + 1));
    if (lm && (lm->IsSpecialRescueLevel(levelIndex) || lm->IsCoinCollectLevel(levelIndex)))
        PlaySpecialLevelNameHint();
    else
        StopSpecialLevelNameHint();
    // Reaching a new level may have opened vertical mode, so the mask is refreshed first and the
    // notice is tried after it.
    UpdateVerticalModeLockState();
    Korvane::Panels::VerticalUnlockPanel::TryShowUnlockPanel();
}

void HomePanel::SetLevelName(const std::string& levelName) {
    if (engine::Text* t = levelNameText.Get()) t->text = levelName;
}

// ---------------------------------------------------------------- level-name pulse

void HomePanel::PlaySpecialLevelNameHint() {
    engine::Text* text = levelNameText.Get();
    if (!text) return;
    engine::Transform* tr = text->transform();
    // The resting scale is taken once, before the first pulse. Read again during a pulse it could
    // be an enlarged value, and the text would grow with each restart.
    if (!originalLevelNameScaleCaptured) {
        originalLevelNameScale = tr->LocalScale();
        originalLevelNameScaleCaptured = true;
    }
    // Old tweens are ended before new ones are built; two running on the same transform would
    // fight over its scale.
    levelNamePulseSequence.Kill(false);
    engine::Tween::KillAll(tr, false);
    // Each half lasts at least 0.1: a duration of 0.8 gives 0.4 per half, while 0.1 would give
    // 0.05 and is raised to 0.1. This also keeps a zero or negative setting from producing an
    // endless loop with no length.
    const float half = std::max(specialHintPulseDuration * 0.5f, 0.1f);
    engine::Sequence seq;
    // One cycle grows to the multiplied scale and returns to the resting one. It ends where it
    // began, so restarting the loop shows no jump.
    seq.Append(engine::Tween::Scale(tr, originalLevelNameScale * specialHintScaleMultiplier, half)
                   .SetEase(specialHintEase))
        .Append(engine::Tween::Scale(tr, originalLevelNameScale, half).SetEase(specialHintEase));
    // The sequence is tied to the transform, the same target that KillAll is given here and in
    // StopSpecialLevelNameHint.
    seq.SetLoops(-1, engine::LoopType::Restart).SetTarget(tr);
    levelNamePulseSequence = seq;
}

void HomePanel::StopSpecialLevelNameHint() {
    engine::Text* text = levelNameText.Get();
    if (!text) return;
    levelNamePulseSequence.Kill(false);
    levelNamePulseSequence = {};
    engine::Tween::KillAll(text->transform(), false);
    // Restores the resting scale only if one was captured; before the first pulse there is no
    // measured value to write back.
    if (originalLevelNameScaleCaptured) text->transform()->SetLocalScale(originalLevelNameScale);
}

// Registers the scene references and the three pulse settings by name. The hide list is left out
// because Awake builds it from these references, and the start counter and control flag are
// run-time state.
REGISTER_COMPONENT(HomePanel) {
    t.Field("startGameButton", &HomePanel::startGameButton);
    t.Field("settingsButton", &HomePanel::settingsButton);
    t.Field("skinButton", &HomePanel::skinButton);
    t.Field("checkInButton", &HomePanel::checkInButton);
    t.Field("checkInRedDot", &HomePanel::checkInRedDot);
    t.Field("verticalModeButton", &HomePanel::verticalModeButton);
    t.Field("verticalModeLockMask", &HomePanel::verticalModeLockMask);
    t.Field("verticalModeUnlockButton", &HomePanel::verticalModeUnlockButton);
    t.Field("verticalModeUnlockLevelText", &HomePanel::verticalModeUnlockLevelText);
    t.Field("verticalModeBestHeightText", &HomePanel::verticalModeBestHeightText);
    t.Field("levelNameText", &HomePanel::levelNameText);
    t.Field("gameStartPanel", &HomePanel::gameStartPanel);
    t.Field("specialHintScaleMultiplier", &HomePanel::specialHintScaleMultiplier);
    t.Field("specialHintPulseDuration", &HomePanel::specialHintPulseDuration);
    t.Field("specialHintEase", &HomePanel::specialHintEase);
}
