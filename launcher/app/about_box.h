#pragma once

// Dialog 100, the About box: icon 128, the version line and OK. It has no handlers of its own.

#include <wx/dialog.h>
#include <wx/iconbndl.h>

class CAboutBox : public wxDialog {
 public:
  CAboutBox(wxWindow* parent, const wxIconBundle& icons);
};
