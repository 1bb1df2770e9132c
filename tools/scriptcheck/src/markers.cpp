// Lines meant for the installer that it does not read as meant.

#include <string>

#include "checks.h"

namespace scriptcheck {

void checkMisspeltMarkers(CheckContext& ctx) {
  static const char* kMarkers[] = {"#set", "#type", "#menu", "#dialog", "#text"};
  for (int i = 0; i < static_cast<int>(ctx.rows.size()); ++i) {
    if (ctx.sectionAt(i) != nullptr) continue;
    for (const char* m : kMarkers) {
      if (startsNoCase(ctx.rows[i], m) && !startsNoCase(ctx.rows[i], std::string(m) + " ")) {
        ctx.warning(i, q(m) +
                           " needs a blank after it: the installer does not read this line as "
                           "one");
      }
    }
  }
}

}  // namespace scriptcheck
