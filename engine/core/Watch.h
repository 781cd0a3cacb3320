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
}  // namespace watch

}  // namespace engine
