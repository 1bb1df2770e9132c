#pragma once

// The password-protected guard lock in the game directory: on while the guard file exists.
// The file, named by "GuardFile=" inside the directory of the variable "path", holds the
// password exactly as typed, with no line end; the game reads it in that form.

// Fills the paths and, when the guard file is there, the stored password and the on flag.
// 1 when the guard directory does not exist (the game is not installed there), else 0.
int LoadGuardState();
// The menu commands GUARDON and GUARDOFF; both return 0.
int GuardOn();
int GuardOff();

// 1 while the lock is known to be on in this program run.
int guardIsOn();

void resetGuardLockForTest();
