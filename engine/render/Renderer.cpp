/*
 * Turns world-space triangles, meshes and ribbons into coloured screen triangles, sorts them and
 * draws them, and gives a renderer its own copy of a material when one is asked for. A RenderQueue
 * takes its view from one camera at construction. Triangle, Ribbon and MeshTriangles append to
 * tris_ at once, while QueueMesh may just note a job that Resolve later expands on the workers and
 * splices in at its place. Flush resolves, sorts by order and depth, then sends runs to the
 * frame's DrawList or to SDL in batches. Scratch buffers are thread_local and keep their capacity,
 * so code running on a worker has to be handed the caller's buffers by pointer.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SoftRaster.h"
#include "engine/render/Texture.h"
#include "engine/render/WorkerPool.h"

namespace engine {

namespace {

// Room for `n` elements and a margin: a frame a little larger than the largest so far then
// takes no new buffer (these lists are kept from frame to frame).
template <typename V>
void RoomFor(V& v, size_t n) {
    // At least room for a busy frame of the shipped levels (about 2,300 triangles at most), so
    // that an event's frame (a blast, a breaking crate) larger than any before takes nothing.
    constexpr size_t kAtLeast = 4096;
    // For n = 5000 this reserves 5000 + 2500 + 64 = 7564 elements; for n = 100 the floor of 4096
    // wins.
    if (v.capacity() < n) v.reserve(std::max(n + n / 2 + 64, kAtLeast));
}

// With a viewport from x = 0 to 800, a triangle between x = -2048 and 2848 is passed on whole and
// the rasterizer cuts it; one reaching further is clipped here first.
constexpr float kGuard = 2048.0f;  // pixels outside the viewport before triangles are clipped

// One struct serves both clipping stages. The near plane is cut in eye space; then x and y are
// overwritten with pixels and the guard band is cut in screen space.
struct ClipVert {
    float x, y, z;  // eye space, or screen x/y
    Color c;
    Vector2 uv;
};

ClipVert Lerp(const ClipVert& a, const ClipVert& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            Color::LerpUnclamped(a.c, b.c, t), Vector2::LerpUnclamped(a.uv, b.uv, t)};
}

// Keeps the part of the polygon where dist(v) >= 0. At most 9 vertices in and out here.
template <typename D>
int ClipPolygon(const ClipVert* in, int n, ClipVert* out, D dist) {
    // Walks the edges in order, writing a kept start point and then the crossing, so the winding
    // is preserved. A plane adds at most one vertex to a convex polygon: a triangle grows to 4 at
    // the near plane and to 8 after the four guard cuts, which fits the arrays of 9. The two
    // arrays must be different, and n = 0 gives 0.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const ClipVert& a = in[i];
        const ClipVert& b = in[(i + 1) % n];
        const float da = dist(a), db = dist(b);
        if (da >= 0) out[m++] = a;
        // The signs differ here, so da - db can't be zero. With da = 3 and db = -1 the crossing
        // lies at t = 3 / 4 of the way from a to b.
        if ((da >= 0) != (db >= 0)) out[m++] = Lerp(a, b, da / (da - db));
    }
    return m;
}

SDL_Color ToSdl(const Color& c) {
    // Clamped before the cast, since converting an out-of-range float to Uint8 is undefined.
    // Adding 0.5 rounds to nearest: 0.5 becomes 128.
    auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Moves every edge of the triangle outward by half a pixel (miter joins, limited to 2 px), so
// the rasterizer leaves no uncovered pixels along edges shared with neighbours.
void SealTriangle(float* sx, float* sy) {
    // Works in place, but reads from the copy p, and writes nothing until all three normals are
    // known; an early return therefore leaves the triangle as it was.
    constexpr float kGrow = 0.5f, kLimit = 2.0f;
    const Vector2 p[3] = {{sx[0], sy[0]}, {sx[1], sy[1]}, {sx[2], sy[2]}};
    const Vector2 centre = (p[0] + p[1] + p[2]) / 3.0f;
    Vector2 normal[3];  // of edge k -> k+1, pointing away from the centre
    for (int k = 0; k < 3; ++k) {
        const Vector2 d = p[(k + 1) % 3] - p[k];
        const float len = d.Magnitude();
        // A collapsed edge has no usable direction, and dividing by its length would spoil the
        // normals.
        if (len < 1e-4f) return;
        Vector2 nrm{d.y / len, -d.x / len};
        // Turning the normal away from the centre makes the result independent of the winding.
        if (Vector2::Dot(nrm, centre - p[k]) > 0) nrm = nrm * -1.0f;
        normal[k] = nrm;
    }
    for (int k = 0; k < 3; ++k) {
        const Vector2& n1 = normal[(k + 2) % 3];
        const Vector2& n2 = normal[k];
        // The sum of the normals scaled by kGrow / (1 + dot) moves both edges by exactly kGrow.
        // For a right angle with normals (1, 0) and (0, 1) the dot is 0 and the corner moves by
        // (0.5, 0.5). In a needle-sharp corner the normals nearly cancel, so the division is
        // avoided and one normal is used alone.
        const float denom = 1.0f + Vector2::Dot(n1, n2);
        Vector2 off = denom > 1e-3f ? (n1 + n2) * (kGrow / denom) : n2 * kGrow;
        const float len = off.Magnitude();
        if (len > kLimit) off = off * (kLimit / len);
        sx[k] = p[k].x + off.x;
        sy[k] = p[k].y + off.y;
    }
}

// Flush copies three vertices at a time into SDL_Vertex storage with memcpy, so position, colour
// and uv must sit at the same bytes in both types.
static_assert(sizeof(SDL_Vertex) == 20 && offsetof(SDL_Vertex, color) == 8 &&
                  offsetof(SDL_Vertex, tex_coord) == 12,
              "PackedVert mirrors SDL_Vertex");

}  // namespace

// World-space direction from a surface towards the light: MeshInto takes its dot product with the
// face normal, and a positive result means lit.
Vector3 RenderQueue::LightDirection() {
    return Vector3{-0.35f, 0.8f, -0.5f}.Normalized();
}

namespace {
// Triangle buffers kept between frames, so a steady frame allocates nothing.
template <typename T>
std::vector<std::vector<T>>& Pool() {
    // A stack of spare buffers for each thread. The constructor takes one from the back and the
    // destructor returns it, so several queues alive at once each hold their own.
    thread_local std::vector<std::vector<T>> pool;
    return pool;
}
}  // namespace

// Copies what it needs from the camera, so moving the camera afterwards doesn't affect this queue.
// Pooled buffers are taken as they are, relying on the destructor having emptied them.
RenderQueue::RenderQueue(const Camera& camera, Rect viewport) : vp_(viewport) {
    auto& pool = Pool<Tri>();
    if (!pool.empty()) {
        tris_.swap(pool.back());
        pool.pop_back();
    }
    if (auto& jobs = Pool<MeshJob>(); !jobs.empty()) {
        jobs_.swap(jobs.back());
        jobs.pop_back();
    }
    Transform* t = camera.transform();
    camPos_ = t->Position();
    worldToEye_ = camera.WorldToCameraMatrix();
    ortho_ = camera.orthographic;
    near_ = camera.nearClipPlane;
    far_ = camera.farClipPlane;
    const float aspect = viewport.height > 0 ? viewport.width / viewport.height : 1.0f;
    // Half the visible height: in world units when orthographic, or at distance 1 in perspective.
    // A 90 degree field of view gives tan(45) = 1 and a scale of 1; an orthographic size of 5
    // gives 0.2.
    const float halfH =
        ortho_ ? camera.orthographicSize : std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
    syScale_ = halfH > 0 ? 1.0f / halfH : 1.0f;
    // Dividing by the aspect keeps pixels square: in an 800 x 400 viewport the horizontal scale is
    // half the vertical one.
    sxScale_ = syScale_ / aspect;
}

// Projected height in pixels of one world unit at this point. An orthographic size of 5 in a
// viewport 720 high gives 0.5 * 720 * 0.2 = 72. In perspective, a point level with or behind the
// eye gives 0.
float RenderQueue::PixelsPerUnitAt(const Vector3& world) const {
    const float z = ortho_ ? 1.0f : ToEye(world).z;
    return z > 0.0f ? 0.5f * vp_.height * syScale_ / z : 0.0f;
}

// Triangles not flushed by now are dropped. Clearing before pooling keeps the capacity, lets go of
// the queued meshes and meets the constructor's need for empty buffers.
RenderQueue::~RenderQueue() {
    tris_.clear();
    Pool<Tri>().push_back(std::move(tris_));
    jobs_.clear();
    Pool<MeshJob>().push_back(std::move(jobs_));
}

Vector3 RenderQueue::ToEye(const Vector3& world) const {
    return worldToEye_.MultiplyPoint3x4(world);
}

// Eye space has y up and the screen has y down, hence the minus: ny = 1 lands on the top row of
// the viewport and ny = -1 on its bottom. On false, sx and sy are left unwritten; an orthographic
// view doesn't fail.
bool RenderQueue::Project(const Vector3& e, float& sx, float& sy) const {
    const float w = ortho_ ? 1.0f : e.z;
    if (w <= 0.0f) return false;
    const float nx = e.x * sxScale_ / w, ny = e.y * syScale_ / w;
    sx = vp_.x + (nx * 0.5f + 0.5f) * vp_.width;
    sy = vp_.y + (0.5f - ny * 0.5f) * vp_.height;
    return true;
}

// Takes a short path for triangles wholly beyond the near plane and within the guard band, and a
// clipping path for the rest. The depth is the caller's sort key and is given unchanged to each
// piece, so the pieces of one triangle stay together in the order. The screen argument, if given,
// holds the corners already projected by OffViewport.
void RenderQueue::EyeTriangle(std::vector<Tri>& out, const EyeVert& a, const EyeVert& b, const EyeVert& c,
                              const Texture* tex, int order, float depth, bool seal,
                              const Vector2* screen) const {
    // Rejected only when all three corners are on the wrong side. A triangle crossing the far
    // plane is drawn whole, since nothing cuts it there.
    if (a.e.z < near_ && b.e.z < near_ && c.e.z < near_) return;
    if (a.e.z > far_ && b.e.z > far_ && c.e.z > far_) return;
    const float x0 = vp_.x, x1 = vp_.x + vp_.width, y0 = vp_.y, y1 = vp_.y + vp_.height;
    if (a.e.z >= near_ && b.e.z >= near_ && c.e.z >= near_) {
        // In front of the near plane: the triangle as it is, unless it reaches past the guard band.
        const EyeVert* e[3] = {&a, &b, &c};
        float sx[3], sy[3];
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (int i = 0; i < 3; ++i) {
            if (screen)
                sx[i] = screen[i].x, sy[i] = screen[i].y;
            else if (!Project({e[i]->e.x, e[i]->e.y, std::max(e[i]->e.z, near_)}, sx[i], sy[i]))
                return;
            minX = std::min(minX, sx[i]), maxX = std::max(maxX, sx[i]), minY = std::min(minY, sy[i]),
            maxY = std::max(maxY, sy[i]);
        }
        if (maxX < x0 || minX > x1 || maxY < y0 || minY > y1) return;
        if (!(minX < x0 - kGuard || maxX > x1 + kGuard || minY < y0 - kGuard || maxY > y1 + kGuard)) {
            const Color col[3] = {a.c, b.c, c.c};
            const Vector2 uv[3] = {a.uv, b.uv, c.uv};
            // Sealing makes neighbours overlap by a fraction of a pixel. With see-through colours
            // the overlap would be blended twice and show as a line, so these keep their exact
            // edges.
            if (seal && a.c.a >= 1.0f && b.c.a >= 1.0f && c.c.a >= 1.0f) SealTriangle(sx, sy);
            Push(out, sx, sy, col, uv, tex, order, depth);
            return;
        }
    }
    ClipVert poly[9] = {
        {a.e.x, a.e.y, a.e.z, a.c, a.uv}, {b.e.x, b.e.y, b.e.z, b.c, b.uv}, {c.e.x, c.e.y, c.e.z, c.c, c.uv}};
    ClipVert tmp[9];
    int n = 3;
    const float nearZ = near_;
    // Cut before projecting, because dividing by a z at or behind the eye gives no usable
    // position.
    if (a.e.z < nearZ || b.e.z < nearZ || c.e.z < nearZ) {
        n = ClipPolygon(poly, n, tmp, [nearZ](const ClipVert& v) { return v.z - nearZ; });
        std::copy(tmp, tmp + n, poly);
    }
    bool outside = false;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < n; ++i) {
        float sx, sy;
        // A vertex interpolated onto the near plane can land slightly short of it by rounding; the
        // max puts it back.
        if (!Project({poly[i].x, poly[i].y, std::max(poly[i].z, nearZ)}, sx, sy)) return;
        poly[i].x = sx;
        poly[i].y = sy;
        minX = std::min(minX, sx), maxX = std::max(maxX, sx), minY = std::min(minY, sy),
        maxY = std::max(maxY, sy);
    }
    if (maxX < x0 || minX > x1 || maxY < y0 || minY > y1) return;
    outside = minX < x0 - kGuard || maxX > x1 + kGuard || minY < y0 - kGuard || maxY > y1 + kGuard;
    if (outside) {
        // Far off-screen coordinates overflow the rasterizer: cut to the guard band.
        const float g = kGuard;
        // The four cuts alternate between poly and tmp and end in poly, which the loop below
        // reads. Adding or removing a cut changes the array that holds the result.
        n = ClipPolygon(poly, n, tmp, [&](const ClipVert& v) { return v.x - (x0 - g); });
        n = ClipPolygon(tmp, n, poly, [&](const ClipVert& v) { return (x1 + g) - v.x; });
        n = ClipPolygon(poly, n, tmp, [&](const ClipVert& v) { return v.y - (y0 - g); });
        n = ClipPolygon(tmp, n, poly, [&](const ClipVert& v) { return (y1 + g) - v.y; });
    }
    seal = seal && a.c.a >= 1.0f && b.c.a >= 1.0f && c.c.a >= 1.0f;
    // A fan around vertex 0: five vertices give (0,1,2), (0,2,3) and (0,3,4). Fewer than three
    // vertices push nothing.
    for (int i = 1; i + 1 < n; ++i) {
        const ClipVert* v[3] = {&poly[0], &poly[i], &poly[i + 1]};
        float sx[3] = {v[0]->x, v[1]->x, v[2]->x}, sy[3] = {v[0]->y, v[1]->y, v[2]->y};
        const Color c[3] = {v[0]->c, v[1]->c, v[2]->c};
        const Vector2 uv[3] = {v[0]->uv, v[1]->uv, v[2]->uv};
        if (seal) SealTriangle(sx, sy);
        Push(out, sx, sy, c, uv, tex, order, depth);
    }
}

// Packs the corners to bytes and settles the two flags Flush chooses its drawing path by. Opacity
// is judged on the converted byte, so an alpha of 0.999 rounds to 255 and counts as opaque.
void RenderQueue::Push(std::vector<Tri>& out, const float* sx, const float* sy, const Color* c,
                       const Vector2* uv, const Texture* tex, int order, float depth) {
    Tri t;
    t.opaque = true;
    // A mesh face has one colour at its three corners: converted once.
    const bool one =
        std::memcmp(&c[0], &c[1], sizeof(Color)) == 0 && std::memcmp(&c[0], &c[2], sizeof(Color)) == 0;
    SDL_Color col = ToSdl(c[0]);
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !one) col = ToSdl(c[k]);
        t.v[k] = {sx[k], sy[k], col.r, col.g, col.b, col.a, uv[k].x, uv[k].y};
        t.opaque = t.opaque && col.a == 255;
    }
    // Compares the four colour bytes from r onwards, so float colours that differ but round to the
    // same bytes are still flat. This needs r, g, b and a to be adjacent.
    t.flat = std::memcmp(&t.v[0].r, &t.v[1].r, 4) == 0 && std::memcmp(&t.v[0].r, &t.v[2].r, 4) == 0;
    t.tex = tex;
    t.order = order;
    t.depth = depth;
    out.push_back(t);
}

// No facing test is made, so both sides are visible. The sort depth is the mean eye distance of
// the corners; a positive depthBias makes the triangle count as nearer, so it is drawn later
// within its sorting order.
void RenderQueue::Triangle(const Vert& a, const Vert& b, const Vert& c, const Texture* tex, int sortingOrder,
                           float depthBias) {
    const EyeVert ea{ToEye(a.p), a.c, a.uv}, eb{ToEye(b.p), b.c, b.uv}, ec{ToEye(c.p), c.c, c.uv};
    EyeTriangle(tris_, ea, eb, ec, tex, sortingOrder, (ea.e.z + eb.e.z + ec.e.z) / 3.0f - depthBias);
}

// The mesh is expanded before this returns, so neither it nor the material is needed afterwards.
// The triangles do keep a plain pointer to the texture, which has to live until Flush.
void RenderQueue::MeshTriangles(const Mesh& mesh, const Matrix4x4& localToWorld, const Material& mat,
                                int sortingOrder) {
    Resolve();
    MeshInto(tris_, mesh, localToWorld, mat, mat.texture.get(), sortingOrder);
}

// A queued job shares ownership of the mesh but holds the material by address. The material must
// stay alive and unchanged until Resolve runs, which Flush, TriangleCount and MeshTriangles all
// trigger.
void RenderQueue::QueueMesh(std::shared_ptr<const Mesh> mesh, const Matrix4x4& localToWorld,
                            const Material& mat, int sortingOrder) {
    if (!mesh) return;
    const Texture* tex = mat.texture.get();
    RenderSystem* rs = RenderSystem::Current();
    if (!rs || !rs->Workers()) {
        MeshInto(tris_, *mesh, localToWorld, mat, tex, sortingOrder);
        return;
    }
    // The last value is the splice point: with 10 triangles already in tris_, this mesh goes in
    // after the tenth, whatever is appended later.
    jobs_.push_back({std::move(mesh), localToWorld, &mat, tex, sortingOrder, tris_.size()});
}

// Runs on several threads at once during Resolve: it reads the queue and writes just to out and
// its own thread_local scratch. Vertices go to eye space, then faces are culled, lit and emitted,
// and at last the sharp edges, which need the depths and colours of the faces.
void RenderQueue::MeshInto(std::vector<Tri>& out, const Mesh& mesh, const Matrix4x4& localToWorld,
                           const Material& mat, const Texture* tex, int sortingOrder) const {
    thread_local std::vector<Vector3> eye;
    thread_local std::vector<float> faceDepth;  // NaN for culled faces
    thread_local std::vector<Color> faceColor;
    const Matrix4x4 m = worldToEye_ * localToWorld;
    eye.resize(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) eye[i] = m.MultiplyPoint3x4(mesh.vertices[i]);
    // Each vertex is projected once (a face's corners are shared by its neighbours).
    thread_local std::vector<Vector2> screen;
    bool projected = false;
    // Also fills screen when all vertices are beyond the near plane, and projected tells whether
    // the code below may use it.
    if (OffViewport(eye, mat.edgeWidth, screen, projected)) return;
    // A mirrored transform turns the winding over.
    const float det =
        Vector3::Dot(Vector3::Cross(m.MultiplyVector(Vector3::Right()), m.MultiplyVector(Vector3::Up())),
                     m.MultiplyVector(Vector3::Forward()));
    // Negative scale on one axis reverses the cross product of each face; without the flip the
    // mesh would show its inside.
    const float flip = det < 0 ? -1.0f : 1.0f;
    // Normals are computed from eye-space corners, so the light has to be brought into the same
    // space.
    const Vector3 light = worldToEye_.MultiplyVector(LightDirection()).Normalized();
    const bool hasUv = mesh.uv.size() == mesh.vertices.size();
    const int faces = mesh.FaceCount();
    // The colours are not reset, so a culled face may hold one from an earlier mesh. Check for NaN
    // in faceDepth before reading faceColor.
    faceDepth.assign(static_cast<size_t>(faces), std::nanf(""));
    faceColor.resize(static_cast<size_t>(faces));
    for (int f = 0; f < faces; ++f) {
        const int ia = mesh.triangles[f * 3], ib = mesh.triangles[f * 3 + 1], ic = mesh.triangles[f * 3 + 2];
        const Vector3 &a = eye[ia], &b = eye[ib], &c = eye[ic];
        Vector3 n = Vector3::Cross(b - a, c - a) * flip;
        // In perspective the ray from the eye to the face is its corner a, so the sign of the dot
        // product decides; orthographic rays are all parallel to z. A face seen exactly edge-on
        // counts as turned away.
        const bool back = ortho_ ? n.z >= 0.0f : Vector3::Dot(n, a) >= 0.0f;
        if (back && !mesh.doubleSided) continue;
        // The far side of a double-sided face is lit by the normal that points to the viewer.
        if (back) n = -n;
        Color col = mat.color;
        if (!mat.unlit) {
            const float lambert = std::max(0.0f, Vector3::Dot(n.Normalized(), light));
            // Runs from kAmbient for a face turned from the light up to 1 for one facing it
            // straight on. Alpha is left alone.
            const float k = kAmbient + (1.0f - kAmbient) * lambert;
            col.r *= k, col.g *= k, col.b *= k;
        }
        const float depth = (a.z + b.z + c.z) / 3.0f;
        faceDepth[static_cast<size_t>(f)] = depth;
        faceColor[static_cast<size_t>(f)] = col;
        const Vector2 zero;
        const Vector2 corners[3] = {projected ? screen[static_cast<size_t>(ia)] : zero,
                                    projected ? screen[static_cast<size_t>(ib)] : zero,
                                    projected ? screen[static_cast<size_t>(ic)] : zero};
        EyeTriangle(out, {a, col, hasUv ? mesh.uv[ia] : zero}, {b, col, hasUv ? mesh.uv[ib] : zero},
                    {c, col, hasUv ? mesh.uv[ic] : zero}, tex, sortingOrder, depth, true,
                    projected ? corners : nullptr);
    }
    if (mat.edgeWidth <= 0.0f) return;
    // An edge goes just in front of the nearest triangle of the planes it borders, so no
    // triangle of those planes is drawn over it.
    thread_local std::vector<float> planeDepth;
    const bool planes = mesh.facePlane.size() == static_cast<size_t>(faces);
    planeDepth.assign(static_cast<size_t>(faces), std::nanf(""));
    if (planes)
        for (int f = 0; f < faces; ++f) {
            const float fd = faceDepth[static_cast<size_t>(f)];
            // Plane numbers index an array with one slot per face, so each must be below the face
            // count. If two visible faces of a plane have depths 6.0 and 5.5, the plane gets 5.5.
            float& pd = planeDepth[static_cast<size_t>(mesh.facePlane[static_cast<size_t>(f)])];
            if (!std::isnan(fd) && (std::isnan(pd) || fd < pd)) pd = fd;
        }
    auto depthOf = [&](int f) {
        return planes ? planeDepth[static_cast<size_t>(mesh.facePlane[static_cast<size_t>(f)])]
                      : faceDepth[static_cast<size_t>(f)];
    };
    for (const Mesh::Edge& e : mesh.sharpEdges) {
        // Uses the nearer of the two bordering faces that are visible. A negative face1 means an
        // open border with a single face.
        int face = e.face0;
        float d = std::isnan(faceDepth[static_cast<size_t>(e.face0)]) ? std::nanf("") : depthOf(e.face0);
        if (e.face1 >= 0 && !std::isnan(faceDepth[static_cast<size_t>(e.face1)])) {
            const float d1 = depthOf(e.face1);
            if (std::isnan(d) || d1 < d) d = d1, face = e.face1;
        }
        if (std::isnan(d)) continue;  // both faces turned away
        // A see-through edge colour is mixed with its face here, so the strip stays opaque
        // (the rasterizer's blended path is many times slower).
        const Color& under = faceColor[static_cast<size_t>(face)];
        Color ec = mat.edgeColor;
        // An edge alpha of 0.25 over an opaque face becomes 25% edge colour and 75% face colour.
        // Over a see-through face the edge keeps its alpha and is blended when drawn.
        if (ec.a < 1.0f && under.a >= 1.0f) {
            ec = Color::Lerp(under, ec, ec.a);
            ec.a = 1.0f;
        }
        const Vector3 &a = eye[e.a], &b = eye[e.b];
        // Edge lines aren't clipped: one with an end before the near plane is left out whole.
        if (a.z < near_ || b.z < near_) continue;
        float ax, ay, bx, by;
        if (projected) {
            const Vector2 &pa = screen[static_cast<size_t>(e.a)], &pb = screen[static_cast<size_t>(e.b)];
            ax = pa.x, ay = pa.y, bx = pb.x, by = pb.y;
        } else if (!Project(a, ax, ay) || !Project(b, bx, by)) {
            continue;
        }
        // Slightly nearer than its face, so the far-to-near sort draws the line after it.
        ScreenQuad(out, {ax, ay}, {bx, by}, mat.edgeWidth, ec, sortingOrder, d - 0.01f);
    }
}

// True only if the whole mesh can be skipped. It gives up with false and projected unset at the
// first vertex it can't place, since a mesh reaching behind the near plane has no dependable
// screen bounds; screen is then partly filled and must not be read.
bool RenderQueue::OffViewport(const std::vector<Vector3>& eye, float edgeWidth, std::vector<Vector2>& screen,
                              bool& projected) const {
    projected = false;
    if (eye.empty()) return false;
    screen.resize(eye.size());
    // Edge lines reach less than their width past the corners; sealing moves an edge by at most
    // 2 pixels; a pixel is drawn only where its centre is inside.
    const float margin = std::max(edgeWidth, 0.0f) + 4.0f;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (size_t i = 0; i < eye.size(); ++i) {
        const Vector3& e = eye[i];
        float sx, sy;
        // Written as a negated comparison so that a NaN depth fails too.
        if (!(e.z >= near_) || !Project(e, sx, sy) || !std::isfinite(sx) || !std::isfinite(sy)) return false;
        screen[i] = {sx, sy};
        minX = std::min(minX, sx), maxX = std::max(maxX, sx), minY = std::min(minY, sy),
        maxY = std::max(maxY, sy);
    }
    projected = true;
    const float x0 = vp_.x, x1 = vp_.x + vp_.width, y0 = vp_.y, y1 = vp_.y + vp_.height;
    return maxX < x0 - margin || minX > x1 + margin || maxY < y0 - margin || minY > y1 + margin;
}

// Builds the line as a strip extended by half its width at both ends, so lines meeting in a corner
// cover it. From (0, 0) to (100, 0) with width 4 the strip spans x from -2 to 102 and y from -2 to
// 2, in three pieces.
void RenderQueue::ScreenQuad(std::vector<Tri>& out, Vector2 a, Vector2 b, float width, Color c, int order,
                             float depth) {
    const Vector2 d = b - a;
    const float len = d.Magnitude();
    if (len < 1e-3f) return;
    // These triangles go straight to Push without the guard-band cut, so extreme coordinates are
    // refused here.
    if (std::fabs(a.x) > 1e5f || std::fabs(a.y) > 1e5f || std::fabs(b.x) > 1e5f || std::fabs(b.y) > 1e5f)
        return;
    const Vector2 u = d / len * (width * 0.5f);
    const Vector2 n{-u.y, u.x};
    const Color cs[3] = {c, c, c};
    const Vector2 uv[3];
    // Short pieces: the rasterizer scans each triangle's bounding box, which a long diagonal
    // strip would make far larger than the strip.
    const int pieces = std::clamp(static_cast<int>(len / 40.0f) + 1, 1, 64);
    for (int i = 0; i < pieces; ++i) {
        // Just the first and last pieces get the extension; the inner ones meet end to end, so
        // see-through lines have no doubled overlap.
        const Vector2 s0 = a + d * (static_cast<float>(i) / pieces) - (i == 0 ? u : Vector2{});
        const Vector2 s1 = a + d * (static_cast<float>(i + 1) / pieces) + (i + 1 == pieces ? u : Vector2{});
        const Vector2 p[4] = {s0 - n, s0 + n, s1 + n, s1 - n};
        const float sx0[3] = {p[0].x, p[1].x, p[2].x}, sy0[3] = {p[0].y, p[1].y, p[2].y};
        const float sx1[3] = {p[0].x, p[2].x, p[3].x}, sy1[3] = {p[0].y, p[2].y, p[3].y};
        Push(out, sx0, sy0, cs, uv, nullptr, order, depth);
        Push(out, sx1, sy1, cs, uv, nullptr, order, depth);
    }
}

// Draws a strip that turns its flat side to the camera, two triangles per segment. Nothing is
// drawn for fewer than two points or when widths or colours are shorter than points.
void RenderQueue::Ribbon(const std::vector<Vector3>& points, const std::vector<float>& widths,
                         const std::vector<Color>& colors, int sortingOrder, bool loop) {
    const size_t n = points.size();
    if (n < 2 || widths.size() < n || colors.size() < n) return;
    const Vector3 camFwd = worldToEye_.Inverse().MultiplyVector(Vector3::Forward());
    thread_local std::vector<Vector3> side;
    side.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The tangent runs from the previous to the next point. An open end uses itself for the
        // missing neighbour, while a loop wraps round.
        const Vector3& prev = (i > 0) ? points[i - 1] : (loop ? points[n - 1] : points[i]);
        const Vector3& next = (i + 1 < n) ? points[i + 1] : (loop ? points[0] : points[i]);
        const Vector3 tangent = next - prev;
        const Vector3 view = ortho_ ? -camFwd : camPos_ - points[i];
        // Perpendicular to both the path and the line of sight. Neighbouring segments share this
        // offset, so the joints have no gap.
        side[i] = Vector3::Cross(tangent, view).Normalized() * (widths[i] * 0.5f);
    }
    // Four points make four segments in a loop and three otherwise.
    const size_t segs = loop ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const size_t j = (i + 1) % n;
        const Vert a{points[i] - side[i], colors[i], {0, 1}}, b{points[i] + side[i], colors[i], {0, 0}};
        const Vert c{points[j] + side[j], colors[j], {1, 0}}, d{points[j] - side[j], colors[j], {1, 1}};
        Triangle(a, b, c, nullptr, sortingOrder);
        Triangle(a, c, d, nullptr, sortingOrder);
    }
}

// Expands queued meshes to count them, so it may cost as much as Resolve; a following Flush then
// doesn't repeat that work.
size_t RenderQueue::TriangleCount() const {
    Resolve();
    return tris_.size();
}

// Replaces the queued jobs with their triangles, leaving tris_ in the order of submission as if no
// mesh had been deferred. With no jobs it returns at once, so calling it again costs nothing.
void RenderQueue::Resolve() const {
    if (jobs_.empty()) return;
    RenderSystem* rs = RenderSystem::Current();
    WorkerPool* pool = rs ? rs->Workers() : nullptr;
    // Meshes in chunks, each into its own buffer, spliced back in submission order.
    constexpr size_t kPerChunk = 16;
    // Rounds up: 40 jobs make 3 chunks, the last with 8.
    const size_t chunks = (jobs_.size() + kPerChunk - 1) / kPerChunk;
    thread_local std::vector<std::vector<Tri>> outs;
    thread_local std::vector<size_t> ends;  // end of each job's triangles in its chunk's buffer
    if (outs.size() < chunks) outs.resize(chunks);
    ends.resize(jobs_.size());
    // The task gets the buffers through these pointers because outs and ends are thread_local:
    // naming them inside the task would reach the worker's own copies.
    struct Ctx {
        const RenderQueue* q;
        std::vector<Tri>* outs;
        size_t* ends;
    } ctx{this, outs.data(), ends.data()};
    auto task = [](void* c, int chunk) {
        const Ctx& x = *static_cast<const Ctx*>(c);
        std::vector<Tri>& out = x.outs[chunk];
        out.clear();
        const size_t from = static_cast<size_t>(chunk) * kPerChunk;
        const size_t to = std::min(x.q->jobs_.size(), from + kPerChunk);
        for (size_t i = from; i < to; ++i) {
            const MeshJob& j = x.q->jobs_[i];
            x.q->MeshInto(out, *j.mesh, j.localToWorld, *j.material, j.tex, j.order);
            // Each job index belongs to one chunk, so workers write different elements and need no
            // lock.
            x.ends[i] = out.size();
        }
    };
    if (pool) {
        // A worker woken costs tens of microseconds of processor time, about as much as a
        // thousand faces: a scene of fewer faces stays on the calling thread. Larger ones wake
        // a worker per chunk (faces alone undercount a cube's edge lines).
        constexpr size_t kFewFaces = 1024;
        size_t faces = 0;
        for (const MeshJob& j : jobs_) faces += j.mesh->triangles.size() / 3;
        // The context is on this stack and the merge reads the buffers right after, so Run must
        // not return before each chunk is done.
        pool->Run(static_cast<int>(chunks), task, &ctx, faces < kFewFaces ? 0 : -1);
    } else
        for (size_t c = 0; c < chunks; ++c) task(&ctx, static_cast<int>(c));
    size_t total = tris_.size();
    for (size_t c = 0; c < chunks; ++c) total += outs[c].size();
    thread_local std::vector<Tri> merged;
    merged.clear();
    RoomFor(merged, total);
    size_t taken = 0;  // of tris_
    for (size_t i = 0; i < jobs_.size(); ++i) {
        const MeshJob& j = jobs_[i];
        // With 10 triangles in tris_ and jobs at 4, 4 and 7, the result is triangles 0-3, job 0,
        // job 1, triangles 4-6, job 2, triangles 7-9.
        merged.insert(merged.end(), tris_.begin() + static_cast<ptrdiff_t>(taken),
                      tris_.begin() + static_cast<ptrdiff_t>(j.at));
        taken = j.at;
        const std::vector<Tri>& out = outs[i / kPerChunk];
        // The ends count from the start of a chunk's buffer, so the first job of a chunk (0, 16,
        // 32 and so on) begins at 0.
        const size_t begin = i % kPerChunk == 0 ? 0 : ends[i - 1];
        merged.insert(merged.end(), out.begin() + static_cast<ptrdiff_t>(begin),
                      out.begin() + static_cast<ptrdiff_t>(ends[i]));
    }
    merged.insert(merged.end(), tris_.begin() + static_cast<ptrdiff_t>(taken), tris_.end());
    // The old buffer stays in merged for the next call.
    tris_.swap(merged);
    jobs_.clear();
}

// Chooses the drawing path of a triangle. A packed colour shares the return value with kSdl and
// kGeneral and has 255 as its lowest byte, so neither constant may end in that byte.
uint32_t RenderQueue::DirectKind(const Tri& t) {
    const auto rgba = [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        return (r << 24) | (g << 16) | (b << 8) | a;
    };
    if (!t.tex) return t.opaque && t.flat ? rgba(t.v[0].r, t.v[0].g, t.v[0].b, 255) : kGeneral;
    const SoftRaster::Image* img = t.tex->Pixels();
    if (!img || !img->pixels) return kSdl;
    // One colour all over (the generated white, solid colours): a flat fill of colour x texel.
    if (img->uniform && t.flat) {
        const auto mul = [](uint32_t a, uint32_t b) { return a * b / 255; };
        const PackedVert& v = t.v[0];
        // The product is 255 only if both alphas are 255, so anything see-through goes on to
        // kGeneral. Colour products round down: 200 times 128 gives 100.
        if (mul(v.a, img->colour[3]) == 255)
            return rgba(mul(v.r, img->colour[0]), mul(v.g, img->colour[1]), mul(v.b, img->colour[2]), 255);
    }
    return kGeneral;
}

// Leaves the queue empty in each case; without a renderer the triangles are discarded.
void RenderQueue::Flush() {
    Resolve();
    RenderSystem* rs = RenderSystem::Current();
    SDL_Renderer* r = rs ? rs->Renderer() : nullptr;
    if (!r || tris_.empty()) {
        tris_.clear();
        return;
    }
    // Sorting order ascending, then far to near, then submission order.
    struct Key {
        uint64_t key;
        uint32_t index;
        uint32_t direct;  // kSdl, kGeneral, or the RGBA of a flat opaque fill by SoftRaster
    };
    // On the offscreen software target, triangles with no texture or one whose pixels are kept
    // are drawn directly, in horizontal bands on the render system's workers; everything queued
    // in SDL before them is drawn first. Render textures stay with SDL.
    SDL_Surface* direct = SoftRaster::DirectTarget(r, rs->OffscreenSurface());
    static_assert(sizeof(PackedVert) == sizeof(SoftRaster::Vertex) &&
                      offsetof(PackedVert, r) == offsetof(SoftRaster::Vertex, r) &&
                      offsetof(PackedVert, u) == offsetof(SoftRaster::Vertex, u),
                  "PackedVert mirrors SoftRaster::Vertex");
    thread_local std::vector<Key> keys;
    RoomFor(keys, tris_.size());
    keys.resize(tris_.size());
    for (size_t i = 0; i < tris_.size(); ++i) {
        const Tri& t = tris_[i];
        uint32_t bits;
        std::memcpy(&bits, &t.depth, sizeof bits);
        // Float bits order like integers once negatives are inverted and positives get the top
        // bit. The key stores the complement, to put far first: depth 2.0 becomes 0x3FFFFFFF and
        // 1.0 becomes 0x407FFFFF.
        bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);  // ascending as unsigned
        // Flipping the sign bit orders signed values as unsigned: -1 becomes 0x7FFFFFFF, just
        // below 0 at 0x80000000.
        const uint32_t order = static_cast<uint32_t>(t.order) ^ 0x80000000u;
        keys[i] = {(static_cast<uint64_t>(order) << 32) | static_cast<uint64_t>(~bits),
                   static_cast<uint32_t>(i), direct ? DirectKind(t) : kSdl};
    }
    // Stable radix sort by key: ties keep submission order. Bytes that are the same in every
    // key (usually the sorting order) are skipped.
    thread_local std::vector<Key> spare;
    RoomFor(spare, keys.size());
    spare.resize(keys.size());
    // All eight histograms come from one pass, since reordering the keys doesn't change how often
    // a byte occurs.
    uint32_t counts[8][256] = {};
    for (const Key& k : keys)
        for (int b = 0; b < 8; ++b) ++counts[b][(k.key >> (8 * b)) & 0xFF];
    for (int b = 0; b < 8; ++b) {
        uint32_t* c = counts[b];
        if (c[(keys.front().key >> (8 * b)) & 0xFF] == keys.size()) continue;
        // Turns counts into start positions: 3, 0, 2 becomes 0, 3, 3. Placing keys in their
        // present order keeps ties stable, which the later, higher bytes depend on.
        uint32_t sum = 0;
        for (int v = 0; v < 256; ++v) {
            const uint32_t n = c[v];
            c[v] = sum;
            sum += n;
        }
        for (const Key& k : keys) spare[c[(k.key >> (8 * b)) & 0xFF]++] = k;
        keys.swap(spare);
    }
    thread_local std::vector<SDL_Vertex> verts;
    verts.clear();
    // Direct runs go into the frame's drawing, inside the renderer's clip rectangle.
    DrawList* drawing = direct ? rs->Drawing() : nullptr;
    DrawList::Clip clip;
    if (direct) SoftRaster(direct, r).GetClip(clip.x0, clip.y0, clip.x1, clip.y1);
    const bool clipEmpty = clip.x0 >= clip.x1 || clip.y0 >= clip.y1;
    WorkerPool* pool = rs->Workers();
    // Records keys [from, to), all direct, in sorted order (in parallel chunks).
    // Two general triangles in a row that make an upright rectangle (a sprite) are one copy,
    // as SDL draws them: -1 a triangle, -2 the second of a pair, else the pair's copy.
    thread_local std::vector<int32_t> pairs;
    thread_local std::vector<SoftRaster::CopyOp> copies;
    // Pairs are found first on the calling thread, as each choice depends on the one before. Then
    // every key has its own slot in the draw list, so chunks can be recorded in parallel and still
    // keep the sorted order.
    auto fillRun = [&](size_t from, size_t to) {
        if (clipEmpty) return;
        RoomFor(pairs, to - from);
        pairs.assign(to - from, -1);
        copies.clear();
        RoomFor(copies, (to - from) / 2 + 1);
        for (size_t i = from; i + 1 < to; ++i) {
            if (keys[i].direct != kGeneral || keys[i + 1].direct != kGeneral) continue;
            const Tri& a = tris_[keys[i].index];
            const Tri& b = tris_[keys[i + 1].index];
            if (a.tex != b.tex) continue;
            const SoftRaster::Image* img = a.tex ? a.tex->Pixels() : nullptr;
            SoftRaster::CopyOp op;
            if (!SoftRaster::AsQuad(reinterpret_cast<const SoftRaster::Vertex*>(a.v),
                                    reinterpret_cast<const SoftRaster::Vertex*>(b.v), img, op))
                continue;
            // Blending can be left out only when both the vertex colour and the texture are
            // opaque.
            op.blend = !(a.opaque && (!img || img->opaque));
            pairs[i - from] = static_cast<int32_t>(copies.size());
            pairs[i + 1 - from] = -2;
            copies.push_back(op);
            // Steps over the partner, so a triangle belongs to at most one pair.
            ++i;
        }
        struct Gather {
            const Key* keys;
            const Tri* tris;
            DrawList* out;
            size_t at;
            DrawList::Clip clip;
            const int32_t* pairs;
            const SoftRaster::CopyOp* copies;
            size_t count, chunk;
        } g{keys.data() + from, tris_.data(), drawing, drawing->Grow(to - from), clip, pairs.data(),
            copies.data(),      to - from,    2048};
        auto gather = [](void* ctx, int task) {
            const Gather& j = *static_cast<const Gather*>(ctx);
            // With 5000 keys the three tasks cover 0-2047, 2048-4095 and 4096-4999.
            const size_t end = std::min(j.count, (static_cast<size_t>(task) + 1) * j.chunk);
            for (size_t i = static_cast<size_t>(task) * j.chunk; i < end; ++i) {
                if (i + 8 < end) __builtin_prefetch(&j.tris[j.keys[i + 8].index]);
                const Tri& t = j.tris[j.keys[i].index];
                const uint32_t kind = j.keys[i].direct;
                if (j.pairs[i] >= 0) {
                    j.out->SetCopy(j.at + i, j.clip, j.copies[j.pairs[i]]);
                } else if (j.pairs[i] == -2) {
                    // drawn by the copy
                } else if (kind == kGeneral) {
                    const SoftRaster::Image* img = t.tex ? t.tex->Pixels() : nullptr;
                    j.out->SetTriangle(j.at + i, j.clip, reinterpret_cast<const SoftRaster::Vertex*>(t.v),
                                       img, !(t.opaque && (!img || img->opaque)));
                } else {
                    const float x[3] = {t.v[0].x, t.v[1].x, t.v[2].x}, y[3] = {t.v[0].y, t.v[1].y, t.v[2].y};
                    const uint8_t rgba[4] = {static_cast<uint8_t>(kind >> 24),
                                             static_cast<uint8_t>(kind >> 16),
                                             static_cast<uint8_t>(kind >> 8), static_cast<uint8_t>(kind)};
                    j.out->SetFlatTriangle(j.at + i, j.clip, x, y, rgba);
                }
            }
        };
        const int chunks = static_cast<int>((g.count + g.chunk - 1) / g.chunk);
        if (pool)
            pool->Run(chunks, gather, &g);
        else
            for (int c = 0; c < chunks; ++c) gather(&g, c);
    };
    // Starts true because SDL may still hold commands queued before this call, which must reach
    // the surface before direct drawing.
    bool sdlPending = true;
    const Texture* batchTex = tris_[keys.front().index].tex;
    bool batchOpaque = true;
    auto flushBatch = [&] {
        if (verts.empty()) return;
        rs->SettleForSdl();
        // Opaque untextured batches skip per-pixel blending.
        if (!batchTex) SDL_SetRenderDrawBlendMode(r, batchOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(r, batchTex ? batchTex->Handle() : nullptr, verts.data(),
                           static_cast<int>(verts.size()), nullptr, 0);
        verts.clear();
        sdlPending = true;
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        // Takes the longest run of direct triangles. The pending batch is submitted and SDL
        // flushed before the run is recorded, or farther triangles could end up over nearer ones.
        if (keys[i].direct != kSdl) {
            size_t end = i + 1;
            while (end < keys.size() && keys[end].direct != kSdl) ++end;
            flushBatch();
            if (sdlPending) SDL_RenderFlush(r), sdlPending = false;
            fillRun(i, end);
            i = end - 1;
            continue;
        }
        // Sorted order jumps around the triangle buffer.
        if (i + 8 < keys.size()) __builtin_prefetch(&tris_[keys[i + 8].index]);
        const Tri& t = tris_[keys[i].index];
        const bool opaque = t.opaque;
        // The old batch is submitted before batchTex and batchOpaque change, since flushBatch
        // reads both. Opacity splits untextured batches alone.
        if (t.tex != batchTex || (!t.tex && opaque != batchOpaque)) {
            flushBatch();
            batchTex = t.tex;
        }
        batchOpaque = opaque;
        const size_t at = verts.size();
        verts.resize(at + 3);
        std::memcpy(&verts[at], t.v, sizeof t.v);
    }
    flushBatch();
    // The last untextured batch may have left blending off; later SDL drawing finds it on.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    tris_.clear();
}

// The first call replaces the shared material with a private copy, so edits through the pointer
// don't reach other renderers; later calls return that same copy. Use ActiveMaterial for reading,
// which makes no copy.
Material* Renderer::material() {
    if (!ownsMaterial_) {
        const Material& base = sharedMaterial ? *sharedMaterial : *Material::Default();
        auto copy = std::make_shared<Material>(base);
        // The name is read from base before sharedMaterial is replaced, as that may free the
        // material base refers to.
        copy->name = base.name + " (Instance)";
        sharedMaterial = std::move(copy);
        ownsMaterial_ = true;
    }
    return sharedMaterial.get();
}

const Material& Renderer::ActiveMaterial() const {
    return sharedMaterial ? *sharedMaterial : *Material::Default();
}

}  // namespace engine
