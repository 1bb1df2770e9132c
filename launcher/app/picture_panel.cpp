/*
 * Paints a borderless child window by stretching one bitmap over its whole client area; the paint
 * handler only makes the paint DC, and OnDraw works on whatever DC it is handed.
 */
#include "picture_panel.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

CPicturePanel::CPicturePanel(wxWindow* parent, const wxRect& rect, const wxBitmap& bitmap,
                             const wxPalette* palette)
    : wxWindow(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
      bitmap_(bitmap),
      palette_(palette) {
  // Every pixel is painted by the stretch, so the background would only flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CPicturePanel::OnPaint, this);
}

CPicturePanel::~CPicturePanel() = default;

void CPicturePanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  OnDraw(dc);
}

void CPicturePanel::OnDraw(wxDC& dc) {
  const wxSize client = GetClientSize();
  // The palette goes into the DC before the blit, since it decides how the blit's colours are
  // mapped.
  if (palette_ && palette_->IsOk()) dc.SetPalette(*palette_);
  wxMemoryDC memory;
  memory.SelectObjectAsSource(bitmap_);
  dc.StretchBlit(0, 0, client.x, client.y, &memory, 0, 0, bitmap_.GetWidth(), bitmap_.GetHeight(),
                 wxCOPY);
  memory.SelectObject(wxNullBitmap);
}
