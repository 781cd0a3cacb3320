#pragma once

// An empty scene singleton.
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Weapons {

class SkeinSense : public Korvane::Framework::MonoSingleton<SkeinSense> {};

}  // namespace Korvane::Weapons
