/*
 * Keeps a working copy of the game's PIF template and puts the paths of the chosen install
 * directory into it.
 */
#include "engine/pif.h"

#include "engine/destination_path.h"

namespace pif = machine::pif;

PifImage pifImage = pif::gameTemplate();

const PifImage& pifTemplate() {
  return pif::gameTemplate();
}

// The lengths are all checked before the first write, so a false result leaves pifImage as it was,
// with no mixture of old and new paths.
bool fillPif(std::string_view installDirectory) {
  DosPathText program, icon;
  const bool whole = joinDosPath(program, installDirectory, "tarnix.exe") &&
                     joinDosPath(icon, installDirectory, "tarnix.ico");
  // A cut path would start something else, or nothing at all.
  if (!whole || !pif::fits(pif::kProgram, program.view()) ||
      !pif::fits(pif::kStartDirectory, installDirectory) || !pif::fits(pif::kIcon, icon.view())) {
    return false;
  }
  pif::putText(pifImage, pif::kProgram, program.view());
  pif::putText(pifImage, pif::kStartDirectory, installDirectory);
  pif::putText(pifImage, pif::kIcon, icon.view());
  return true;
}
