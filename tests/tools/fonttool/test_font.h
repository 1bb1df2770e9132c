#pragma once

// A small BDF font that shows the cases the builder must get right: a glyph that does not
// start at its origin (!), a descender (g), a DEFAULT_CHAR stand-in (?), strokes one pixel
// apart (m), and a space.

#include <string>

namespace fonttest {

inline const std::string kBdf = R"(STARTFONT 2.1
FONT -test-tiny
SIZE 8 75 75
FONTBOUNDINGBOX 6 8 0 -2
STARTPROPERTIES 3
FONT_ASCENT 6
FONT_DESCENT 2
DEFAULT_CHAR 63
ENDPROPERTIES
CHARS 6
STARTCHAR space
ENCODING 32
DWIDTH 6 0
BBX 0 0 0 0
BITMAP
ENDCHAR
STARTCHAR exclam
ENCODING 33
DWIDTH 6 0
BBX 1 6 2 0
BITMAP
80
80
80
80
00
80
ENDCHAR
STARTCHAR question
ENCODING 63
DWIDTH 6 0
BBX 4 6 1 0
BITMAP
60
90
20
40
00
40
ENDCHAR
STARTCHAR A
ENCODING 65
DWIDTH 6 0
BBX 5 6 0 0
BITMAP
70
88
88
F8
88
88
ENDCHAR
STARTCHAR g
ENCODING 103
DWIDTH 6 0
BBX 4 6 0 -2
BITMAP
70
90
90
70
10
60
ENDCHAR
STARTCHAR m
ENCODING 109
DWIDTH 6 0
BBX 5 1 0 5
BITMAP
A8
ENDCHAR
ENDFONT
)";

// One glyph of 17 columns: too wide for the 16-bit rows of a font file.
inline const std::string kWideBdf = R"(STARTFONT 2.1
FONTBOUNDINGBOX 18 2 0 0
CHARS 1
STARTCHAR wide
ENCODING 36
DWIDTH 18 0
BBX 17 2 0 0
BITMAP
FFFF80
000080
ENDCHAR
ENDFONT
)";

}  // namespace fonttest
