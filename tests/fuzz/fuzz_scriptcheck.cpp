// Any bytes, read as a script in both line-end forms and checked: the checker must neither
// crash nor read outside its lines, whatever a script holds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scriptcheck/check.h"
#include "scriptcheck/script_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (auto ends : {scriptcheck::LineEnds::kCrLf, scriptcheck::LineEnds::kLf}) {
    scriptcheck::Findings findings;
    const auto rows =
        scriptcheck::splitLines(bytes, ends, scriptcheck::TextKind::kScript, "fuzz", findings);
    scriptcheck::checkScript(rows, "fuzz", nullptr, findings);
    for (const auto& f : findings.sorted()) (void)scriptcheck::formatFinding(f);
  }
  auto decoded = scriptcheck::decodeScript(bytes, scriptcheck::FormChoice::kDetect, "KORVADENT");
  (void)decoded;
  return 0;
}
