#pragma once

namespace Korvane::Characters::Enemies {

// An enemy that takes several hits: what the level flow and the automatic player read of it.
class IBoss {
public:
    virtual ~IBoss() = default;
    virtual int GetCurrentHealth() const = 0;
    virtual int GetMaxHealth() const = 0;
};

}  // namespace Korvane::Characters::Enemies
