#pragma once

// Templates: object trees described in JSON (see docs/templates.md), parsed once into an
// immutable asset and instantiated into the scene any number of times.

#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

namespace engine {

class Template : public Asset {
public:
    // Most objects one template may hold once its nested templates are copied in; a file whose
    // expansion passes it is refused (nesting multiplies: 23 files of two copies each make 2^23).
    static constexpr size_t kMaxExpandedObjects = 100000;

    struct Data;  // the parsed tree; defined in Template.cpp
    explicit Template(std::unique_ptr<Data> data);
    ~Template() override;

    // Objects of one instance, nested templates included.
    size_t ObjectCount() const noexcept;
    size_t ComponentCount() const noexcept;
    const Data& GetData() const noexcept { return *data_; }

private:
    std::unique_ptr<Data> data_;
};

// Creates an instance of `t` under `parent` (scene root when null) with the template's local
// placement. Fields and references of the whole new tree are set first, then the tree is
// activated: creation steps run parents before children before this returns. Returns the
// instance root, or null (with an error logged and nothing left in the scene).
GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent = nullptr);
GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
// Same, with the root placed at a world position and rotation.
GameObject* Instantiate(const std::shared_ptr<Template>& t, const Vector3& position,
                        const Quaternion& rotation, Transform* parent = nullptr);

// Clones a live object tree through the registered fields of its components; references
// into the original tree point into the copy, others are kept. The clone keeps the
// original's names, local placement and active flags. Refused (null, nothing created) when
// a component type is not registered or cannot be created.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

}  // namespace engine
