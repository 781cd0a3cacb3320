/*
 * Writes small JSON templates to a directory of its own, loads them through the resource system
 * and looks at the components they produce. An ease given by name must arrive as the matching enum
 * value and must also shape a running fade. A name that is no ease must make the whole load fail
 * with an error that quotes it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/UIShowManager.h"
#include "tests/game/GameTestSupport.h"

namespace {

// Fields the scene sets per object, written in a template.
class PanelTemplateFieldsTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        HomePanel::ResetForTesting();
        root = DataDir() / "assets";
        std::filesystem::create_directories(root);
        engine::Resources::SetRoot(root.string());
    }
    void TearDown() override {
        // Without this, a template cached under the same name could be served after the root has
        // changed.
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        GameTest::TearDown();
    }
    engine::GameObject* Load(const std::string& name, const std::string& json) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Load reads the text back.
        std::ofstream(root / (name + ".json")) << json;
        std::string error;
        auto t = engine::Resources::Load<engine::Template>(name, &error);
        EXPECT_TRUE(t) << error;
        // A failed load is only recorded by the EXPECT above, so callers have to check for null
        // before using the result.
        return t ? engine::Instantiate(t) : nullptr;
    }
    std::filesystem::path root;
};

}  // namespace

TEST_F(PanelTemplateFieldsTest, EasesAreSetByName) {
    engine::GameObject* g = Load("Services", R"({"objects": [
        {"name": "Services", "components": [
            {"type": "UIShowManager", "fields": {"fadeEaseType": "Linear", "fadeAnimationDuration": 1}},
            {"type": "HomePanel", "fields": {"specialHintEase": "OutBack"}}]}]})");
    ASSERT_TRUE(g);
    auto* show = g->GetComponent<UIShowManager>();
    EXPECT_EQ(show->fadeEaseType, engine::Ease::Linear);
    EXPECT_EQ(g->GetComponent<HomePanel>()->specialHintEase, engine::Ease::OutBack);

    // The ease is the one the fade uses: linear is half-way at half the time (out-quad 0.75).
    engine.SetFrameSeconds(0.05);
    engine::GameObject* panel = engine::CreateGameObject("Panel");
    auto* group = panel->AddComponent<engine::CanvasGroup>();
    // With -1 the fade takes the configured fadeAnimationDuration of 1 s, so 0.5 s is half-way.
    // Out-quad would give 1 - 0.5 * 0.5 = 0.75, far outside the tolerance of 0.03.
    show->ShowUI(panel, -1.f);
    engine.RunSeconds(0.5);
    EXPECT_NEAR(group->Alpha(), 0.5f, 0.03f);

    std::string error;
    std::ofstream(root / "BadEase.json")
        << R"({"objects": [{"components": [{"type": "UIShowManager", "fields": {"fadeEaseType": "Wobbly"}}]}]})";
    EXPECT_FALSE(engine::Resources::Load<engine::Template>("BadEase", &error));
    EXPECT_NE(error.find("Wobbly"), std::string::npos) << error;
}
