#pragma once

// The installer's screens in the shape the engine asks for them.

#include "engine/ui.h"

EngineUi& engineScreens();
