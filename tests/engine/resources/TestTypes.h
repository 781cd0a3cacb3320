#pragma once

// Registered types and helpers shared by the resources tests.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"
#include "engine/resources/Template.h"

namespace restest {

enum class Kind { Normal, Fast };

struct Waypoint {
    engine::Vector2 at;
    float wait = 0.f;
};

struct TestSprite : engine::Asset {
    std::string text;
};

// Records what it saw when it woke: the order of wake-ups and whether its references were set.
class Mover : public engine::Component {
public:
    float speed = 1.f;
    std::string label;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Transform> anchor;
    engine::Ref<Mover> buddy;
    std::shared_ptr<engine::Template> spawn;
    std::shared_ptr<TestSprite> sprite;
    Kind kind = Kind::Normal;
    int8_t small = 0;
    engine::Color tint;
    std::vector<int> ids;
    std::vector<Waypoint> path;

    bool targetSetAtAwake = false;
    int enables = 0;
    static std::vector<std::string>* awakeLog;

    void Awake() override {
        targetSetAtAwake = static_cast<bool>(target);
        if (awakeLog) awakeLog->push_back(gameObject()->name);
    }
    void OnEnable() override { ++enables; }
};

class TestRect : public engine::Transform {
public:
    engine::Vector2 size;
};

struct TestLevelInfo {
    std::string prefabName;
    bool hasSkinReward = false;
    int rewardSkinIndex = -1;
    Kind kind = Kind::Normal;
};

struct TestLevelOrder {
    std::string levelPrefabPath;
    std::vector<TestLevelInfo> levels;
    std::vector<std::shared_ptr<engine::Template>> extras;
};

// Throws from its constructor while `fail` is set.
class Thrower : public engine::Component {
public:
    static bool fail;
    Thrower() {
        if (fail) throw std::runtime_error("constructor failed");
    }
};

// A component type the registry does not know.
class Unregistered : public engine::Component {};

inline std::string FixtureDir() {
    return std::string(KORVANE_SOURCE_DIR) + "/tests/engine/resources/fixtures";
}

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    void Write(const std::string& rel, const std::string& text) const;

private:
    std::string path_;
};

}  // namespace restest
