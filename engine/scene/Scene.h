#pragma once
// A scene is the engine core's container of root objects (engine/core/Scene.h); scene loading lives here.
#include "engine/core/Scene.h"
