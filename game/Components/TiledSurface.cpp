#include "game/Components/TiledSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace Korvane::Components {

namespace {

// Tiles per face at most along one side; a piece longer than this stretches its tiles.
constexpr int kMaxTilesPerSide = 64;

int AddVertex(engine::Mesh& m, engine::Vector3 p, engine::Vector2 uv) {
    m.vertices.push_back(p);
    m.uv.push_back(uv);
    return static_cast<int>(m.vertices.size()) - 1;
}

// Adds the quad a-b-c-d wound so that its normal points away from the cube's centre.
void AddQuad(engine::Mesh& m, int a, int b, int c, int d) {
    const engine::Vector3 &pa = m.vertices[a], &pb = m.vertices[b], &pc = m.vertices[c];
    const engine::Vector3 n = engine::Vector3::Cross(pb - pa, pc - pa);
    const engine::Vector3 centre = (pa + pc) * 0.5f;
    if (engine::Vector3::Dot(n, centre) < 0.0f) std::swap(b, d);
    m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
}

// Cuts [lo, hi) (world units) at the multiples of `tile`: the cut points, at least lo and hi.
std::vector<float> Cuts(float lo, float hi, float tile) {
    std::vector<float> cuts{lo};
    float next = (std::floor(lo / tile) + 1.0f) * tile;
    int n = 0;
    while (next < hi - 1e-4f && ++n < kMaxTilesPerSide) {
        cuts.push_back(next);
        next += tile;
    }
    cuts.push_back(hi);
    return cuts;
}

// Texture coordinate of a world coordinate inside the tile that starts at `start`.
float Within(float w, float start, float tile) {
    return std::clamp((w - start) / tile, 0.0f, 1.0f);
}

}  // namespace

std::shared_ptr<engine::Mesh> TiledSurface::TiledCube(engine::Vector2 size, engine::Vector2 corner,
                                                      float tileSize) {
    if (!(tileSize > 0.0f) || !(size.x > 0.0f) || !(size.y > 0.0f)) return nullptr;
    // Pieces of one size at one offset within the grid share a mesh.
    auto q = [](float v) { return std::lround(v * 1000.0f); };
    const float offX = corner.x - std::floor(corner.x / tileSize) * tileSize;
    const float offY = corner.y - std::floor(corner.y / tileSize) * tileSize;
    const std::array<long, 5> key{q(size.x), q(size.y), q(offX), q(offY), q(tileSize)};
    static std::map<std::array<long, 5>, std::shared_ptr<engine::Mesh>> cache;
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    auto m = std::make_shared<engine::Mesh>();
    // The face toward the camera (-z) in tiles, in world units relative to the grid, then
    // mapped back into the unit cube.
    const std::vector<float> xs = Cuts(offX, offX + size.x, tileSize);
    const std::vector<float> ys = Cuts(offY, offY + size.y, tileSize);
    auto lx = [&](float w) { return (w - offX) / size.x - 0.5f; };
    auto ly = [&](float w) { return (w - offY) / size.y - 0.5f; };
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        // Texture rows run down from the top of each tile.
        const float tileTop = (std::floor(ys[j] / tileSize + 1e-4f) + 1.0f) * tileSize;
        const float v0 = 1.0f - Within(ys[j], tileTop - tileSize, tileSize);
        const float v1 = 1.0f - Within(ys[j + 1], tileTop - tileSize, tileSize);
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const float tileLeft = std::floor(xs[i] / tileSize + 1e-4f) * tileSize;
            const float u0 = Within(xs[i], tileLeft, tileSize), u1 = Within(xs[i + 1], tileLeft, tileSize);
            const float x0 = lx(xs[i]), x1 = lx(xs[i + 1]), y0 = ly(ys[j]), y1 = ly(ys[j + 1]);
            const int a = AddVertex(*m, {x0, y0, -0.5f}, {u0, v0});
            const int b = AddVertex(*m, {x1, y0, -0.5f}, {u1, v0});
            const int c = AddVertex(*m, {x1, y1, -0.5f}, {u1, v1});
            const int d = AddVertex(*m, {x0, y1, -0.5f}, {u0, v1});
            AddQuad(*m, a, b, c, d);
        }
    }
    // The other five faces as single quads, the texture stretched over each.
    const engine::Vector3 axes[5] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    for (const engine::Vector3& n : axes) {
        const engine::Vector3 u = std::fabs(n.y) > 0.5f ? engine::Vector3{1, 0, 0} : engine::Vector3{0, 1, 0};
        const engine::Vector3 v = engine::Vector3::Cross(n, u);
        const engine::Vector3 c = n * 0.5f;
        const int a = AddVertex(*m, c - u * 0.5f - v * 0.5f, {0, 1});
        const int b = AddVertex(*m, c + u * 0.5f - v * 0.5f, {1, 1});
        const int d = AddVertex(*m, c + u * 0.5f + v * 0.5f, {1, 0});
        const int e = AddVertex(*m, c - u * 0.5f + v * 0.5f, {0, 0});
        AddQuad(*m, a, b, d, e);
    }
    m->RecalculateEdges();
    cache.emplace(key, m);
    return m;
}

void TiledSurface::Awake() {
    engine::MeshFilter* filter = gameObject()->GetComponent<engine::MeshFilter>();
    if (!filter || filter->mesh || filter->primitive != engine::PrimitiveType::Cube) return;
    const engine::Vector3 s = transform()->LossyScale();
    const engine::Vector3 p = transform()->Position();
    if (auto mesh = TiledCube({s.x, s.y}, {p.x - s.x * 0.5f, p.y - s.y * 0.5f}, tileSize))
        filter->mesh = mesh;
}

}  // namespace Korvane::Components

REGISTER_COMPONENT(Korvane::Components::TiledSurface) {
    t.Base<engine::Component>();
    t.Field("tileSize", &Korvane::Components::TiledSurface::tileSize);
}
