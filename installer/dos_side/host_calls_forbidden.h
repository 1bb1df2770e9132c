#pragma once

// Force-included into every source of the DOS program (screen library, script, screens, engine,
// core): the program reaches files, programs, the environment, the console and the end of the
// process only through the virtual PC (pc/dos.h, pc/backend.h), which maps DOS paths onto the
// drive table and keeps them inside their drives. A direct host call here would bypass that, so
// it is a compile error.
//
// The standard headers that declare these names come first; once they are in, a later #include
// of them is empty, and only a use in the program's own code meets the poison. Names the virtual
// PC's own interface also uses (open, read, write, remove, time) cannot be poisoned; the
// program calls those only as pc::dos functions.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

// Files and directories of the host.
#pragma GCC poison fopen freopen fdopen tmpfile tmpnam opendir fdopendir readdir scandir
#pragma GCC poison chdir fchdir getcwd mkdir rmdir unlink realpath
#pragma GCC poison filesystem ifstream ofstream fstream filebuf
// Other programs.
#pragma GCC poison system popen pclose fork vfork posix_spawn posix_spawnp
#pragma GCC poison execl execlp execle execv execvp execve execvpe
// The environment.
#pragma GCC poison getenv secure_getenv setenv unsetenv putenv clearenv environ
// The console.
#pragma GCC poison printf vprintf puts putchar getchar fgets fputs fprintf vfprintf perror
#pragma GCC poison cout cerr clog cin
// The end of the process: every stop ends through pc::terminate, after the machine is put back.
#pragma GCC poison exit _Exit quick_exit atexit at_quick_exit abort
// The host's clock: DOS time comes from the virtual PC.
#pragma GCC poison localtime gmtime gettimeofday clock_gettime system_clock steady_clock
