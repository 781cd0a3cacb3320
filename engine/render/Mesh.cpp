/*
 * Builds the primitive shapes as triangle lists and works out which edges of a mesh are sharp. The
 * Make functions append vertices and faces without minding the winding, then pass the result
 * through OrientFaces, which settles it. Mesh::Primitive picks one of them, runs RecalculateEdges
 * on the outcome and keeps the mesh in a static cache, so later requests get the same object.
 * RecalculateEdges works from positions and indices, so it must run again after either changes.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/math/Mathf.h"

namespace engine {

namespace {

using Outward = std::function<Vector3(const Vector3& centroid)>;

// Makes every face wind so that cross(b - a, c - a) points the way `outward` says.
void OrientFaces(Mesh& m, const Outward& outward) {
    // Testing i + 2 keeps an empty list from wrapping below zero and leaves out an incomplete
    // triple at the end.
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        const Vector3& a = m.vertices[m.triangles[i]];
        const Vector3& b = m.vertices[m.triangles[i + 1]];
        const Vector3& c = m.vertices[m.triangles[i + 2]];
        const Vector3 n = Vector3::Cross(b - a, c - a);
        // Swapping two corners reverses the cross product. A face of zero area gives 0 here and
        // stays as it is.
        if (Vector3::Dot(n, outward((a + b + c) / 3.0f)) < 0.0f)
            std::swap(m.triangles[i + 1], m.triangles[i + 2]);
    }
}

int AddVertex(Mesh& m, Vector3 p, Vector2 uv) {
    m.vertices.push_back(p);
    m.uv.push_back(uv);
    return static_cast<int>(m.vertices.size()) - 1;
}

// The corners must follow each other around the quad, in either direction, because the split runs
// along a-c: 0, 1, 2, 3 becomes the faces 0 1 2 and 0 2 3.
void AddQuad(Mesh& m, int a, int b, int c, int d) {
    m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
}

std::shared_ptr<Mesh> MakeCube() {
    auto m = std::make_shared<Mesh>();
    // Each side gets four vertices of its own, 24 in all, because a shared corner could hold just
    // one uv.
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : axes) {
        // u must not be parallel to n, or the cross product below would be zero: the sides facing
        // up and down take the X axis, the other four the Y axis.
        const Vector3 u = std::fabs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        const Vector3 v = Vector3::Cross(n, u);
        const Vector3 c = n * 0.5f;
        const int i0 = AddVertex(*m, c - u * 0.5f - v * 0.5f, {0, 1});
        const int i1 = AddVertex(*m, c + u * 0.5f - v * 0.5f, {1, 1});
        const int i2 = AddVertex(*m, c + u * 0.5f + v * 0.5f, {1, 0});
        const int i3 = AddVertex(*m, c - u * 0.5f + v * 0.5f, {0, 0});
        AddQuad(*m, i0, i1, i2, i3);
    }
    // The shape is convex around the origin, so a face's centroid itself points outward.
    OrientFaces(*m, [](const Vector3& c) { return c; });
    return m;
}

// Latitude rings from the top pole to the bottom; the upper half moved up by `stretch`.
std::shared_ptr<Mesh> MakeRound(int rings, int segments, float stretch) {
    auto m = std::make_shared<Mesh>();
    std::vector<std::vector<int>> grid;
    // An even `rings` puts this ring on the equator; the callers pass 6 or 8.
    const int half = rings / 2;
    for (int r = 0; r <= rings; ++r) {
        // Capsules repeat the equator ring so that the straight middle part exists.
        for (int dup = 0; dup < ((stretch > 0.0f && r == half) ? 2 : 1); ++dup) {
            const float theta = Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
            // With stretch 0.5 the poles land at y = 1 and -1 and the two equator rings at 0.5 and
            // -0.5, so a capsule is 2 units tall.
            const float y =
                0.5f * std::cos(theta) + ((r < half || (r == half && dup == 0)) ? stretch : -stretch);
            const float rad = 0.5f * std::sin(theta);
            std::vector<int> row;
            // The last column repeats the first position with u = 1; without it the last strip
            // would run the texture backwards to 0.
            for (int s = 0; s <= segments; ++s) {
                const float phi = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
                row.push_back(AddVertex(*m, {rad * std::cos(phi), y, rad * std::sin(phi)},
                                        {static_cast<float>(s) / segments, static_cast<float>(r) / rings}));
            }
            grid.push_back(std::move(row));
        }
    }
    for (size_t r = 0; r + 1 < grid.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = grid[r][s], b = grid[r][s + 1], c = grid[r + 1][s + 1], d = grid[r + 1][s];
            // At the poles a whole row lies in one point, so one half of each quad would have no
            // area and is left out. A sphere of 8 rings and 14 segments gets 6 * 28 + 2 * 14 = 196
            // faces.
            if (r != 0) m->triangles.insert(m->triangles.end(), {a, b, c});
            if (r + 2 != grid.size()) m->triangles.insert(m->triangles.end(), {a, c, d});
        }
    OrientFaces(*m, [](const Vector3& c) { return c; });
    return m;
}

std::shared_ptr<Mesh> MakeCylinder(int segments) {
    auto m = std::make_shared<Mesh>();
    // Side and caps keep separate rings at the same positions because their uv differ: the side
    // unrolls along u, the caps map the disc of radius 0.5 onto the square from 0 to 1.
    std::vector<int> top, bottom, topCap, bottomCap;
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        const float x = 0.5f * std::cos(phi), z = 0.5f * std::sin(phi);
        const float u = static_cast<float>(s) / segments;
        top.push_back(AddVertex(*m, {x, 1, z}, {u, 0}));
        bottom.push_back(AddVertex(*m, {x, -1, z}, {u, 1}));
        topCap.push_back(AddVertex(*m, {x, 1, z}, {0.5f + x, 0.5f + z}));
        bottomCap.push_back(AddVertex(*m, {x, -1, z}, {0.5f + x, 0.5f + z}));
    }
    const int ct = AddVertex(*m, {0, 1, 0}, {0.5f, 0.5f}), cb = AddVertex(*m, {0, -1, 0}, {0.5f, 0.5f});
    for (int s = 0; s < segments; ++s) {
        AddQuad(*m, top[s], top[s + 1], bottom[s + 1], bottom[s]);
        m->triangles.insert(m->triangles.end(),
                            {ct, topCap[s], topCap[s + 1], cb, bottomCap[s + 1], bottomCap[s]});
    }
    OrientFaces(*m, [](const Vector3& c) { return c; });
    return m;
}

std::shared_ptr<Mesh> MakeFlat(float size, bool xz) {
    auto m = std::make_shared<Mesh>();
    const float h = size * 0.5f;
    auto at = [&](float a, float b) { return xz ? Vector3{a, 0, b} : Vector3{a, b, 0}; };
    const int i0 = AddVertex(*m, at(-h, -h), {0, 1}), i1 = AddVertex(*m, at(h, -h), {1, 1});
    const int i2 = AddVertex(*m, at(h, h), {1, 0}), i3 = AddVertex(*m, at(-h, h), {0, 0});
    AddQuad(*m, i0, i1, i2, i3);
    // Both shapes lie in a plane through the origin, where a centroid says nothing about the
    // facing, so the direction is given outright.
    const Vector3 out = xz ? Vector3::Up() : Vector3::Back();
    OrientFaces(*m, [out](const Vector3&) { return out; });
    m->doubleSided = !xz;
    return m;
}

}  // namespace

// Gathers each undirected edge once with its one or two faces, then lets the angle between their
// normals decide. A cube's 12 faces give 18 edges: 12 are sharp and 6 are diagonals that join
// faces, so facePlane reads 0, 0, 2, 2 and so on.
void Mesh::RecalculateEdges(float angleDeg) {
    faceNormals.clear();
    sharpEdges.clear();
    const int faces = FaceCount();
    for (int f = 0; f < faces; ++f) {
        const Vector3& a = vertices[triangles[f * 3]];
        const Vector3& b = vertices[triangles[f * 3 + 1]];
        const Vector3& c = vertices[triangles[f * 3 + 2]];
        faceNormals.push_back(Vector3::Cross(b - a, c - a).Normalized());
    }
    // Faces meet where their edges share positions (split vertices count as one).
    auto key = [&](int v) {
        // Rounding to 1/10000 of a unit hides small float differences: 0.5 and 0.50001 both become
        // 5000.
        const Vector3& p = vertices[v];
        return std::array<long, 3>{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
    };
    // Holds indices into `all`, since pointers would break when that vector grows.
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, size_t> open;
    std::vector<Edge> all;
    for (int f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            const int a = triangles[f * 3 + e], b = triangles[f * 3 + (e + 1) % 3];
            auto ka = key(a), kb = key(b);
            // Neighbours may walk a shared edge in opposite directions; sorting the ends gives
            // both the same key.
            if (kb < ka) std::swap(ka, kb);
            if (ka == kb) continue;
            auto it = open.find({ka, kb});
            if (it == open.end()) {
                open.emplace(std::make_pair(ka, kb), all.size());
                all.push_back({a, b, f, -1});
            } else if (all[it->second].face1 < 0) {
                // Further faces on the same edge are passed over.
                all[it->second].face1 = f;
            }
        }
    // The cosine falls as the angle grows, so "more than 40 degrees" becomes "less than about
    // 0.766".
    const float cosLimit = std::cos(angleDeg * Mathf::Deg2Rad);
    facePlane.resize(static_cast<size_t>(faces));
    for (int f = 0; f < faces; ++f) facePlane[static_cast<size_t>(f)] = f;
    std::function<int(int)> root = [&](int f) {
        while (facePlane[static_cast<size_t>(f)] != f) f = facePlane[static_cast<size_t>(f)];
        return f;
    };
    for (const Edge& e : all) {
        // The -1 makes a border edge sharp and also keeps it out of the join below, where face1
        // would be a bad index.
        const float cosAngle = e.face1 < 0 ? -1.0f : Vector3::Dot(faceNormals[e.face0], faceNormals[e.face1]);
        if (cosAngle < cosLimit) sharpEdges.push_back(e);
        // 0.9999 is about 0.8 degrees. Joining roots rather than faces merges whole groups at
        // once.
        if (cosAngle > 0.9999f) facePlane[static_cast<size_t>(root(e.face1))] = root(e.face0);
    }
    // Flattens the parent chains, so that two faces share a plane exactly when their entries are
    // equal.
    for (int f = 0; f < faces; ++f) facePlane[static_cast<size_t>(f)] = root(f);
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type, bool coarse) {
    const bool round =
        type == PrimitiveType::Sphere || type == PrimitiveType::Capsule || type == PrimitiveType::Cylinder;
    // Flat-sided shapes have one version, so both requests must share one cache entry.
    if (!round) coarse = false;
    static std::map<std::pair<PrimitiveType, bool>, std::shared_ptr<Mesh>> cache;
    // A reference, so that the switch below fills the cache entry itself.
    auto& m = cache[{type, coarse}];
    if (m) return m;
    switch (type) {
        case PrimitiveType::Cube:
            m = MakeCube();
            break;
        case PrimitiveType::Sphere:
            m = coarse ? MakeRound(6, 10, 0.0f) : MakeRound(8, 14, 0.0f);
            break;
        case PrimitiveType::Capsule:
            m = coarse ? MakeRound(6, 10, 0.5f) : MakeRound(8, 12, 0.5f);
            break;
        case PrimitiveType::Cylinder:
            m = MakeCylinder(coarse ? 10 : 14);
            break;
        case PrimitiveType::Plane:
            m = MakeFlat(10.0f, true);
            break;
        case PrimitiveType::Quad:
            m = MakeFlat(1.0f, false);
            break;
    }
    // Indexed by the enum's value, so the order must match PrimitiveType.
    static const char* names[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
    m->name = m->path = names[static_cast<int>(type)];
    // The normals follow the winding, so this has to come after the faces are oriented.
    m->RecalculateEdges();
    return m;
}

}  // namespace engine
