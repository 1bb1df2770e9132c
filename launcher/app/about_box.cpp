/*
 * Builds the About dialog from the XML resource, then fills in the version line, the picture and
 * the title bar icons. Loading comes first because the lookups search the controls it creates.
 */
#include "about_box.h"

#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "tarnix_version.h"

CAboutBox::CAboutBox(wxWindow* parent, const wxIconBundle& icons) {
  wxXmlResource::Get()->LoadDialog(this, parent, "IDD_ABOUTBOX");
  // The resource gives the size of the client area, as dialog templates do.
  SetClientSize(ConvertDialogToPixels(wxSize(217, 55)));
  if (auto* line = XRCCTRL(*this, "IDC_ABOUT_BUILD", wxStaticText)) {
    line->SetLabel("Quellan " TARNIX_VERSION " for the Tarnix CD");
  }
  const wxIcon icon = icons.GetIcon(32, wxIconBundle::FALLBACK_NEAREST_LARGER);
  // Without a usable icon the picture stays as the resource made it.
  if (auto* picture = XRCCTRL(*this, "IDC_ABOUT_ICON", wxStaticBitmap); picture && icon.IsOk()) {
    picture->SetIcon(icon);
  }
  SetIcons(icons);
}
