/*
 * Checks that a skin won as a level reward and a skin bought with coins are both worn, stored and
 * found again after a restart. Three isolated runs follow one another, each with its own
 * GameSession, and what passes between them is the preferences directory on disk. Their order
 * matters: the second expects skin 1 from the first, and the third expects the purchase and the
 * lower coin balance from the second. Each run answers with a text naming the first step that
 * failed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Process.h"
#include "engine/resources/Resources.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Characters/Hero.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/SkinPanel.h"
#include "game/Skins/PlayerSkinController.h"
#include "game/Skins/SkinOwnership.h"
#include "game/Skins/SkinSave.h"

namespace {

using namespace Korvane::Autoplay;
using Korvane::Managers::LevelManager;

// The body texture the in-level hero wears, or null.
std::shared_ptr<engine::Texture> HeroBody() {
    auto* hero = Korvane::Characters::Hero::Instance();
    PlayerSkinController* c = hero ? hero->GetComponentInChildren<PlayerSkinController>(true) : nullptr;
    engine::Renderer* body = c ? c->heroesBaseRenderer.Get() : nullptr;
    return body && body->sharedMaterial ? body->sharedMaterial->texture : nullptr;
}
// The index is not range-checked, so callers pass one that exists in the catalog. Comparing the
// result with HeroBody() compares pointers, so both must be the same loaded texture object and not
// just equal pixels.
std::shared_ptr<engine::Texture> SkinBody(int index) {
    auto catalog = engine::Resources::LoadConfig<SkinCatalog>("skins/SkinCatalog");
    return catalog ? catalog->items[static_cast<size_t>(index)].bodyTexture : nullptr;
}
// The game's preferences on disk in `dir`, as a real run keeps them.
void UseStore(const std::filesystem::path& dir) {
    // Each run calls this before it starts a level or creates the scene, so the game finds its
    // skins and coins in `dir`.
    engine::Preferences::Close();
    engine::Preferences::Open(dir);
}

}  // namespace

// A reward level won through the real game: the popup, its free skin applied, the next level's
// hero wearing it; then the gallery from the home screen buys a skin with coins; a new process
// finds both.
TEST(SkinRoad, ARewardSkinAndABoughtSkinSurviveARestart) {
    // The path is built once, out here, and captured by all three runs; the process id keeps test
    // processes running at the same time apart.
    const auto dir =
        std::filesystem::temp_directory_path() / ("korvane-skin-road-" + std::to_string(::getpid()));
    // Leftovers from an earlier run with the same process id could make a skin look owned before
    // it is won.
    std::filesystem::remove_all(dir);
    const auto names = LevelNames();
    int rewardLevel = -1;
    {
        auto order =
            engine::Resources::LoadConfig<Korvane::Managers::LevelOrderConfig>("config/LevelOrderConfig");
        // Stops at the first match. If entry 4 rewards skin 1, rewardLevel is 4, which also
        // indexes `names` and is passed to Start. With no match, or no config, it stays -1 and the
        // assertion below ends the test before -1 is used as an index.
        for (int i = 0; order && i < static_cast<int>(order->levelSequence.size()) && rewardLevel < 0; ++i)
            if (order->levelSequence[static_cast<size_t>(i)].hasSkinReward &&
                order->levelSequence[static_cast<size_t>(i)].rewardSkinIndex == 1)
                rewardLevel = i;
    }
    ASSERT_GE(rewardLevel, 0) << "a shipped level rewards skin 1";

    EXPECT_EQ(engine::RunIsolated([&]() -> std::string {
                  GameSession s(1);
                  UseStore(dir);
                  std::string error;
                  if (!s.Start(rewardLevel, error)) return "start: " + error;
                  auto solution = LoadSolution(names[static_cast<size_t>(rewardLevel)], &error);
                  if (!solution) return error;
                  bool won = false;
                  for (const AutoLaunch& l : solution->launches)
                      if (s.Launch(l).outcome == Outcome::Won) {
                          won = true;
                          break;
                      }
                  if (!won) return "the reward level was not won";
                  // Checked before the victory popup is handled, so ownership has to come from the
                  // win itself; the selection is checked after it.
                  if (!SkinOwnership::IsOwned(1)) return "the win did not give skin 1";
                  if (!s.ContinueAfterVictory(error)) return "after the victory: " + error;
                  if (SkinSave::LoadSelectedIndex(0) != 1) return "the popup's apply did not select skin 1";
                  if (LevelManager::Instance()->CurrentLevelIndex() != rewardLevel + 1)
                      return "no next level";
                  // Two null textures would compare equal, so a missing hero texture is ruled out
                  // first.
                  if (!HeroBody() || HeroBody() != SkinBody(1))
                      return "the next level's hero does not wear skin 1";
                  return "ok";
              }),
              "ok");

    EXPECT_EQ(engine::RunIsolated([&]() -> std::string {
                  GameSession s(1);
                  UseStore(dir);
                  if (HeroBody()) return "a scene before the start";
                  // Stored before the scene exists, so the game starts with this balance; the last
                  // run measures the spend against the same 1000.
                  engine::Preferences::SetInt(Korvane::Managers::CoinManager::COIN_SAVE_KEY, 1000);
                  auto scene = engine::Resources::Load<engine::Template>("scenes/Main");
                  if (!scene || !engine::Instantiate(scene)) return "no scene";
                  auto& engine = s.Engine();
                  if (!engine.RunUntil(
                          [] { return HomePanel::Instance() && Korvane::Characters::Hero::Instance(); }, 600))
                      return "no home screen";
                  if (HeroBody() != SkinBody(1)) return "the restarted hero does not wear skin 1";
                  if (!s.Press(HomePanel::Instance()->skinButton.Get(), 600)) return "the skin button";
                  SkinPanel* panel = engine::FindObjectOfType<SkinPanel>(true);
                  if (!panel || !engine.RunUntil([&] { return panel->IsOpen(); }, 120))
                      return "the gallery did not open";
                  SkinScrollSnap* grid = panel->scrollSnap.Get();
                  // Two numberings meet here: `local` is a position in this group, used by the
                  // grid, and `bought` is the catalog index, used for ownership and textures. With
                  // indices {0, 1, 4} and 4 the first Unlocked one, local is 2 and bought is 4.
                  const auto coins = panel->BuildGroupData(0).globalIndices;
                  int local = -1;
                  for (size_t i = 0; i < coins.size(); ++i)
                      if (SkinOwnership::GetSkinStatus(coins[i]) == SkinOwnership::SkinStatus::Unlocked) {
                          local = static_cast<int>(i);
                          break;
                      }
                  if (local < 0) return "no coin skin to buy";
                  const int bought = coins[static_cast<size_t>(local)];
                  engine.RunFrames(60);  // faded in
                  grid->SnapTo(local);
                  engine.RunFrames(30);  // scrolled to it
                  auto it = grid->ActiveItems().find(local);
                  if (it == grid->ActiveItems().end() || !it->second) return "the cell is not shown";
                  if (!s.Press(it->second->actionButton.Get(), 120)) return "the cell could not be tapped";
                  if (SkinOwnership::GetSkinStatus(bought) != SkinOwnership::SkinStatus::Owned)
                      return "not bought";
                  // Nothing is pressed between the purchase and this check, so buying alone must
                  // also put the skin on.
                  if (HeroBody() != SkinBody(bought)) return "the hero does not wear the bought skin";
                  // The index depends on the catalog, so only the prefix is compared: rfind gives
                  // 0 for "bought 4" but npos for "not bought".
                  return "bought " + std::to_string(bought);
              }).rfind("bought ", 0),
              0u);

    EXPECT_EQ(engine::RunIsolated([&]() -> std::string {
                  GameSession s(1);
                  UseStore(dir);
                  const int selected = SkinSave::LoadSelectedIndex(0);
                  // 0 is the fallback when nothing is stored and 1 is the reward skin, so a
                  // selection above 1 has to be the purchase.
                  if (selected <= 1 || !SkinOwnership::IsOwned(selected) || !SkinOwnership::IsOwned(1))
                      return "the stored skins were lost";
                  if (engine::Preferences::GetInt(Korvane::Managers::CoinManager::COIN_SAVE_KEY, 0) >= 1000)
                      return "the spend was lost";
                  std::string error;
                  if (!s.Start(0, error)) return "start: " + error;
                  if (HeroBody() != SkinBody(selected)) return "the hero does not wear the stored skin";
                  return "ok";
              }),
              "ok");
    // The runs report through EXPECT, so a failed one still reaches this cleanup.
    std::filesystem::remove_all(dir);
}
