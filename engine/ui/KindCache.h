#pragma once

#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace engine::ui_detail {

// Whether the component is a T, decided once per dynamic type. Two records for one type (its
// type info seen through two libraries) would only cost a second cast.
template <typename T>
bool IsA(const Component* c) {
    static std::vector<std::pair<const std::type_info*, bool>> kinds;
    const std::type_info* type = &typeid(*c);
    for (const auto& [t, k] : kinds)
        if (t == type) return k;
    const bool k = dynamic_cast<const T*>(c) != nullptr;
    kinds.emplace_back(type, k);
    return k;
}

}  // namespace engine::ui_detail
