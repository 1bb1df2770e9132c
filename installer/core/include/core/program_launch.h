#pragma once

// Starting another program from the graphics screen and coming back to it.

// Runs the program (a directory and a file name separated by the last backslash) and returns
// with the graphics screen, palette and keyboard handler restored; the frame is not redrawn.
void LaunchProgram(const char* path);
// Changes to the program's directory, runs it, waits, and changes back.
void RunProgram(const char* path);
