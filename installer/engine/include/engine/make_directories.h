#pragma once

// Making sure every directory of an absolute path exists, and proving that a bare drive root
// can be written to.

// 1 while the run has not yet proved its root destination writable; set by every run.
extern int probePending;

// Makes the missing directories of an absolute path (C:\GAME\DATA, a trailing backslash
// allowed) from the root down; for a bare root such as C:\ it creates and removes the probe
// directory C:\16061973.cpr once per run instead. 1 when everything exists afterwards (or the
// probe worked), 0 otherwise. The current drive and directory are those from before.
int MakeDirectories(const char* path);

void resetDirectoriesForTest();
