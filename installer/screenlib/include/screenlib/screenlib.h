#pragma once

// The whole screen library, and one call that puts every module back to its start state for
// tests (handlers removed, memory released, globals cleared).

#include "screenlib/block.h"
#include "screenlib/crit.h"
#include "screenlib/dos.h"
#include "screenlib/font.h"
#include "screenlib/gfx.h"
#include "screenlib/img.h"
#include "screenlib/kbd.h"
#include "screenlib/mouse.h"
#include "screenlib/pal.h"
#include "screenlib/scr.h"
#include "screenlib/workmem.h"

void screenlibResetForTest();
