#pragma once

// What the engine needs of the screens, and all it knows of them: it asks the user through the
// script's dialogs and the password entry, shows waiting messages, and reports the progress of an
// installation run frame by frame. The program's start-up plugs the real screens in; the engine
// draws nothing itself.

#include <cstdint>

#include "base/fixed_text.h"

// The numbers of an installation run as the engine counts them.
struct InstallProgress {
  uint32_t totalKB = 0;
  uint32_t installedBytes = 0;
  uint32_t fileBytes = 0;
  uint32_t fileSize = 0;
  base::FixedText<79> currentName;
};

class EngineUi {
 public:
  virtual ~EngineUi() = default;

  // --- Questions.

  // The script's dialog block with that header line ("#dialog NAME\n"): the code of the button
  // clicked, 0 when left with Esc, -1 when the script has no such block.
  virtual int showDialog(const char* header) = 0;
  // The first page of the topic, then the masked one-line entry under it, editing `text` (a
  // buffer of `capacity` bytes).
  virtual void askPassword(const char* topic, char* text, int capacity) = 0;
  // Returns once no key or button is held.
  virtual void waitForRelease() = 0;

  // --- Messages.

  // A one-line message in the middle of the screen, presented at once; over a fresh background
  // or over whatever the frame holds.
  virtual void showWaitMessage(const char* text, bool freshBackground) = 0;

  // --- Progress of an installation run.

  // At the start of a run: the bar settings are read and the install text starts at its first
  // page.
  virtual void startProgress() = 0;
  // A plain file was found for copying (it may still turn out unchanged).
  virtual void startFile() = 0;
  // Its destination was created; its blocks follow.
  virtual void startCopy() = 0;
  // A block of a plain file was copied. True when the user pressed Esc and confirmed the quit
  // dialog.
  virtual bool showCopyFrame(const InstallProgress& progress) = 0;
  // Around the expansion of one chunk of an archive member: the frame is begun before the chunk
  // is read and finished after it was written. True as for showCopyFrame.
  virtual void startExpandFrame() = 0;
  virtual bool finishExpandFrame(const InstallProgress& progress) = 0;
  // An unchanged file was counted as installed without being copied.
  virtual void showUnchangedFrame(const InstallProgress& progress) = 0;
};

// The screens that the engine talks to; set once before the first run.
void setEngineUi(EngineUi& ui);
EngineUi& engineUi();
