#pragma once

// The password-protected guard lock in the game directory: on while the guard file exists.

int LoadGuardState();
int GuardOn();
int GuardOff();
