#pragma once

// Effect instances made ahead of play (a bomb's blast), placed and played when asked and put
// back after their lifetime, so that playing one takes nothing from the heap. A spare plays as
// a fresh instance made at that moment would: its own ids come from the spare range (objects
// made later keep their ids), the ids a fresh instance would have taken are taken when it
// plays, and its particle systems are seeded from those. Its objects keep their spare ids, so
// what orders by instance id (physics contacts and queries) sees them after everything else:
// meant for effects without colliders, as the blasts are.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class GameObject;
class Template;
class Transform;
}  // namespace engine

namespace Korvane::Weapons {

class EffectSpares : public engine::Component {
public:
    // One more idle spare of `t`, made now (call it when the effect's user is made).
    static void Reserve(const std::shared_ptr<engine::Template>& t);
    // One spare of `t` fewer (its user is gone): an idle one goes now, a playing one on return.
    static void Release(const std::shared_ptr<engine::Template>& t);
    // `t` played at a world placement for `lifetime` scaled seconds: an idle spare when there is
    // one, else a fresh instance destroyed after the lifetime. The instance root, or null.
    static engine::GameObject* Play(const std::shared_ptr<engine::Template>& t,
                                    const engine::Vector3& position, const engine::Quaternion& rotation,
                                    float lifetime);

    static EffectSpares* Instance() { return s_instance.Get(); }
    size_t IdleCount(const engine::Template* t) const;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    struct Spare {
        std::shared_ptr<engine::Template> t;
        engine::Ref<engine::GameObject> root;
        uint64_t firstId = 0;  // lowest id among the instance's objects
        uint64_t idCount = 0;  // ids a fresh instance takes
        double due = 0.0;      // scaled time of the return, while playing
        bool playing = false;
        bool surplus = false;  // destroyed on return
    };
    static EffectSpares* Get();
    void Return(Spare& s);

    engine::Ref<engine::Transform> idle_;
    std::vector<Spare> spares_;
    static inline engine::Ref<EffectSpares> s_instance;
};

}  // namespace Korvane::Weapons
