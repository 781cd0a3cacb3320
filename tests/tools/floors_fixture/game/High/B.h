#pragma once

#include "game/Low/A.h"
