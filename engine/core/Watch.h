#pragma once

#include <cstdint>

namespace engine {

class Transform;

// Structure changes (children, components, activation, a replaced transform) that touch a
// watched transform (Transform::Watch) make this process-wide version grow, so a watcher whose
// plan of the hierarchy depends on them knows when to check the plan.
namespace watch {
void NoteStructure(const Transform* t) noexcept;
uint64_t StructureVersion() noexcept;
// True when the transform is tagged with a key not released: its structure changes show in
// StructureVersion() for as long as the key lives (releasing it makes the version grow).
bool Watched(const Transform* t) noexcept;
}  // namespace watch

}  // namespace engine
