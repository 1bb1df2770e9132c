/*
 * Shows the launcher dialog and passes its button presses to logic_, which decides what is
 * started, played or removed. The constructor loads the resource and binds the events;
 * OnInitDialog then adds the icons, lets logic_ prepare, puts the picture in place and starts a
 * scripted run last. The picture panel covers a text control, and the bitmap and palette it is
 * given belong to the dialog, which therefore removes the panel first when it closes.
 */
#include "launcher_dlg.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "about_box.h"
#include "automation.h"
#include "launcher/ids.h"
#include "launcher/picture_palette.h"
#include "picture_panel.h"
#include "resources.h"
#include "wx_platform.h"

#ifdef __WXMSW__
#include <windows.h>
#endif

using launcher::WxPlatform;

namespace {

wxIconBundle LoadIcons() {
  wxIconBundle icons;
  for (const auto blob : {launcher::resources::Icon16(), launcher::resources::Icon32()}) {
    // An icon that is missing or cannot be decoded is skipped, so the bundle may hold fewer icons
    // or none.
    if (blob.empty()) continue;
    wxMemoryInputStream stream(blob.data, blob.size);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    if (!image.IsOk()) continue;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    icons.AddIcon(icon);
  }
  return icons;
}

}  // namespace

CLauncherDlg::CLauncherDlg(WxPlatform& platform, launcher::Automation* automation)
    : platform_(platform), automation_(automation), logic_(platform) {
  wxXmlResource::Get()->LoadDialog(this, nullptr, "IDD_QUELLAN_DIALOG");
  // The resource's size is that of the client area, as in a dialog template.
  SetClientSize(ConvertDialogToPixels(wxSize(225, 194)));
  // Null when the control is missing or is not a static text; the picture is then left out.
  pictureControl_ = wxDynamicCast(Control(launcher::kIdPicture), wxStaticText);
  platform_.attach(this);

  Bind(wxEVT_INIT_DIALOG, &CLauncherDlg::OnInitDialog, this);
  Bind(wxEVT_CONTEXT_MENU, &CLauncherDlg::OnContextMenu, this);
  Bind(wxEVT_QUERY_NEW_PALETTE, &CLauncherDlg::OnQueryNewPalette, this);
  Bind(wxEVT_PALETTE_CHANGED, &CLauncherDlg::OnPaletteChanged, this);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { ShowAboutBox(); }, launcher::kIdAboutCommand);

  const struct {
    int id;
    std::function<void()> action;
  } buttons[] = {
      {launcher::kIdRun, [this] { logic_.RunFromGameDirectory(launcher::kGamePif); }},
      {launcher::kIdInstall, [this] { logic_.OnInstall(); }},
      {launcher::kIdSetupSound, [this] { logic_.RunFromGameDirectory(launcher::kSetupPif); }},
      {launcher::kIdUninstall, [this] { logic_.OnUninstall(); }},
      {launcher::kIdDemoBrindlemar, [this] { logic_.PlayDemo(launcher::kDemoBrindlemar); }},
      {launcher::kIdDemoTarnix, [this] { logic_.PlayDemo(launcher::kDemoTarnix); }},
      {launcher::kIdDemoQorn, [this] { logic_.PlayDemo(launcher::kDemoQorn); }},
  };
  for (const auto& button : buttons) {
    // Button events travel up from the button to the dialog, so they are bound here. Each handler
    // keeps its own copy of the action, because the local table is gone once the constructor
    // returns.
    Bind(
        wxEVT_BUTTON, [action = button.action](wxCommandEvent&) { action(); },
        WxPlatform::toolkitId(button.id));
  }
}

CLauncherDlg::~CLauncherDlg() {
  // The panel gives control 1009 back before the picture and its palette go.
  if (picturePanel_) {
    // Without this the panel would be deleted by the base class destructor, which runs after the
    // dialog's own members, bitmap and palette included, are gone.
    picturePanel_->Destroy();
    picturePanel_ = nullptr;
    if (pictureControl_) pictureControl_->Show();
  }
  palette_ = nullptr;
  platform_.attach(nullptr);
}

wxWindow* CLauncherDlg::Control(int resourceId) const {
  // Callers use the numbers of the resource; toolkitId turns them into the ids the toolkit's
  // windows carry, as it does for the button bindings.
  return FindWindow(WxPlatform::toolkitId(resourceId));
}

wxWindow* CLauncherDlg::PicturePanel() const {
  return picturePanel_;
}

void CLauncherDlg::OnInitDialog(wxInitDialogEvent& event) {
  event.Skip();  // the toolkit's own initialisation (data transfer to the controls)
#ifdef __WXMSW__
  if (HMENU menu = ::GetSystemMenu(GetHWND(), FALSE)) {
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, launcher::kIdAboutCommand,
                  wxString(launcher::kAboutMenuText).wc_str());
  }
#endif
  icons_ = LoadIcons();
  if (!icons_.IsEmpty()) SetIcons(icons_);
  // The picture is attached only when logic_ reports true; otherwise the text control stays
  // visible.
  if (logic_.OnInitDialog()) AttachPicture();
  // Comes last, so that the first command of a script meets a fully set-up dialog.
  if (automation_) automation_->start(this);
}

#ifdef __WXMSW__
WXLRESULT CLauncherDlg::MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) {
  // Windows uses the low four bits of this value itself, so they are masked off: 0x0103 is
  // compared as 0x0100. The About command's number must therefore have those bits clear.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == launcher::kIdAboutCommand) {
    ShowAboutBox();
    return 0;
  }
  return wxDialog::MSWWindowProc(message, wParam, lParam);
}
#endif

void CLauncherDlg::OnContextMenu(wxContextMenuEvent&) {
  // Where the window manager keeps the system menu to itself, the About entry lives here.
  wxMenu menu;
  // Choosing the entry sends a menu event with this id, which the constructor bound to
  // ShowAboutBox.
  menu.Append(launcher::kIdAboutCommand, launcher::kAboutMenuText);
  PopupMenu(&menu);
}

void CLauncherDlg::ShowAboutBox() {
  CAboutBox about(this, icons_);
  about.ShowModal();
}

void CLauncherDlg::AttachPicture() {
  const auto blob = launcher::resources::PictureBitmap();
  // This and the next check leave before anything is hidden, so a missing or unreadable picture
  // keeps the text control in view.
  if (blob.empty() || !pictureControl_) return;
  wxMemoryInputStream stream(blob.data, blob.size);
  const wxImage image(stream, wxBITMAP_TYPE_BMP);
  if (!image.IsOk()) return;
  pictureBitmap_ = wxBitmap(image);
  // Must come before the panel is created, because it sets the palette_ that is passed on. The
  // palette is worked out from the raw file bytes, not from the decoded image.
  BuildPicturePalette(std::vector<uint8_t>(blob.data, blob.data + blob.size));

  const wxRect rect = pictureControl_->GetRect();
  pictureControl_->Hide();
  // The panel is a child of the dialog and takes over the exact place of the hidden control.
  picturePanel_ = new CPicturePanel(this, rect, pictureBitmap_, palette_);
}

void CLauncherDlg::BuildPicturePalette(const std::vector<uint8_t>& bmpFile) {
  auto dib = launcher::readDibDescription(bmpFile);
  // Each early return leaves palette_ null, which the rest of the class reads as "no palette
  // needed".
  if (!dib) return;
  launcher::DisplayDescription display;
  // A display of 256 colours or fewer works through a palette; the toolkit does not tell
  // the system palette's reserved entries, which then stay black.
  display.hasPalette = wxDisplayDepth() <= 8;
  const launcher::PicturePalette built = launcher::BuildPicturePalette(display, *dib);
  if (built.kind == launcher::PicturePalette::Kind::kNone) return;
  // wxPalette wants three arrays of equal length, so the entries are split by colour and keep
  // their order and index.
  std::vector<unsigned char> red, green, blue;
  for (const auto& entry : built.entries) {
    red.push_back(entry.colour.red);
    green.push_back(entry.colour.green);
    blue.push_back(entry.colour.blue);
  }
  picturePalette_ =
      wxPalette(static_cast<int>(built.entries.size()), red.data(), green.data(), blue.data());
  // Points at the dialog's own member, so it is valid only as long as the dialog.
  if (picturePalette_.IsOk()) palette_ = &picturePalette_;
}

bool CLauncherDlg::RealizePicturePalette() {
  if (!palette_) return false;
  wxClientDC dc(this);
  dc.SetPalette(*palette_);
  // The toolkit does not say how many entries realizing changed, so the dialog always
  // repaints after it.
  Refresh(true);
  return true;
}

void CLauncherDlg::OnQueryNewPalette(wxQueryNewPaletteEvent& event) {
  event.SetPaletteRealized(RealizePicturePalette());
}

void CLauncherDlg::OnPaletteChanged(wxPaletteChangedEvent& event) {
  // The panel's own realizing reports the panel: nothing to do for the dialog's own windows.
  const wxWindow* changer = event.GetChangedWindow();
  // Reacting to a change made by the dialog or its children would realize the palette again and
  // could set off the next change. A change by another window, or one with no window named, is
  // answered.
  if (changer == this || (changer && IsDescendant(const_cast<wxWindow*>(changer)))) return;
  RealizePicturePalette();
}
