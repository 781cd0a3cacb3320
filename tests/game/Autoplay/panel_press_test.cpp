#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Process.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/DefeatPanel.h"

namespace {

using namespace Korvane::Autoplay;
using Korvane::Managers::LevelManager;

// Gets the hero killed in the session's level: a deadly launch found by trying each candidate in
// a copy of the game, harmless launches moving on while none is.
bool Die(GameSession& s) {
    for (int step = 0; step < 8; ++step) {
        std::optional<float> harmless;
        for (float angle : s.CandidateAngles()) {
            const std::string outcome = engine::RunIsolated([&] {
                return std::string(OutcomeName(s.Launch({angle, 0}).outcome));
            });
            if (outcome == OutcomeName(Outcome::Died)) return s.Launch({angle, 0}).outcome == Outcome::Died;
            if (!harmless && outcome == OutcomeName(Outcome::Settled)) harmless = angle;
        }
        if (!harmless || s.Launch({*harmless, 0}).outcome != Outcome::Settled) return false;
    }
    return false;
}

// After a death the defeat panel appears and its home button fades in a moment later. A finger
// that went down before the button could take it (before the panel showed, or while the button
// was fading in) and lifts once it is revealed must not send the game home; a press on the
// revealed button does.
TEST(DefeatPanelPress, APressThatBeganBeforeTheHomeButtonWasShownIsNotTaken) {
    const std::string answer = engine::RunIsolated([]() -> std::string {
        GameSession s(1);
        std::string error;
        if (!s.Start(2, error)) return "start: " + error;
        if (!Die(s)) return "the hero could not be killed";
        DefeatPanel* panel = engine::FindObjectOfType<DefeatPanel>();
        if (!panel || !panel->confirmButton) return "no defeat panel";
        engine::Button* home = panel->confirmButton.Get();
        const engine::Rect r = engine::RectTransformUtility::ScreenRect(
            home->gameObject()->GetComponent<engine::RectTransform>());
        const engine::Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        auto underFinger = [&] {
            engine::GameObject* top = engine::UISystem::Current()->Raycast(centre);
            return top && (top == home->gameObject() || top->transform()->IsChildOf(home->transform()));
        };
        struct Moment {
            const char* what;
            std::function<bool()> pressWhen;
        };
        const Moment moments[] = {
            {"before the panel showed", [] { return true; }},
            {"while the button faded in", [&] { return underFinger() && !home->IsInteractable(); }},
        };
        for (const Moment& m : moments) {
            const std::string result = engine::RunIsolated([&]() -> std::string {
                engine::Ref<Korvane::Managers::Level> level(LevelManager::Instance()->CurrentLevel());
                int clicks = 0;
                home->onClick.Add([&] { ++clicks; });
                if (!s.Engine().RunUntil(m.pressWhen, 300)) return "never pressable";
                engine::Input::PointerDown(0, centre);
                s.Engine().RunFrames(1);
                if (!s.Engine().RunUntil([&] { return home->IsInteractable() && underFinger(); }, 300))
                    return "the home button was never revealed";
                s.Engine().RunFrames(3);
                engine::Input::PointerUp(0, centre);
                s.Engine().RunFrames(20);
                if (clicks != 0 || !level) return "the held press sent the game home";
                // A fresh press on the revealed button is taken.
                engine::Input::PointerDown(0, centre);
                s.Engine().RunFrames(1);
                engine::Input::PointerUp(0, centre);
                s.Engine().RunFrames(20);
                if (clicks != 1 || level) return "a press on the revealed button was not taken";
                return "ok";
            });
            if (result != "ok") return std::string(m.what) + ": " + result;
        }
        return "ok";
    });
    EXPECT_EQ(answer, "ok");
}

}  // namespace
