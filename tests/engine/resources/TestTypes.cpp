/*
 * Makes the shared test types known to the engine by name, so that JSON text can refer to them and
 * have their members filled in. The registrations stand at namespace scope, and the sprite loader
 * is installed by the initialiser of a static, so a test has no setup call to make for them. The
 * temporary folder helper creates a directory on construction, fills it on request and deletes it
 * on destruction.
 */
#include "TestTypes.h"

#include <unistd.h>

#include <fstream>

#include "engine/core/TypeRegistry.h"
#include "engine/resources/Resources.h"

namespace restest {

std::vector<std::string>* Mover::awakeLog = nullptr;
bool Thrower::fail = false;

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-res-XXXXXX").string();
    // mkdtemp replaces the six X characters inside tmpl itself, hence the writable buffer, and
    // returns that same buffer, which path_ copies before tmpl goes away.
    path_ = mkdtemp(tmpl.data());
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec; a filesystem_error leaving this
    // destructor would end the process.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& rel, const std::string& text) const {
    std::filesystem::path p = std::filesystem::path(path_) / rel;
    // An ofstream creates no folders: for "a/Good.json" the folder a must exist first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

}  // namespace restest

REGISTER_ENUM(restest::Kind, {"Normal", restest::Kind::Normal}, {"Fast", restest::Kind::Fast});

REGISTER_RECORD(restest::Waypoint) {
    t.Field("at", &restest::Waypoint::at);
    t.Field("wait", &restest::Waypoint::wait);
}

REGISTER_COMPONENT(restest::Mover) {
    t.Base<engine::Component>();
    t.Field("speed", &restest::Mover::speed);
    t.Field("label", &restest::Mover::label);
    t.Field("target", &restest::Mover::target);
    t.Field("anchor", &restest::Mover::anchor);
    t.Field("buddy", &restest::Mover::buddy);
    t.Field("spawn", &restest::Mover::spawn);
    t.Field("sprite", &restest::Mover::sprite);
    t.Field("kind", &restest::Mover::kind);
    t.Field("small", &restest::Mover::small);
    t.Field("tint", &restest::Mover::tint);
    t.Field("ids", &restest::Mover::ids);
    t.Field("path", &restest::Mover::path);
}

REGISTER_COMPONENT(restest::Thrower) {
    t.Base<engine::Component>();
}

REGISTER_COMPONENT(restest::TestRect) {
    t.Base<engine::Transform>();
    t.Field("size", &restest::TestRect::size);
}

REGISTER_RECORD(restest::TestLevelInfo) {
    t.Field("prefabName", &restest::TestLevelInfo::prefabName);
    t.Field("hasSkinReward", &restest::TestLevelInfo::hasSkinReward);
    t.Field("rewardSkinIndex", &restest::TestLevelInfo::rewardSkinIndex);
    t.Field("kind", &restest::TestLevelInfo::kind);
}

REGISTER_RECORD(restest::TestLevelOrder) {
    t.Field("levelPrefabPath", &restest::TestLevelOrder::levelPrefabPath);
    t.Field("levels", &restest::TestLevelOrder::levels);
    t.Field("extras", &restest::TestLevelOrder::extras);
}
REGISTER_CONFIG(restest::TestLevelOrder);

namespace {
// Text files stand in for sprites.
[[maybe_unused]] const bool g_spriteLoader = [] {
    engine::AssetLoader l;
    l.type = std::type_index(typeid(restest::TestSprite));
    l.kind = "sprite";
    l.extensions = {".txt"};
    l.load = [](const std::string& file, const std::string&, std::string&) -> std::shared_ptr<engine::Asset> {
        auto s = std::make_shared<restest::TestSprite>();
        // Extraction stops at whitespace, so text gets just the first word of the file.
        std::ifstream(file) >> s->text;
        return s;
    };
    engine::AssetLoaders::Register(std::move(l));
    return true;
}();
}  // namespace
