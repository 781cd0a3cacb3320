#pragma once

#include "game/High/B.h"
