#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/GameLayers.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"

namespace korvane_test {

// The shipped boss templates, instantiated into a scene without gravity, and the counts of the
// hero's deaths and the enemies' deaths.
class BossTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
        heroDeaths = enemyDeaths = 0;
        heroToken = Hero::OnHeroDeath.Add([this] { ++heroDeaths; });
        enemyToken = EnemyBase::OnEnemyDeath.Add([this](engine::GameObject*) { ++enemyDeaths; });
    }
    void TearDown() override {
        Hero::OnHeroDeath.Remove(heroToken);
        EnemyBase::OnEnemyDeath.Remove(enemyToken);
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        EnemyTest::TearDown();
    }
    // The boss at `x` on the ground, its fields set by `setup` before its first frame.
    template <typename T, typename F>
    T* SpawnBoss(const char* name, float x, F&& setup) {
        auto tpl = engine::Resources::Load<engine::Template>(std::string("enemies/") + name);
        if (!tpl) return nullptr;
        engine::GameObject* go = engine::Instantiate(tpl);
        go->transform()->SetPosition({x, 0.f, 0.f});
        T* boss = go->GetComponent<T>();
        setup(*boss);
        return boss;
    }
    Hero* HeroAt(engine::Vector3 p) {
        Hero* hero = MakeHero(p.x);
        hero->gameObject()->layer = Korvane::kLayerHero;
        hero->transform()->SetPosition(p);
        return hero;
    }
    void MakeWall(engine::Vector3 at, engine::Vector3 size) {
        engine::GameObject* go = engine::CreateGameObject("Wall");
        go->layer = Korvane::kLayerWall;
        go->transform()->SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->size = size;
    }
    int heroDeaths = 0, enemyDeaths = 0;
    engine::EventToken heroToken = 0, enemyToken = 0;
};

}  // namespace korvane_test
