#pragma once

// The reset contract of level objects in a reusable vertical segment: put the object back into
// the state in which it stands in its template, so a reused segment plays like a new one.
namespace Korvane::Managers {

class IResettable {
public:
    virtual ~IResettable() = default;
    virtual void ResetState() = 0;
};

}  // namespace Korvane::Managers
