#pragma once

// The menu interpreter: a menu of the script as a column of centred items, run until it is left.

// Raised while a sub-menu or another screen opened from a menu is in front; 0 exactly when the
// main menu is.
extern int subScreenDepth;

void RunMenu(const char* menuName);
