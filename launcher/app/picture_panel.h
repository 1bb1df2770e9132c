#pragma once

// The picture on the left of the launcher's dialog: bitmap 138 stretched over the rectangle of
// control 1009, drawn through the picture's palette where the display has one.

#include <wx/bitmap.h>
#include <wx/palette.h>
#include <wx/window.h>

class CPicturePanel : public wxWindow {
 public:
  // `bitmap` and `palette` belong to the dialog and outlive the panel; `palette` may be null.
  CPicturePanel(wxWindow* parent, const wxRect& rect, const wxBitmap& bitmap,
                const wxPalette* palette);
  ~CPicturePanel() override;

  void OnDraw(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent&);

  const wxBitmap& bitmap_;
  const wxPalette* palette_;
};
