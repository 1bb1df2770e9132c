#pragma once

// The installer's entry point, with the DOS command line: argv[0] is the program's own DOS path
// (for example D:\INSTALL.EXE).
int installerMain(int argc, char** argv);
void InitInstaller();
void RunInstaller();
