#pragma once

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

// Chooses the mesh of a MeshRenderer: an explicit mesh, or a primitive shape.
class MeshFilter : public Component {
public:
    PrimitiveType primitive = PrimitiveType::Cube;
    std::shared_ptr<Mesh> mesh;

    std::shared_ptr<Mesh> SharedMesh() const { return mesh ? mesh : Mesh::Primitive(primitive); }
};

// Draws the MeshFilter's mesh on the same object, flat shaded.
class MeshRenderer : public Renderer {
public:
    void Render(RenderQueue& queue) override;
};

// A new object with a MeshFilter of the shape and a MeshRenderer.
GameObject* CreatePrimitive(PrimitiveType type, std::string name = "", Transform* parent = nullptr);

}  // namespace engine
