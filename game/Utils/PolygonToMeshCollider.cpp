/*
 * Registers the four collider baking settings under their member names, so that they can be set as
 * component fields.
 */
#include "game/Utils/PolygonToMeshCollider.h"

#include "engine/core/TypeRegistry.h"

REGISTER_COMPONENT(PolygonToMeshCollider) {
    t.Field("depth", &PolygonToMeshCollider::depth);
    t.Field("savePath", &PolygonToMeshCollider::savePath);
    t.Field("cleanupAfterBake", &PolygonToMeshCollider::cleanupAfterBake);
    t.Field("isConvex", &PolygonToMeshCollider::isConvex);
}
