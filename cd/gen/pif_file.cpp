/*
 * Fills the program, start directory and icon into a copy of the game's PIF template and returns
 * its bytes, or stops at the first text that does not fit.
 */
#include "pif_file.h"

#include "machine/pif_format.h"

namespace cdgen {

base::Expected<std::vector<uint8_t>> makePif(const PifFields& fields) {
  namespace pif = machine::pif;
  pif::Image image = pif::gameTemplate();
  const std::pair<const pif::Field*, const std::string*> filled[] = {
      {&pif::kProgram, &fields.program},
      {&pif::kStartDirectory, &fields.startDirectory},
      {&pif::kIcon, &fields.icon}};
  for (const auto& [field, value] : filled) {
    if (!pif::putText(image, *field, *value)) {
      // One byte of the field is kept for the terminating zero.
      return base::Error{"the " + std::string(field->name) + " \"" + *value + "\" has " +
                         std::to_string(value->size()) + " characters; the PIF holds at most " +
                         std::to_string(field->bytes - 1)};
    }
  }
  return std::vector<uint8_t>(image.begin(), image.end());
}

}  // namespace cdgen
