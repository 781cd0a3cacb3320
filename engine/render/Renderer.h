#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Material.h"

namespace engine {

class Camera;
class Mesh;
class Texture;

// The triangles of one camera pass: renderers submit world-space geometry; Flush sorts it back
// to front (by sorting order first) and draws it through SDL's geometry renderer.
class RenderQueue {
public:
    struct Vert {
        Vector3 p;  // world space on submission
        Color c;
        Vector2 uv;
    };

    // `viewport` in target pixels, origin top-left.
    RenderQueue(const Camera& camera, Rect viewport);
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // Unlit triangle in world space; `tex` must live until Flush.
    void Triangle(const Vert& a, const Vert& b, const Vert& c, const Texture* tex, int sortingOrder,
                  float depthBias = 0.0f);
    // Flat-shaded mesh with back faces culled and, when the material asks, its sharp edges outlined.
    void MeshTriangles(const Mesh& mesh, const Matrix4x4& localToWorld, const Material& mat,
                       int sortingOrder);
    // The same, but may be done later on the render system's workers (before Flush or
    // TriangleCount) in the same order as if done now; `mat` must live until then.
    void QueueMesh(std::shared_ptr<const Mesh> mesh, const Matrix4x4& localToWorld, const Material& mat,
                   int sortingOrder);
    // Quad strip of world points facing the camera (lines, trails); widths in world units.
    void Ribbon(const std::vector<Vector3>& points, const std::vector<float>& widths,
                const std::vector<Color>& colors, int sortingOrder, bool loop = false);

    // Camera-space helpers.
    Vector3 CameraPosition() const noexcept { return camPos_; }
    Vector3 ToEye(const Vector3& world) const;  // x right, y up, z forward (distance)
    size_t TriangleCount() const;
    // Screen pixels one world unit spans at this point (0 behind the camera).
    float PixelsPerUnitAt(const Vector3& world) const;

    void Flush();

    // The fixed light: direction toward the light, and the ambient share.
    static Vector3 LightDirection();
    static constexpr float kAmbient = 0.42f;

private:
    struct EyeVert {
        Vector3 e;  // eye space
        Color c;
        Vector2 uv;
    };
    // Laid out as SDL_Vertex.
    struct PackedVert {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    struct Tri {
        PackedVert v[3];
        const Texture* tex;
        int order;
        float depth;
        bool opaque;
        bool flat;  // one colour on all three vertices
    };
    struct MeshJob {
        std::shared_ptr<const Mesh> mesh;
        Matrix4x4 localToWorld;
        const Material* material;
        const Texture* tex;
        int order;
        size_t at;  // triangles queued before it
    };
    static void Push(std::vector<Tri>& out, const float* sx, const float* sy, const Color* c,
                     const Vector2* uv, const Texture* tex, int order, float depth);
    // `seal`: grow an opaque triangle by half a pixel so neighbours leave no cracks between them.
    // `screen`, when set: the three vertices already projected (all in front of the near plane).
    void EyeTriangle(std::vector<Tri>& out, const EyeVert& a, const EyeVert& b, const EyeVert& c,
                     const Texture* tex, int order, float depth, bool seal = false,
                     const Vector2* screen = nullptr) const;
    static void ScreenQuad(std::vector<Tri>& out, Vector2 a, Vector2 b, float width, Color c, int order,
                           float depth);
    // True when every one of a mesh's vertices (eye space) is in front of the near plane and so
    // far past one side of the viewport that neither its faces nor its edge lines reach it.
    // Keeps each vertex's projection in `screen`; `projected` says whether all were.
    bool OffViewport(const std::vector<Vector3>& eye, float edgeWidth, std::vector<Vector2>& screen,
                     bool& projected) const;
    // Safe to call from several threads at once with different `out`.
    void MeshInto(std::vector<Tri>& out, const Mesh& mesh, const Matrix4x4& localToWorld, const Material& mat,
                  const Texture* tex, int sortingOrder) const;
    // How Flush draws a triangle on the offscreen target: through SDL, as a general triangle of
    // SoftRaster, or as a flat opaque fill of the returned RGBA (never 0 or 1).
    static constexpr uint32_t kSdl = 0, kGeneral = 1;
    static uint32_t DirectKind(const Tri& t);
    // Runs the queued meshes and puts their triangles in submission order.
    void Resolve() const;
    bool Project(const Vector3& eye, float& sx, float& sy) const;

    Vector3 camPos_;
    Matrix4x4 worldToEye_;
    bool ortho_ = false;
    float near_ = 0.3f, far_ = 1000.0f;
    float sxScale_ = 1, syScale_ = 1;  // eye units to ndc
    Rect vp_;
    mutable std::vector<Tri> tris_;
    mutable std::vector<MeshJob> jobs_;
};

// Base of everything a camera draws. Collected from the active scene each frame.
class Renderer : public Component {
public:
    int sortingOrder = 0;
    std::shared_ptr<Material> sharedMaterial;

    // A copy owned by this renderer, made on first call (later changes to the shared one no
    // longer show here).
    Material* material();
    // The material in use: the own copy, the shared one, or the default.
    const Material& ActiveMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m) {
        sharedMaterial = std::move(m);
        ownsMaterial_ = false;
    }

    // Layer test against the camera's culling mask happens before this is called.
    virtual void Render(RenderQueue& queue) = 0;

private:
    bool ownsMaterial_ = false;
};

}  // namespace engine
