#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Ray.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Texture.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// Projects the scene. Looks along its transform's +Z. Screen points are pixels with the origin
// at the bottom-left, y up, z = distance in front of the camera; viewport points are 0..1.
class Camera : public Component {
public:
    Camera();
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    bool orthographic = false;
    float fieldOfView = 60.0f;      // vertical, degrees
    float orthographicSize = 5.0f;  // half the view height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.09f, 0.10f, 0.14f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0.0f;     // cameras draw in ascending depth
    Rect rect{0, 0, 1, 1};  // viewport in the target, 0..1, origin bottom-left
    int cullingMask = -1;   // layers drawn
    std::shared_ptr<RenderTexture> targetTexture;

    // First enabled camera on an active object tagged "MainCamera".
    static Camera* Main();
    // The cameras on active objects of the active scene in hierarchy order, enabled or not
    // (kept while the scene's hierarchy stays the same).
    static const std::vector<Camera*>& InActiveScene();

    // Target size (the render texture's, or the screen's) times the viewport rect.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;
    Rect PixelRect() const;  // origin bottom-left

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The world-to-screen mapping as it stands now, for projecting many points in a row: the
    // results of WorldToScreenPoint without taking the matrix and the rectangle for each point.
    struct ScreenProjection {
        Matrix4x4 worldToCamera;
        bool orthographic = false;
        float orthographicSize = 0.f, tanHalfFov = 0.f, aspect = 1.f;
        Rect pixelRect;
        Vector3 ToViewport(const Vector3& world) const;
        Vector3 ToScreen(const Vector3& world) const;
    };
    ScreenProjection CurrentScreenProjection() const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    Matrix4x4 WorldToCameraMatrix() const;  // to camera space: x right, y up, z forward
    Matrix4x4 CameraToWorldMatrix() const;

    // Draws the scene's renderers as this camera sees them into the current target.
    void Render();

private:
    float TargetWidth() const;
    float TargetHeight() const;
    // Eye-space half extents of the view at distance 1 (perspective) or absolute (orthographic).
    float HalfHeightAt(float distance) const;
};

}  // namespace engine
