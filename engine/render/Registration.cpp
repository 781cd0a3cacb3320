/*
 * Registers the rendering enums, the Rect record and the rendering components with the type
 * registry, pairing each name string with a value or a member pointer. Components name their base
 * through t.Base, so the fields common to renderers are listed once, under Renderer. The names are
 * separate from the C++ identifiers: renaming a member does not change its string.
 */
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"

REGISTER_ENUM(engine::CameraClearFlags, {"Skybox", engine::CameraClearFlags::Skybox},
              {"SolidColor", engine::CameraClearFlags::SolidColor},
              {"Depth", engine::CameraClearFlags::Depth}, {"Nothing", engine::CameraClearFlags::Nothing});

// Names and values are paired explicitly here, whereas the name tables in Mesh::Primitive and
// CreatePrimitive depend on the enum's order. A new shape has to be added to all three.
REGISTER_ENUM(engine::PrimitiveType, {"Sphere", engine::PrimitiveType::Sphere},
              {"Capsule", engine::PrimitiveType::Capsule}, {"Cylinder", engine::PrimitiveType::Cylinder},
              {"Cube", engine::PrimitiveType::Cube}, {"Plane", engine::PrimitiveType::Plane},
              {"Quad", engine::PrimitiveType::Quad});

// A plain record: it has fields but names no base.
REGISTER_RECORD(engine::Rect) {
    t.Field("x", &engine::Rect::x);
    t.Field("y", &engine::Rect::y);
    t.Field("width", &engine::Rect::width);
    t.Field("height", &engine::Rect::height);
}

REGISTER_COMPONENT(engine::Camera) {
    t.Base<engine::Component>();
    t.Field("orthographic", &engine::Camera::orthographic);
    t.Field("fieldOfView", &engine::Camera::fieldOfView);
    t.Field("orthographicSize", &engine::Camera::orthographicSize);
    t.Field("nearClipPlane", &engine::Camera::nearClipPlane);
    t.Field("farClipPlane", &engine::Camera::farClipPlane);
    t.Field("backgroundColor", &engine::Camera::backgroundColor);
    t.Field("clearFlags", &engine::Camera::clearFlags);
    // RenderSystem::OnRender draws lower depths first among cameras with the same kind of target.
    t.Field("depth", &engine::Camera::depth);
    t.Field("rect", &engine::Camera::rect);
    t.Field("cullingMask", &engine::Camera::cullingMask);
    // When set, the camera is drawn before those that have no texture, whatever its depth.
    t.Field("targetTexture", &engine::Camera::targetTexture);
}

REGISTER_COMPONENT(engine::Renderer) {
    t.Base<engine::Component>();
    // MeshRenderer::Render passes this on to the queue with each mesh.
    t.Field("sortingOrder", &engine::Renderer::sortingOrder);
    t.Field("sharedMaterial", &engine::Renderer::sharedMaterial);
}

REGISTER_COMPONENT(engine::MeshFilter) {
    t.Base<engine::Component>();
    // Takes effect just while `mesh` is null; an explicit mesh wins.
    t.Field("primitive", &engine::MeshFilter::primitive);
    t.Field("mesh", &engine::MeshFilter::mesh);
}

// Has no fields of its own: what it draws is set on the MeshFilter of the same object.
REGISTER_COMPONENT(engine::MeshRenderer) {
    t.Base<engine::Renderer>();
}

REGISTER_COMPONENT(engine::SpriteRenderer) {
    t.Base<engine::Renderer>();
    t.Field("sprite", &engine::SpriteRenderer::sprite);
    t.Field("color", &engine::SpriteRenderer::color);
    t.Field("flipX", &engine::SpriteRenderer::flipX);
    t.Field("flipY", &engine::SpriteRenderer::flipY);
    t.Field("size", &engine::SpriteRenderer::size);
}

REGISTER_COMPONENT(engine::LineRenderer) {
    t.Base<engine::Renderer>();
    t.Field("positions", &engine::LineRenderer::positions);
    t.Field("startWidth", &engine::LineRenderer::startWidth);
    t.Field("endWidth", &engine::LineRenderer::endWidth);
    t.Field("startColor", &engine::LineRenderer::startColor);
    t.Field("endColor", &engine::LineRenderer::endColor);
    t.Field("useWorldSpace", &engine::LineRenderer::useWorldSpace);
    t.Field("loop", &engine::LineRenderer::loop);
}

// Shares the width and colour names with LineRenderer but repeats them, because its base is
// Renderer.
REGISTER_COMPONENT(engine::TrailRenderer) {
    t.Base<engine::Renderer>();
    t.Field("time", &engine::TrailRenderer::time);
    t.Field("startWidth", &engine::TrailRenderer::startWidth);
    t.Field("endWidth", &engine::TrailRenderer::endWidth);
    t.Field("startColor", &engine::TrailRenderer::startColor);
    t.Field("endColor", &engine::TrailRenderer::endColor);
    t.Field("minVertexDistance", &engine::TrailRenderer::minVertexDistance);
    t.Field("emitting", &engine::TrailRenderer::emitting);
}
