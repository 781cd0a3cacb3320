// Bullet's allocations (broadphase nodes, pairs, collision algorithms, manifolds) come from the
// engine's block pool, so the nodes and pairs a level makes and drops in play are reused instead
// of taken from the C library each time. Set while the library loads, before any world exists.
#include <LinearMath/btAlignedAllocator.h>

#include "engine/core/BlockPool.h"

namespace {

void* BulletAllocate(size_t bytes) {
    return engine::pool::Allocate(bytes);
}

void BulletFree(void* p) {
    engine::pool::Free(p);
}

struct BulletMemory {
    BulletMemory() { btAlignedAllocSetCustom(&BulletAllocate, &BulletFree); }
} g_bulletMemory;

}  // namespace
