#pragma once

// Shows a plain text file of the CD in the box the script's Box keys give, scrolled line by line
// with LineDown, LineUp and EXIT or the cursor keys.
void ViewTextFile(const char* fileName);
