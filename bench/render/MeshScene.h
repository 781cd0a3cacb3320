/*
 * Builds a repeatable mesh scene for the render benchmarks, with a camera looking at a grid of
 * primitives. Position, kind and tilt all follow from the object's index, so equal arguments give
 * equal scenes.
 */
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace bench {

// Meshes of the game's kinds (blocks with edges, spheres, capsules, cylinders) filling a
// portrait view; returns the camera's object.
inline engine::GameObject* BuildMeshScene(engine::Engine& eng, int count, bool cubesOnly) {
    using namespace engine;
    GameObject* cam = eng.GetScene().CreateGameObject("Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPosition({0, 0, -16});
    cam->AddComponent<Camera>();
    auto block = std::make_shared<Material>();
    block->color = Color(0.17f, 0.19f, 0.26f);
    block->edgeWidth = 2;
    auto bright = std::make_shared<Material>();
    bright->color = Color(0.25f, 0.8f, 1.0f);
    const PrimitiveType kinds[] = {PrimitiveType::Cube, PrimitiveType::Cube, PrimitiveType::Sphere,
                                   PrimitiveType::Capsule, PrimitiveType::Cylinder};
    for (int i = 0; i < count; ++i) {
        // Two of every five objects are cubes in the mixed scene.
        const PrimitiveType k = cubesOnly ? PrimitiveType::Cube : kinds[i % 5];
        GameObject* g = CreatePrimitive(k);
        // Rows hold 15 objects: number 31 is column 1, row 2, at (-3.86, -6.7, 0.3), turned by 217
        // % 90 = 37 degrees.
        g->transform()->SetPosition({-4.5f + (i % 15) * 0.64f, -8.5f + (i / 15) * 0.9f, (i % 3) * 0.3f});
        g->transform()->SetLocalScale(Vector3::One() * 0.55f);
        g->transform()->SetEulerAngles({0, 0, static_cast<float>(i * 7 % 90)});
        // All objects share two materials, so `count` adds none.
        g->GetComponent<MeshRenderer>()->SetSharedMaterial(k == PrimitiveType::Cube ? block : bright);
    }
    return cam;
}

}  // namespace bench
