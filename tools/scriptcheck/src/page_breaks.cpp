// Page turns of the installation text.

#include "checks.h"

namespace scriptcheck {

// Reports only the first such line, because the return ends the loop. Without an "InstallText"
// topic, topic is null and each "<NEXT>" line counts as outside; checkReferences reports the
// missing topic itself.
void checkPageBreaks(CheckContext& ctx) {
  if (!ctx.used("BEGIN")) return;
  const int installText = ctx.findByPrefix(Kind::kText, "InstallText");
  const Section* topic = installText >= 0 ? &ctx.sections[ctx.owner[installText]] : nullptr;
  for (int i = 0; i < static_cast<int>(ctx.rows.size()); ++i) {
    if (!startsNoCase(ctx.rows[i], "<NEXT>") || (topic != nullptr && ctx.sectionAt(i) == topic))
      continue;
    ctx.warning(i,
                "\"<NEXT>\" lines outside the text topic \"InstallText\" count among its pages: "
                "the installation turns its pages more slowly and may not reach the last");
    return;
  }
}

}  // namespace scriptcheck
