#pragma once

// The installation run: directories, settings file, copying and expansion with progress,
// shortcuts.

// 1 while the run may go on; 0 once the user confirmed the quit dialog during copying.
extern int continueFlag;

// Both arguments are variable names. 1 when the run took place (also when the user stopped it),
// 0 when the destination directory cannot be created.
int InstallFiles(const char* typeVariable, const char* pathVariable);
