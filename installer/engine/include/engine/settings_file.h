#pragma once

// The settings file written into the install directory and read back at the next start.

// At start-up: reloads the variables of an earlier installation and makes sure the
// installation source is reachable, asking for the disc in text mode until it is.
void ReadSettingsFile();
// At the start of an installation run, after the destination exists.
void WriteSettingsFile();
