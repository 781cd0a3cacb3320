/*
 * In development builds, draws an immediate-mode window with buttons that grant items, change the
 * level or wipe local data. Clicks on a trigger button are counted until OnCheatButtonClicked
 * calls ShowPanel; from then on OnGUI draws the sections on each pass while the panel is visible,
 * and a pressed button calls its handler directly. Sizes are kept in unscaled units and multiplied
 * by drawScale, which OnGUI refreshes before drawing. Other builds compile a small class of the
 * same name that removes itself and the trigger button.
 */
#include "game/Utils/CheatPanel.h"

#ifdef KORVANE_DEV_TOOLS

#include <imgui.h>

#include <algorithm>
#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Screen.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/SkillManager.h"
#include "game/Panels/SkinPanel.h"
#include "game/Skins/SkinOwnership.h"

using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::SkillManager;

void CheatPanel::Start() {
    isPanelVisible = showOnStart;
    const float dpi = engine::Screen::Dpi();
    // 96 dpi counts as scale 1, so 240 dpi gives 2.5 and anything from 288 up gives 3. A screen
    // that reports no density uses 1.
    scaleFactor = dpi > 0.f ? std::clamp(dpi / 96.f, 1.f, 3.f) : 1.f;
    UpdateDrawScale();
    InitializeClickRequirement();
    if (engine::Button* b = cheatTriggerButton.Get()) b->onClick.Add(this, &CheatPanel::OnCheatButtonClicked);
}

// The window is laid out in unscaled units and drawn at scaleFactor, shrunk while the screen is
// too narrow for it (a desktop window on a dense screen) so that all of it stays reachable.
void CheatPanel::UpdateDrawScale() {
    const float fit =
        static_cast<float>(engine::Screen::Width()) / (windowRect.width + 40.f);  // 20 each side
    // With a window 400 units wide, a 660 pixel screen gives a fit of 660 / 440 = 1.5, which
    // replaces a scaleFactor of 2.5. Shrinking stops at 0.5. scaleFactor is at least 1 once Start
    // has set it, so the clamp limits stay in order.
    drawScale = fit > 0.f ? std::clamp(std::min(scaleFactor, fit), 0.5f, scaleFactor) : scaleFactor;
}

void CheatPanel::OnDestroy() {
    if (engine::Button* b = cheatTriggerButton.Get())
        b->onClick.Remove(this, &CheatPanel::OnCheatButtonClicked);
}

// The stored flag decides how many clicks are needed: a value of 1 means the panel was opened in
// this or an earlier run.
void CheatPanel::InitializeClickRequirement() {
    m_HasBeenOpenedBefore = engine::Preferences::GetInt(c_CheatPanelOpenedKey, 0) == 1;
    m_CurrentRequiredClicks = m_HasBeenOpenedBefore ? normalRequiredClicks : firstTimeRequiredClicks;
}

void CheatPanel::OnCheatButtonClicked() {
    const float now = engine::Time::UnscaledTime();
    // The gap is measured from the previous click, not from the first of the series. With a window
    // of 5 seconds, clicks at 0, 4 and 8 count as three, and one at 14 starts again at 1.
    if (now - lastClickTime > clickTimeWindow)
        clickCount = 1;
    else
        ++clickCount;
    lastClickTime = now;
    if (clickCount < m_CurrentRequiredClicks) return;
    ShowPanel();
    // The first opening switches to the normal click count at once and saves the flag, so the next
    // run starts with that count too.
    if (!m_HasBeenOpenedBefore) {
        m_HasBeenOpenedBefore = true;
        m_CurrentRequiredClicks = normalRequiredClicks;
        engine::Preferences::SetInt(c_CheatPanelOpenedKey, 1);
        engine::Preferences::Save();
    }
    clickCount = 0;
}

// The first number of each pair is the font size and the second the height, both before scaling.
void CheatPanel::InitializeStyles() {
    windowStyle = {15.f, 0.f};
    buttonStyle = {13.f, 35.f};
    smallButtonStyle = {12.f, 30.f};
    labelStyle = {13.f, 0.f};
    textFieldStyle = {13.f, 28.f};
    stylesInitialized = true;
}

void CheatPanel::OnGUI() {
    if (!isPanelVisible) return;
    if (!stylesInitialized) InitializeStyles();
    UpdateDrawScale();
    const float s = drawScale;
    engine::Rect shown(windowRect.x * s, windowRect.y * s, windowRect.width * s, windowRect.height * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowTitleAlign, ImVec2(0.5f, 0.5f));
    ImGui::PushFont(engine::GuiSystem::Get().Font(windowStyle.fontPixels * s));
    const bool open = engine::Gui::BeginWindow("作弊工具面板", shown);
    // The larger font is needed just for the title bar, which BeginWindow draws, so it is popped
    // before the contents.
    ImGui::PopFont();
    if (open) DrawWindow(0);
    // ImGui expects an end for every begin, even when the window is collapsed and its contents are
    // skipped.
    engine::Gui::EndWindow();
    ImGui::PopStyleVar();
    // Stored back in unscaled units, so a moved window keeps its place and a later change of
    // drawScale does not add up from frame to frame.
    windowRect = engine::Rect(shown.x / s, shown.y / s, shown.width / s, shown.height / s);
}

void CheatPanel::DrawWindow(int /*windowID*/) {
    const float s = drawScale;
    DrawCurrentLevelInfo();
    ImGui::Dummy(ImVec2(0, 8 * s));
    DrawResourceSection();
    ImGui::Dummy(ImVec2(0, 8 * s));
    DrawLevelSection();
    ImGui::Dummy(ImVec2(0, 8 * s));
    DrawDangerSection();
    ImGui::Dummy(ImVec2(0, 8 * s));
    DrawCloseButton();
}

void CheatPanel::DrawCurrentLevelInfo() {
    const float px = labelStyle.fontPixels * drawScale;
    engine::Gui::Label("═══ 当前关卡 ═══", px);
    LevelManager* lm = nullptr;
    if (!LevelManager::TryGet(lm)) {
        engine::Gui::Label("未找到关卡管理器", px);
        return;
    }
    std::string text = "索引 [" + std::to_string(lm->currentLevelIndex) + "] " +
                       lm->GetLevelDisplayName(lm->currentLevelIndex);
    if (lm->isEndlessMode) text += " (无尽)";
    engine::Gui::Label(text, px);
}

void CheatPanel::DrawResourceSection() {
    const float s = drawScale;
    const float px = smallButtonStyle.fontPixels * s;
    const float h = smallButtonStyle.height * s;
    engine::Gui::Label("═══ 资源发放 ═══", labelStyle.fontPixels * s);
    // Two buttons share the row after the gap between them is taken off: 300 available with a
    // spacing of 8 gives (300 - 8) * 0.5 = 146 each.
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    if (engine::Gui::Button("所有皮肤", {half, h}, px)) OnAllSkins();
    ImGui::SameLine();
    if (engine::Gui::Button("10000金币", {half, h}, px)) OnAddCoins();
    ImGui::Dummy(ImVec2(0, 5 * s));
    if (engine::Gui::Button("5个速度+力量技能", {-1.f, h}, px)) OnAddSkills();
}

void CheatPanel::DrawLevelSection() {
    const float s = drawScale;
    const float px = smallButtonStyle.fontPixels * s;
    engine::Gui::Label("═══ 关卡控制 ═══", labelStyle.fontPixels * s);
    // Lowers the label's text to line up with the framed input field that follows on the same row.
    ImGui::AlignTextToFramePadding();
    engine::Gui::Label("索引:", labelStyle.fontPixels * s);
    ImGui::SameLine(ImGui::GetStyle().WindowPadding.x + 65 * s);
    engine::Gui::TextField("##levelIndex", levelInputText, 60 * s, textFieldStyle.fontPixels * s);
    ImGui::SameLine();
    if (engine::Gui::Button("跳转", {80 * s, smallButtonStyle.height * s}, px)) OnJumpToLevel();
    ImGui::SameLine();
    if (engine::Gui::Button("下一关", {80 * s, smallButtonStyle.height * s}, px)) OnNextLevel();
    ImGui::Dummy(ImVec2(0, 5 * s));
}

void CheatPanel::DrawDangerSection() {
    const float s = drawScale;
    engine::Gui::Label("═══ 危险操作 ═══", labelStyle.fontPixels * s);
    engine::Gui::PushColor(ImGuiCol_Button, engine::Color(1.f, 0.3f, 0.3f, 1.f));
    if (engine::Gui::Button("清除所有本地数据", {-1.f, buttonStyle.height * s}, buttonStyle.fontPixels * s))
        OnClearAllData();
    // Pushed colours stay in force until popped, so leaving this out would tint the buttons drawn
    // later.
    engine::Gui::PopColor();
}

void CheatPanel::DrawCloseButton() {
    const float s = drawScale;
    engine::Gui::Label("═══════════", labelStyle.fontPixels * s);
    engine::Gui::PushColor(ImGuiCol_Button, engine::Color(0.3f, 0.6f, 1.f, 1.f));
    if (engine::Gui::Button("关闭面板", {-1.f, buttonStyle.height * s}, buttonStyle.fontPixels * s))
        HidePanel();
    engine::Gui::PopColor();
}

void CheatPanel::OnAllSkins() {
    // Marks skin indices 0 to 19 as owned. The panel refresh below is for a skin panel that
    // already exists; without one, ownership is still set.
    for (int i = 0; i < 20; ++i) SkinOwnership::SetOwned(i, true);
    if (SkinPanel* panel = engine::FindObjectOfType<SkinPanel>(true)) panel->RefreshSkinOwnershipDisplay();
}

void CheatPanel::OnAddCoins() {
    if (CoinManager* wallet = CoinManager::Instance()) wallet->AddCoins(10000, "CheatPanel_AddCoin_reward");
}

void CheatPanel::OnAddSkills() {
    if (SkillManager* skills = SkillManager::Instance()) {
        skills->AddSpeedSkillCount(5);
        skills->AddStrengthSkillCount(5);
    }
}

void CheatPanel::OnJumpToLevel() {
    LevelManager* lm = nullptr;
    if (!LevelManager::TryGet(lm)) return;
    int n = 0;
    const char* first = levelInputText.data();
    const char* last = first + levelInputText.size();
    auto [end, ec] = std::from_chars(first, last, n);
    // The whole text has to be a number in range. "12a" stops before the end, and an empty field,
    // " 3" or "+3" fails to parse because from_chars skips neither spaces nor a plus sign. With 10
    // levels, 0 to 9 pass.
    if (ec != std::errc() || end != last || n < 0 || n > lm->TotalLevels() - 1) return;
    GameStateManager* gsm = nullptr;
    if (!GameStateManager::TryGet(gsm)) return;
    // The panel closes only when the jump is accepted, so a refused one leaves it open for another
    // try.
    if (gsm->JumpToLevelForDebug(n)) HidePanel();
}

void CheatPanel::OnNextLevel() {
    LevelManager* lm = nullptr;
    if (LevelManager::TryGet(lm)) lm->GoToNextLevel();
}

// Deleting the preferences also removes the flag that the panel was opened before, so the next
// start asks for the first-time click count again. The running panel keeps its current one.
void CheatPanel::OnClearAllData() {
    engine::Preferences::DeleteAll();
    engine::Preferences::Save();
    CoinManager* wallet = nullptr;
    // Deleting stored values does not reach a manager already in memory, so its coins are reset
    // separately.
    if (CoinManager::TryGet(wallet)) wallet->ResetCoins();
}

REGISTER_COMPONENT(CheatPanel) {
    t.Field("showOnStart", &CheatPanel::showOnStart);
    t.Field("cheatTriggerButton", &CheatPanel::cheatTriggerButton);
    t.Field("firstTimeRequiredClicks", &CheatPanel::firstTimeRequiredClicks);
    t.Field("normalRequiredClicks", &CheatPanel::normalRequiredClicks);
    t.Field("clickTimeWindow", &CheatPanel::clickTimeWindow);
}

#else  // a release build

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Selectable.h"

// Release builds have no debug window: the scene's object that would hold it, trigger button
// included, is removed before its first frame.
class CheatPanel : public engine::Component {
public:
    // Awake reads just the button reference; the other fields are here so that the registration
    // below can list them.
    bool showOnStart = false;
    engine::Ref<engine::Button> cheatTriggerButton;
    int firstTimeRequiredClicks = 10;
    int normalRequiredClicks = 1;
    float clickTimeWindow = 5.f;

protected:
    void Awake() override {
        if (engine::Button* b = cheatTriggerButton.Get()) {
            // The button may sit on a different object, so it is removed on its own. Deactivating
            // first hides it at once, whether or not Destroy takes effect later.
            b->gameObject()->SetActive(false);
            engine::Destroy(b->gameObject());
        }
        gameObject()->SetActive(false);
        engine::Destroy(gameObject());
    }
};

// Lists the same five names as the development branch, so the component's registered fields match
// in both builds.
REGISTER_COMPONENT(CheatPanel) {
    t.Field("showOnStart", &CheatPanel::showOnStart);
    t.Field("cheatTriggerButton", &CheatPanel::cheatTriggerButton);
    t.Field("firstTimeRequiredClicks", &CheatPanel::firstTimeRequiredClicks);
    t.Field("normalRequiredClicks", &CheatPanel::normalRequiredClicks);
    t.Field("clickTimeWindow", &CheatPanel::clickTimeWindow);
}

#endif  // KORVANE_DEV_TOOLS
