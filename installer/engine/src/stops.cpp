/*
 * Fatal ends of the engine: a full disk and an unreadable file both go to stopInstaller with 255.
 */
#include "engine/stops.h"

#include "script/shutdown.h"

void stopDiskFull() {
  stopInstaller(255,
                "\n\n\a"
                "FATAL ERROR: You ran out of free diskspace.\n\n"
                "SOLUTION   : Free up some room and run installer again.\n\n");
}

void stopUnreadable(const char* path) {
  stopInstaller(255, "\n\aERROR: Unable to read %s\n", path);
}
