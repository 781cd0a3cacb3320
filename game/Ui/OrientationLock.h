#pragma once

#include "engine/core/Component.h"

// Fixes 60 frames per second and portrait orientation at creation.
class OrientationLock : public engine::Component {
protected:
    void Awake() override;
};
