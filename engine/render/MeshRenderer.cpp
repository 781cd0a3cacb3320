/*
 * Picks the mesh an object shows, from its MeshFilter or the shared primitives, and hands it to
 * the render queue with the object's matrix, material and sorting order.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

void MeshRenderer::Render(RenderQueue& queue) {
    const MeshFilter* f = gameObject()->GetComponent<MeshFilter>();
    if (!f) return;
    const Matrix4x4 m = transform()->LocalToWorldMatrix();
    std::shared_ptr<Mesh> mesh = f->mesh;
    if (!mesh) {
        // Round primitives smaller than this on screen use the coarse mesh.
        constexpr float kCoarseBelowPixels = 40.0f;
        const Vector3 s = m.LossyScale();
        const bool tall = f->primitive == PrimitiveType::Capsule || f->primitive == PrimitiveType::Cylinder;
        // Capsules and cylinders are 2 units tall at scale 1. A capsule scaled (1, 3, 1) has size
        // 6; at 5 pixels per unit that is 30 pixels, so it goes coarse.
        const float size = std::max({s.x, s.y * (tall ? 2.0f : 1.0f), s.z});
        mesh =
            Mesh::Primitive(f->primitive, queue.PixelsPerUnitAt(m.GetPosition()) * size < kCoarseBelowPixels);
    }
    if (!mesh || mesh->triangles.empty()) return;
    // Catches meshes whose normals were never built. An edit that keeps the face count must call
    // RecalculateEdges itself.
    if (mesh->faceNormals.size() != static_cast<size_t>(mesh->FaceCount())) mesh->RecalculateEdges();
    queue.QueueMesh(std::move(mesh), m, ActiveMaterial(), sortingOrder);
}

GameObject* CreatePrimitive(PrimitiveType type, std::string name, Transform* parent) {
    static const char* names[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
    if (name.empty()) name = names[static_cast<int>(type)];
    Scene* scene = Scene::Active();
    // Without an active scene nothing is created and the caller gets null.
    if (!scene) return nullptr;
    GameObject* g = scene->CreateGameObject(std::move(name), parent);
    g->AddComponent<MeshFilter>()->primitive = type;
    g->AddComponent<MeshRenderer>();
    return g;
}

}  // namespace engine
