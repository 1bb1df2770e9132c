#pragma once

#include <cstdint>

// The title text "StartText" fades in from black, stays a while or until Enter or Space, and
// fades out again. On return the screen is blank, the palette black and no key held.
void ShowTitleScreen(const uint8_t* palette);
