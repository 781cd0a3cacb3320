#pragma once

#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

// Triangles in object space with per-face normals and the sharp edges that materials may outline.
class Mesh : public Asset {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;     // one per vertex (may be empty)
    std::vector<int> triangles;  // three indices per face, clockwise seen from outside
    bool doubleSided = false;    // no back-face culling

    struct Edge {
        int a, b;          // vertex indices
        int face0, face1;  // adjacent faces (face1 = -1 on an open border)
    };
    // Filled by RecalculateEdges().
    std::vector<Vector3> faceNormals;
    std::vector<Edge> sharpEdges;
    std::vector<int> facePlane;  // faces joined through flat edges into one plane share an id

    int FaceCount() const noexcept { return static_cast<int>(triangles.size() / 3); }
    // Face normals, and the edges whose faces meet at more than `angleDeg` (or on a border).
    void RecalculateEdges(float angleDeg = 40.0f);

    // Unit-sized shapes centred on the origin (Plane: 10x10 in XZ; Quad: 1x1 in XY facing -Z). Shared.
    // `coarse` gives round shapes fewer faces, for objects that are small on screen.
    static std::shared_ptr<Mesh> Primitive(PrimitiveType type, bool coarse = false);
};

}  // namespace engine
