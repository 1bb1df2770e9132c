#pragma once

// Dialog 102, the launcher's main window. Its buttons go to LauncherLogic; what is left here
// is what needs the toolkit: the resource, the About entry, the icon, the picture and its
// palette.

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/palette.h>

#include <memory>

#include "launcher/launcher_logic.h"

class CPicturePanel;
class wxStaticText;

namespace launcher {
class Automation;
class WxPlatform;
}  // namespace launcher

class CLauncherDlg : public wxDialog {
 public:
  CLauncherDlg(launcher::WxPlatform& platform, launcher::Automation* automation);
  ~CLauncherDlg() override;

  // A control by its resource number (1 Run, 2 Cancel, 1000 Install ...).
  wxWindow* Control(int resourceId) const;
  bool HasPicturePanel() const { return picturePanel_ != nullptr; }
  wxWindow* PicturePanel() const;
  void ShowAboutBox();

 private:
  void OnInitDialog(wxInitDialogEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnQueryNewPalette(wxQueryNewPaletteEvent& event);
  void OnPaletteChanged(wxPaletteChangedEvent& event);
  bool RealizePicturePalette();
  void AttachPicture();
  void BuildPicturePalette(const std::vector<uint8_t>& bmpFile);
#ifdef __WXMSW__
  WXLRESULT MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;
#endif

  launcher::WxPlatform& platform_;
  launcher::Automation* automation_;
  launcher::LauncherLogic logic_;
  wxIconBundle icons_;
  wxBitmap pictureBitmap_;
  wxPalette picturePalette_;
  // What the palette messages realize: nothing until the picture has a palette of its own.
  wxPalette* palette_ = nullptr;
  CPicturePanel* picturePanel_ = nullptr;
  wxStaticText* pictureControl_ = nullptr;
};
