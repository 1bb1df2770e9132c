#include "engine/stops.h"

#include "script/shutdown.h"

void StopDiskFull() {
  StopInstaller(255,
                "\n\n\a"
                "FATAL ERROR: You ran out of free diskspace.\n\n"
                "SOLUTION   : Free up some room and run installer again.\n\n");
}

void StopUnreadable(const char* path) {
  StopInstaller(255, "\n\aERROR: Unable to read %s\n", path);
}
