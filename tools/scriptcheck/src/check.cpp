/*
 * Runs one script's checks in a fixed order over a single context, which holds the tables read so
 * far.
 */
#include "scriptcheck/check.h"

#include "checks.h"

namespace scriptcheck {

void checkScript(const std::vector<std::string>& rows, const std::string& file, const CdFiles* cd,
                 Findings& findings) {
  // Gives the file its place in the report order even without findings.
  findings.noteFile(file);
  CheckContext ctx(rows, file, cd, findings);
  readSections(ctx);
  readVariables(ctx);
  readInstallTypes(ctx);
  readMenus(ctx);
  checkDialogBlocks(ctx);
  checkTextTopics(ctx);
  checkMisspeltMarkers(ctx);
  checkReferences(ctx);
  checkSettings(ctx);
  checkPageBreaks(ctx);
  if (cd != nullptr) checkCdFiles(ctx);
}

}  // namespace scriptcheck
