#pragma once

// Authoring settings of the collider baker; nothing runs at play time.
#include <string>

#include "engine/core/Component.h"

class PolygonToMeshCollider : public engine::Component {
public:
    float depth = 1.f;
    std::string savePath = "Assets/GeneratedColliders";
    bool cleanupAfterBake = true;
    bool isConvex = false;
};
