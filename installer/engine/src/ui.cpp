/*
 * Keeps a non-owning pointer to the screens; setEngineUi must run before engineUi is called.
 */
#include "engine/ui.h"

#include "script/shutdown.h"

namespace {

EngineUi* currentUi = nullptr;

}  // namespace

void setEngineUi(EngineUi& ui) {
  currentUi = &ui;
}

EngineUi& engineUi() {
  if (currentUi == nullptr) stopInstaller(1, "SYSTEM: The installation has no screens.\n");
  return *currentUi;
}
