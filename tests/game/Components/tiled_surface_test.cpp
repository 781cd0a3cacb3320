#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Mesh.h"
#include "game/Components/TiledSurface.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using Korvane::Components::TiledSurface;

bool OnFront(const engine::Mesh& m, int face) {
    for (int k = 0; k < 3; ++k)
        if (std::fabs(m.vertices[m.triangles[face * 3 + k]].z + 0.5f) > 1e-5f) return false;
    return true;
}

// Distance of `v` from the nearest multiple of `tile`.
float OffGrid(float v, float tile) {
    const float r = std::fmod(std::fabs(v), tile);
    return std::min(r, tile - r);
}

// Shipped piece layouts: a side wall, a floor, a ledge, a block off the grid, one tile exactly.
TEST(TiledSurface, TheFrontFaceIsCutOnTheWorldGridAndOutlinedOnlyAround) {
    struct Case {
        Vector2 size, corner;
        int tiles;
    };
    for (const Case c : {Case{{0.5f, 16.5f}, {-2.9f, -5.0f}, 17}, Case{{5.8f, 1.0f}, {-2.9f, -5.0f}, 6},
                         Case{{2.3f, 0.5f}, {-2.35f, 2.75f}, 6}, Case{{1.0f, 1.0f}, {0.5f, 0.5f}, 4},
                         Case{{1.0f, 1.0f}, {-3.0f, 2.0f}, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << c.size.x << "x" << c.size.y << " at " << c.corner.x << "," << c.corner.y);
        auto m = TiledSurface::TiledCube(c.size, c.corner, 1.0f);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->uv.size(), m->vertices.size());
        int front = 0;
        float area = 0.0f;
        for (int f = 0; f < m->FaceCount(); ++f) {
            const Vector3 &a = m->vertices[m->triangles[f * 3]], &b = m->vertices[m->triangles[f * 3 + 1]],
                          &d = m->vertices[m->triangles[f * 3 + 2]];
            const Vector3 n = Vector3::Cross(b - a, d - a);
            EXPECT_GT(Vector3::Dot(n, (a + b + d) / 3.0f), 0.0f) << "face " << f << " turned inward";
            if (!OnFront(*m, f)) continue;
            ++front;
            area += n.Magnitude() * 0.5f;
            for (int k = 0; k < 3; ++k) {
                const int i = m->triangles[f * 3 + k];
                const Vector2 uv = m->uv[static_cast<size_t>(i)];
                EXPECT_GE(uv.x, 0.0f);
                EXPECT_LE(uv.x, 1.0f);
                EXPECT_GE(uv.y, 0.0f);
                EXPECT_LE(uv.y, 1.0f);
                // World position of the vertex; its texture coordinate counts from the tile's
                // left and top edges, which lie on multiples of the tile size.
                const float wx = c.corner.x + (m->vertices[static_cast<size_t>(i)].x + 0.5f) * c.size.x;
                const float wy = c.corner.y + (m->vertices[static_cast<size_t>(i)].y + 0.5f) * c.size.y;
                EXPECT_LT(OffGrid(wx - uv.x, 1.0f), 1e-3f) << wx;
                EXPECT_LT(OffGrid(wy + uv.y, 1.0f), 1e-3f) << wy;
            }
        }
        EXPECT_EQ(front, c.tiles * 2);
        EXPECT_NEAR(area, 1.0f, 1e-4f);
        // Cuts between tiles are flat: the outline runs only around the face (its perimeter is 4
        // in the unit cube).
        float outline = 0.0f;
        for (const engine::Mesh::Edge& e : m->sharpEdges) {
            const bool f0 = OnFront(*m, e.face0), f1 = e.face1 >= 0 && OnFront(*m, e.face1);
            EXPECT_FALSE(f0 && f1) << "an edge between two tiles is outlined";
            if (f0 || f1) outline += (m->vertices[e.a] - m->vertices[e.b]).Magnitude();
        }
        EXPECT_NEAR(outline, 4.0f, 1e-4f);
    }
}

TEST(TiledSurface, PiecesOfOneLayoutShareAMesh) {
    auto a = TiledSurface::TiledCube({0.5f, 16.5f}, {-2.9f, -5.0f}, 1.0f);
    EXPECT_EQ(a, TiledSurface::TiledCube({0.5f, 16.5f}, {1.1f, -5.0f}, 1.0f))
        << "same offset within the grid";
    EXPECT_NE(a, TiledSurface::TiledCube({0.5f, 16.5f}, {-2.9f, -4.5f}, 1.0f));
    EXPECT_FALSE(TiledSurface::TiledCube({0.0f, 1.0f}, {0, 0}, 1.0f));
    EXPECT_FALSE(TiledSurface::TiledCube({1.0f, 1.0f}, {0, 0}, 0.0f));
}

}  // namespace
