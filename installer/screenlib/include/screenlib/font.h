#pragma once

// Bitmap fonts from the files font0000.fnt to font9999.fnt in the load directory, eight slots,
// and text drawing and measuring with the current font.
//
// File layout: word 0 space advance, word 2 glyph height; from offset 4, for every code c from
// 33 up, the glyph offset (word) and width (word, 1 to 16); at a glyph offset, one word a row,
// bit 15 the leftmost pixel. Codes past the end of a font's table draw and measure as a space.

#include <cstdint>

inline constexpr int32_t kFontSlots = 8;

// Copied from the current font by fontSet.
extern int32_t fontSpaceWidth;
extern int32_t fontHeight;
// Pixels after every glyph and between lines; 1 after fontInit.
extern int32_t fontCharGap;
extern int32_t fontLineGap;

// Empties all slots and sets both gaps to 1.
void fontInit();
// Loads font<number as four digits>.fnt into `slot`, replacing what it held. A missing file
// stops with "DOS: File not found: ", a damaged one with "FONT: Damaged font file: ".
void fontLoad(int32_t number, int32_t slot);
// The number of glyphs in a font file's table, or -1 when the file is damaged: header words
// missing, a width outside 1..16, or glyph rows outside the file.
int32_t fontValidate(const uint8_t* font, uint32_t sizeBytes);
// Puts a font already in memory (a block from dosLoadFile) into `slot` after validating it;
// the slot owns the block then. False, with the block left to the caller, when it is damaged.
bool fontLoadBlock(int32_t slot, uint8_t* block, uint32_t sizeBytes);
// Makes the slot's font current; an empty slot stops the program.
void fontSet(int32_t slot);
// Draws text with its first glyph's top-left corner at (x, y) in drawColour. CR returns the pen
// to x, LF moves it down a line. Returns the pen's x after the text.
int32_t fontDrawText(int32_t x, int32_t y, const char* text);
// Glyph width for ch >= 33, fontSpaceWidth - fontCharGap otherwise.
int32_t fontCharWidth(uint8_t ch);
// Sum of fontCharWidth(ch) + fontCharGap over the text.
int32_t fontTextWidth(const char* text);
// The same over the first `count` characters, stopping at the end of the text.
int32_t fontTextWidthN(const char* text, int32_t count);
// Removes text[index] (index below the length), moving the rest and the terminator left.
void strDeleteChar(char* text, int32_t index);

void fontResetForTest();
