#include "game/Panels/CollectPanel.h"
#include "game/Panels/DefeatPanel.h"
#include "game/Panels/InGamePanel.h"
#include "game/Panels/VictoryPanel.h"

#include "engine/core/TypeRegistry.h"
#include "game/Panels/HomePanel.h"

REGISTER_COMPONENT(VictoryPanel) {}
REGISTER_COMPONENT(DefeatPanel) {}
REGISTER_COMPONENT(CollectPanel) {}
REGISTER_COMPONENT(InGamePanel) {}
REGISTER_COMPONENT(HomePanel) {}
