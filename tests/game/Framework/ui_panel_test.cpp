/*
 * Exercises panel opening, closing and back navigation through UIPanelManager, and then the fades
 * of UIPanelFaderService on their own. Panel tests write small JSON templates to a data folder,
 * load them through Resources and let the manager instantiate them under canvas containers.
 * Callbacks and hook counters show when each step happens, and time moves only when a test runs
 * frames, so state can be checked between a call and the end of its fade. Both services are static
 * and are reset before each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/UIPanel.h"
#include "game/Framework/UIPanelFaderService.h"
#include "game/Framework/UIPanelManager.h"
#include "tests/game/GameTestSupport.h"

using Framework::UIPanel;
using Framework::UIPanelFaderService;
using Framework::UIPanelManager;
using Q_GameFramework::GameDebug;

// A panel that counts its hooks.
class PanelProbe : public UIPanel {
public:
    // The opening and closing counts are kept apart from the completion counts because a fade lies
    // between them, and a test can check one before the other has happened.
    int awakes = 0, opens = 0, openCompletes = 0, closes = 0, closeCompletes = 0;

protected:
    void OnPanelAwake() override { ++awakes; }
    void OnPanelOpen() override { ++opens; }
    void OnPanelOpenComplete() override { ++openCompletes; }
    void OnPanelClose() override { ++closes; }
    void OnPanelCloseComplete() override { ++closeCompletes; }
};

// The JSON templates name this type as a string, so it must be registered to be created from them.
// Declaring the base makes the inherited m_PanelId and m_CanvasLayer fields settable from JSON.
REGISTER_COMPONENT(PanelProbe) {
    t.Base<Framework::UIPanel>();
}

namespace {

void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // Resources reads it.
    std::ofstream(p) << text;
}

// The object is named with a "Template" suffix while the panel id has none. Finding "SkinPanel"
// under a canvas therefore proves that the manager names the new object after the id.
std::string PanelTemplate(const std::string& id, const std::string& layer) {
    return R"({"objects": [{"name": ")" + id + R"(Template", "components": [
        {"type": "PanelProbe", "fields": {"m_PanelId": ")" +
           id + R"(", "m_CanvasLayer": ")" + layer + R"("}}]}]})";
}

class PanelTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        UIPanelManager::ResetForTesting();
        UIPanelFaderService::ResetForTesting();
        // A static flag that could still be set from an engine shut down by an earlier test.
        UIPanelManager::s_IsApplicationQuitting = false;
        GameDebug::needDebugLogShow = true;
        engine.SetFrameSeconds(1.0 / 60.0);
        assets_ = DataDir() / "assets";
        for (const char* id : {"SkinPanel", "A", "B", "C", "D", "E", "F"})
            WriteFile(assets_ / "panels" / (std::string(id) + ".json"), PanelTemplate(id, "Popup"));
        WriteFile(assets_ / "panels" / "Hud.json", PanelTemplate("Hud", "HUD"));
        // Has no components at all, for the case of a template that cannot serve as a panel.
        WriteFile(assets_ / "panels" / "Bare.json", R"({"objects": [{"name": "Bare"}]})");
        engine::Resources::SetRoot(assets_.string());
    }
    void TearDown() override {
        GameDebug::needDebugLogShow = false;
        engine::Time::SetTimeScale(1.f);
        // Templates are cached across tests, so they are dropped together with the root; otherwise
        // a later test could get one loaded from this test's folder.
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        GameTest::TearDown();
    }

    // A manager with a default and a popup container and the given templates, initialised.
    UIPanelManager* Boot(const std::vector<std::string>& prefabs) {
        defaultCanvas = engine::CreateGameObject("DefaultCanvas");
        popupCanvas = engine::CreateGameObject("PopupCanvas");
        engine::GameObject* go = engine::CreateGameObject("UI");
        // The manager must not wake before its canvases and templates are filled in, because it
        // reads them during initialisation. Activating the object below starts that.
        go->SetActive(false);
        auto* m = go->AddComponent<UIPanelManager>();
        m->m_DefaultCanvas = defaultCanvas->transform();
        m->m_PopupCanvas = popupCanvas->transform();
        for (const auto& p : prefabs)
            m->m_PanelPrefabs.push_back(engine::Resources::Load<engine::Template>("panels/" + p));
        go->SetActive(true);
        return m;
    }

    // A panel made by the manager, active or not.
    PanelProbe* Cached(const std::string& name) {
        // Both containers are searched because a panel whose layer has no container lands under
        // the default one. The canvases exist only after Boot, so that has to be called first.
        for (engine::GameObject* c : {popupCanvas, defaultCanvas})
            if (engine::Transform* t = c->transform()->Find(name))
                return t->gameObject()->GetComponent<PanelProbe>();
        ADD_FAILURE() << "no panel " << name;
        return nullptr;
    }

    std::filesystem::path assets_;
    engine::GameObject* defaultCanvas = nullptr;
    engine::GameObject* popupCanvas = nullptr;
};

TEST_F(PanelTest, OpenPanelCreatesFromTemplateUnderItsLayerAndFadesIn) {
    // Listens before Boot because the messages checked first are written while the manager
    // initialises.
    engine::LogCapture cap;
    UIPanelManager* m = Boot({"SkinPanel", "Hud"});
    EXPECT_TRUE(cap.Contains("预加载预制体：SkinPanel"));
    EXPECT_TRUE(cap.Contains("已配置 2 个 Canvas 容器（含默认）"));
    EXPECT_TRUE(cap.Contains("初始化完成"));
    EXPECT_EQ(engine::GameObject::Find("SkinPanel"), nullptr) << "templates are not instantiated at start";

    int calls = 0;
    m->OpenPanel("SkinPanel", true, true, [&] { ++calls; });
    engine::Transform* made = popupCanvas->transform()->Find("SkinPanel");
    ASSERT_NE(made, nullptr);
    engine::GameObject* go = made->gameObject();
    auto* panel = go->GetComponent<PanelProbe>();
    EXPECT_EQ(panel->awakes, 1);
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_TRUE(go->ActiveSelf());
    EXPECT_EQ(m->CurrentPanel(), panel);
    EXPECT_EQ(m->PanelStack(), std::deque<std::string>{"SkinPanel"});
    EXPECT_EQ(calls, 0);
    auto* cg = go->GetComponent<engine::CanvasGroup>();
    // The panel counts as open at once, but its fade has barely begun, so the callback and the
    // completion hook are still outstanding.
    EXPECT_LT(cg->Alpha(), 0.5f);

    // Longer than the default fade-in of about 0.15 seconds, so the fade is over with time to
    // spare.
    engine.RunSeconds(0.3);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(cg->Alpha(), 1.f);
    EXPECT_TRUE(cg->Interactable());
    EXPECT_EQ(panel->openCompletes, 1);

    // Again: no second push, no hook, the callback at once.
    m->OpenPanel("SkinPanel", true, true, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(panel->opens, 1);
    EXPECT_EQ(m->PanelStack().size(), 1u);

    // A template whose layer has no container goes under the default one.
    m->OpenPanel("Hud", false, false);
    ASSERT_NE(defaultCanvas->transform()->Find("Hud"), nullptr);
}

TEST_F(PanelTest, BackStackKeepsTheFiveNewestIds) {
    UIPanelManager* m = Boot({"A", "B", "C", "D", "E", "F"});
    m->RegisterMainUI("Home");
    engine::LogCapture cap;
    for (const char* id : {"A", "B", "C", "D", "E", "F"}) m->OpenPanel(id, true, true);
    // Six ids go onto a stack that holds five, so A, the oldest, drops out and the order of the
    // rest is kept.
    EXPECT_EQ(m->PanelStack(), (std::deque<std::string>{"B", "C", "D", "E", "F"}));
    EXPECT_TRUE(cap.Contains(engine::LogType::Warning, "面板栈已满，移除最早的记录"));
    // Only the current panel is closed by closeOthers.
    engine.RunSeconds(0.5);
    EXPECT_FALSE(Cached("E")->IsOpen());
    EXPECT_FALSE(Cached("E")->gameObject()->ActiveSelf());
    EXPECT_TRUE(Cached("F")->IsOpen());

    // Back to E after F has faded out.
    m->GoBack();
    // Going back takes two steps: F fades out first and E opens afterwards. The flag stays up from
    // the call until that is finished.
    EXPECT_TRUE(m->IsNavigating());
    engine.RunSeconds(0.5);
    EXPECT_FALSE(m->IsNavigating());
    EXPECT_TRUE(Cached("E")->IsOpen());
    EXPECT_FALSE(Cached("F")->IsOpen());
    // F's entry is removed and E is reopened from the entry it already had, so E does not appear
    // twice.
    EXPECT_EQ(m->PanelStack(), (std::deque<std::string>{"B", "C", "D", "E"}));
}

TEST_F(PanelTest, GoBackToTheMainUiClosesEverything) {
    UIPanelManager* m = Boot({"A"});
    m->RegisterMainUI("Home");
    m->OpenPanel("A", true, true);
    // With one entry there is no earlier panel to reopen. As a main UI is registered, the manager
    // closes everything and empties the stack instead.
    m->GoBack();
    EXPECT_FALSE(Cached("A")->IsOpen());
    EXPECT_EQ(m->CurrentPanel(), nullptr);
    EXPECT_TRUE(m->PanelStack().empty());

    engine::LogCapture cap;
    // Now the stack is empty, so the call changes nothing and only warns.
    m->GoBack();
    EXPECT_TRUE(cap.Contains(engine::LogType::Warning, "面板栈为空或只有一个面板，无法返回"));
}

TEST_F(PanelTest, FailuresLogAndNeverCallBack) {
    UIPanelManager* m = Boot({"A", "Bare"});
    // Opened before the capture starts, so the log holds just the messages of the failing calls,
    // and A serves as the panel that must survive them.
    m->OpenPanel("A", true, false);
    PanelProbe* a = Cached("A");
    engine::LogCapture cap;
    EXPECT_TRUE(cap.Count(engine::LogType::Warning) == 0);
    int calls = 0;
    auto cb = [&] { ++calls; };

    m->OpenPanel("Missing", true, true, cb);
    EXPECT_TRUE(cap.Contains(engine::LogType::Error, "未找到面板预制体：Missing"));
    EXPECT_TRUE(cap.Contains(engine::LogType::Error, "请确保："));
    EXPECT_TRUE(cap.Contains(engine::LogType::Error, "1. 已将预制体添加到 m_PanelPrefabs 列表"));
    EXPECT_TRUE(cap.Contains(engine::LogType::Error,
                             "2. 或使用 RegisterPanel() / RegisterAllPanelsInScene() 注册场景中的面板"));
    EXPECT_TRUE(cap.Contains(engine::LogType::Error, "未找到面板：Missing"));
    // The lookup fails before the current panel is touched, so asking for a missing panel does not
    // close the one on screen.
    EXPECT_EQ(m->CurrentPanel(), a);

    m->OpenPanel("", true, true, cb);
    EXPECT_TRUE(cap.Contains(engine::LogType::Warning, "PanelId 为空，无法打开面板"));
    m->ClosePanel("Never", cb);
    EXPECT_TRUE(cap.Contains(engine::LogType::Warning, "面板未打开：Never"));
    // One callback is shared by all three failing calls, so a caller must not count on it to learn
    // that an open or close failed.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(a->IsOpen());
}

TEST_F(PanelTest, PreloadWarnsAboutTemplatesWithoutAPanel) {
    engine::LogCapture cap;
    Boot({"Bare"});
    EXPECT_TRUE(cap.Contains(engine::LogType::Warning, "预制体缺少 UIPanel 组件或 PanelId：Bare"));
    EXPECT_EQ(engine::GameObject::Find("Bare"), nullptr);
}

TEST_F(PanelTest, ClosePanelFadesOutAndClearsTheCurrentPanel) {
    UIPanelManager* m = Boot({"A"});
    m->OpenPanel("A", true, false);
    engine.RunSeconds(0.3);
    PanelProbe* a = Cached("A");
    int calls = 0;
    m->ClosePanel("A", [&] { ++calls; });
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(m->CurrentPanel(), nullptr);
    // Logically closed but still active: the object has to stay visible until its fade-out ends,
    // and is deactivated then.
    EXPECT_TRUE(a->gameObject()->ActiveSelf());
    engine.RunSeconds(0.3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a->closeCompletes, 1);
    EXPECT_FALSE(a->gameObject()->ActiveSelf());
    // Closing a closed panel only calls back.
    a->Close([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    // The second close found the panel already closed, so it ran the callback without the closing
    // hook.
    EXPECT_EQ(a->closes, 1);
}

TEST_F(PanelTest, ScenePanelsRegisterOnceAndUnregisterWhenDestroyed) {
    auto make = [](const char* name) {
        engine::GameObject* g = engine::CreateGameObject(name);
        // Inactive, so the id is set before the panel can wake. It also shows that the manager's
        // scan at start finds inactive panels.
        g->SetActive(false);
        auto* p = g->AddComponent<PanelProbe>();
        p->m_PanelId = "Review";
        return p;
    };
    PanelProbe* first = make("First");
    make("Second");
    engine::LogCapture cap;
    UIPanelManager* m = Boot({});
    EXPECT_TRUE(cap.Contains("注册面板：Review"));
    EXPECT_TRUE(cap.Contains(engine::LogType::Warning, "面板已存在：Review"));
    EXPECT_TRUE(cap.Contains("批量注册了 2 个面板"));

    m->OpenPanel("Review", true, false);
    // The first panel registered under an id keeps it; the second is turned away with the warning.
    EXPECT_TRUE(first->IsOpen());
    engine::Destroy(first->gameObject());
    // Destruction takes effect at the end of the frame, and the panel unregisters itself then.
    engine.RunFrames(1);
    EXPECT_TRUE(cap.Contains("取消注册面板：Review"));
    cap.Clear();
    m->OpenPanel("Review", true, false);
    // The panel that was turned away does not take over the free id, and Boot was given no
    // templates, so nothing is left to open.
    EXPECT_TRUE(cap.Contains(engine::LogType::Error, "未找到面板预制体：Review"));
}

TEST_F(PanelTest, InstantFormsSwitchInsideTheCall) {
    UIPanelManager* m = Boot({"A"});
    m->OpenPanel("A", false, false);
    PanelProbe* a = Cached("A");
    // No frame runs anywhere in this test, so every state checked was reached inside the call
    // before it.
    a->CloseInstant();
    EXPECT_FALSE(a->gameObject()->ActiveSelf());
    int calls = 0;
    a->OpenInstant([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(a->gameObject()->GetComponent<engine::CanvasGroup>()->Alpha(), 1.f);
    m->CloseAllPanels();
    EXPECT_FALSE(a->IsOpen());
    EXPECT_FALSE(a->gameObject()->ActiveSelf());
}

// ---------------------------------------------------------------- fader

class FaderTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        UIPanelFaderService::ResetForTesting();
        engine.SetFrameSeconds(0.01);
        fader = UIPanelFaderService::Instance();
        target = engine::CreateGameObject("Target");
        // Starts inactive so that the tests can see a fade-in activate the object itself.
        target->SetActive(false);
        cg = target->AddComponent<engine::CanvasGroup>();
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1.f);
        GameTest::TearDown();
    }
    UIPanelFaderService* fader = nullptr;
    engine::GameObject* target = nullptr;
    engine::CanvasGroup* cg = nullptr;
};

TEST_F(FaderTest, DefaultFadesRunOnRealTimeAndGiveInputBackAtHalfAlpha) {
    // With game time stopped, a fade driven by scaled time would never finish. The negative
    // durations below select the default lengths.
    engine::Time::SetTimeScale(0.f);
    int done = 0;
    fader->Show(target, -1.f, [&] { ++done; });
    EXPECT_TRUE(target->ActiveSelf());
    // Both flags collect over all frames of the fade: one turns true if input comes back below
    // half alpha, the other turns false if it is still missing from half alpha on.
    bool inputBeforeHalf = false, inputAfterHalf = true;
    float seconds = 0.f;
    // The one-second limit ends the loop even if the fade never completes, and the check on done
    // then reports it.
    while (done == 0 && seconds < 1.f) {
        if (cg->Alpha() < 0.5f && cg->Interactable()) inputBeforeHalf = true;
        if (cg->Alpha() >= 0.5f && !cg->Interactable()) inputAfterHalf = false;
        engine.Frame(0.01);
        seconds += 0.01f;
    }
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(seconds, 0.15f, 0.025f);
    EXPECT_FALSE(inputBeforeHalf);
    EXPECT_TRUE(inputAfterHalf);
    EXPECT_FLOAT_EQ(cg->Alpha(), 1.f);

    fader->Hide(target, -1.f, [&] { ++done; });
    EXPECT_FALSE(cg->Interactable()) << "a fade-out takes input away at once";
    engine.RunSeconds(0.09);
    // Still fading at 0.09 seconds and finished by 0.15, which brackets the default fade-out
    // length.
    EXPECT_TRUE(target->ActiveSelf());
    engine.RunSeconds(0.06);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(target->ActiveSelf());
    EXPECT_FLOAT_EQ(cg->Alpha(), 0.f);
}

TEST_F(FaderTest, ZeroDurationCompletesInsideTheCall) {
    bool done = false;
    fader->Show(target, 0.f, [&] { done = true; });
    // No frame has run, so a zero duration must set the final state and call back before Show
    // returns.
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(cg->Alpha(), 1.f);
    EXPECT_TRUE(cg->Interactable());
    EXPECT_TRUE(cg->BlocksRaycasts());
}

TEST_F(FaderTest, AReplacedFadeNeverCallsBack) {
    int shown = 0, hidden = 0;
    fader->Show(target, 0.2f, [&] { ++shown; });
    engine.RunSeconds(0.1);
    // Taken halfway through the 0.2 second fade-in. The fade-out has to continue from here, since
    // starting from full alpha would make the object flash.
    const float mid = cg->Alpha();
    fader->Hide(target, 0.2f, [&] { ++hidden; });
    EXPECT_NEAR(cg->Alpha(), mid, 0.1f) << "the fade-out starts from the current alpha";
    engine.RunSeconds(0.5);
    // The fade-out replaced the fade-in before it ended, so the first callback is dropped for
    // good, even after enough time for both.
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(hidden, 1);
    // A completion that starts another fade of the same object keeps that fade stoppable.
    fader->Show(target, 0.f, [&] { fader->Hide(target, 0.1f, [&] { ++hidden; }); });
    // The zero-length Show has already run its completion, which started a 0.1 second Hide. That
    // Hide must still be on record to be stopped here; if it were lost, it would finish,
    // deactivate the target and raise hidden to 2.
    fader->ShowInstant(target);
    engine.RunSeconds(0.3);
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(target->ActiveSelf());
}

TEST_F(FaderTest, DelayedButtonRevealAndItsReset) {
    target->SetActive(true);
    auto* button = target->AddComponent<engine::Button>();
    struct Case {
        float delay;
        bool resetAt02;
        bool shown;
    };
    // The first case is reset at 0.2 seconds, inside its 0.5 second delay, so the button never
    // appears. The second needs 0.5 + 0.25 = 0.75 seconds and has 1.7 in all. The third begins its
    // fade without waiting.
    for (const Case c : {Case{0.5f, true, false}, Case{0.5f, false, true}, Case{0.f, false, true}}) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " reset " << c.resetAt02);
        int done = 0;
        fader->ShowButtonAfterDelay(target, c.delay, 0.25f, [&] { ++done; });
        // Input is taken away at the start even with no delay. In the third case the button was
        // left usable by the second, so the call itself must have switched it off.
        EXPECT_FALSE(button->interactable);
        engine.RunSeconds(0.2);
        if (c.resetAt02) fader->ResetButtonState(target);
        engine.RunSeconds(1.5);
        EXPECT_EQ(done, c.shown ? 1 : 0);
        EXPECT_FLOAT_EQ(cg->Alpha(), c.shown ? 1.f : 0.f);
        EXPECT_EQ(button->interactable, c.shown);
        EXPECT_EQ(cg->Interactable(), c.shown);
        // A waiting or reset button is hidden by zero alpha, not by deactivating its object.
        EXPECT_TRUE(target->ActiveSelf());
    }
}

TEST_F(FaderTest, MissingObjectsAreIgnored) {
    int calls = 0;
    fader->Show(nullptr, -1.f, [&] { ++calls; });
    fader->HideInstant(nullptr, [&] { ++calls; });
    fader->ShowButtonAfterDelay(nullptr, 0.f, 0.f, [&] { ++calls; });
    fader->ResetButtonState(nullptr);
    // A null target drops the callback too, even for the instant and zero-length forms that
    // otherwise call back at once.
    EXPECT_EQ(calls, 0);
}

}  // namespace
