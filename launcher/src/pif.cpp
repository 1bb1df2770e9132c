/*
 * Takes the program, start directory and parameters from the bytes of a program-information file,
 * and cuts a parameter string into words. readPif checks the length before it reads a field and
 * refuses a file whose program field is blank. It returns the parameters unsplit; splitCommandTail
 * is a separate step for the caller.
 */
#include "launcher/pif.h"

#include <algorithm>

#include "machine/pif_format.h"

namespace launcher {

namespace {

// Trailing blanks are what some editors pad fields with, never part of a DOS path.
std::string fieldOf(const std::vector<uint8_t>& bytes, const machine::pif::Field& field) {
  std::string_view text = machine::pif::fieldText(bytes, field);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

base::Expected<PifProgram> readPif(const std::vector<uint8_t>& bytes, std::string_view name) {
  if (bytes.size() < machine::pif::kBasicSectionBytes) {
    return base::Error{std::string(name) + " is not a program-information file: it has " +
                       std::to_string(bytes.size()) + " bytes, fewer than the " +
                       std::to_string(machine::pif::kBasicSectionBytes) + " of its basic section."};
  }
  PifProgram pif;
  pif.program = fieldOf(bytes, machine::pif::kProgram);
  pif.startupDirectory = fieldOf(bytes, machine::pif::kStartDirectory);
  pif.parameters = fieldOf(bytes, machine::pif::kParameters);
  const auto lead = pif.program.find_first_not_of(" \t");
  // An all-blank field is already empty here, so lead is npos and min turns it into a count of 0.
  pif.program.erase(0, std::min(lead, pif.program.size()));
  if (pif.program.empty()) {
    return base::Error{std::string(name) + " names no program to start."};
  }
  return pif;
}

std::vector<std::string> splitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < tail.size()) {
    i = tail.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) break;
    std::size_t end = tail.find_first_of(" \t", i);
    // The last word has no blank after it. Runs of blanks yield no empty words, and quotes do not
    // group.
    if (end == std::string_view::npos) end = tail.size();
    words.emplace_back(tail.substr(i, end - i));
    i = end;
  }
  return words;
}

}  // namespace launcher
