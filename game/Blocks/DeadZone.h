#pragma once

// A kill volume: the hero dies on entering it unless it is protected.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class BoxCollider;
class Collider;
}  // namespace engine

namespace Korvane::Blocks {

class DeadZone : public engine::Component {
public:
    static constexpr float kLiftAboveTop = 0.5f;

    engine::Ref<engine::BoxCollider> m_BoxCollider;

protected:
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    void PrepareTrigger();
};

}  // namespace Korvane::Blocks
