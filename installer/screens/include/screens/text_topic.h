#pragma once

// Text topics of the script ("#text NAME" sections), drawn page by page into the frame.

// Draws one page of a topic: start row 0 draws its first page, otherwise the page after the
// "<NEXT>" row that a previous call returned. Returns the row that ended the page (a "<NEXT>"
// row or the "#endtext" row). A name of at most one character draws nothing.
int PrintScriptText(const char* topic, int startRow);
