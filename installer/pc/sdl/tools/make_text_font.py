#!/usr/bin/env python3
"""Builds src/text_font.inc, the 9 x 16 code page 437 font of the window's text screen.

The glyphs come from the public-domain misc-fixed 9x15 font of Debian's xfonts-base (see
FONT-LICENSE); each code page 437 character is looked up by its Unicode code point. The cell is one
row taller than the font so the screen is 720 x 400 like a VGA text screen; box-drawing and block
characters repeat their last row into it so that lines stay joined from row to row.

Usage: make_text_font.py [/usr/share/fonts/X11/misc/9x15.pcf.gz] > src/text_font.inc
"""
import gzip
import struct
import sys

CELL_WIDTH = 9
CELL_HEIGHT = 16

# Code page 437, as the text screen of a PC shows each byte.
CP437 = (
    [0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
     0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
     0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]
    + list(range(0x20, 0x7F)) + [0x2302] +
    [0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
     0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
     0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
     0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
     0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
     0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
     0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
     0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
     0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
     0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
     0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0])
assert len(CP437) == 256

PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_ACCELERATORS = 1 << 1
PCF_BDF_ACCELERATORS = 1 << 8
PCF_COMPRESSED_METRICS = 0x100


class Table:
    def __init__(self, data, offset):
        self.data = data
        self.format = struct.unpack_from('<i', data, offset)[0]
        self.big = bool(self.format & (1 << 2))
        self.pos = offset + 4

    def take(self, code):
        fmt = ('>' if self.big else '<') + code
        value = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += struct.calcsize(fmt)
        return value[0] if len(value) == 1 else value


def read_pcf(data):
    if data[:4] != b'\x01fcp':
        sys.exit('not a PCF font')
    count = struct.unpack_from('<i', data, 4)[0]
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from('<iiii', data, 8 + 16 * i)
        tables[kind] = offset

    accel = Table(data, tables.get(PCF_BDF_ACCELERATORS, tables[PCF_ACCELERATORS]))
    accel.pos += 8
    font_ascent = accel.take('i')

    m = Table(data, tables[PCF_METRICS])
    metrics = []
    if m.format & PCF_COMPRESSED_METRICS:
        for _ in range(m.take('h')):
            lsb, rsb, _w, asc, desc = (m.take('B') - 0x80 for _ in range(5))
            metrics.append((lsb, rsb, asc, desc))
    else:
        for _ in range(m.take('i')):
            lsb, rsb, _w, asc, desc, _attr = m.take('hhhhhH')
            metrics.append((lsb, rsb, asc, desc))

    b = Table(data, tables[PCF_BITMAPS])
    glyph_count = b.take('i')
    offsets = [b.take('i') for _ in range(glyph_count)]
    b.pos += 16
    bitmap_base = b.pos
    pad = 1 << (b.format & 3)
    msb_bits = bool(b.format & (1 << 3))
    if (b.format >> 4) & 3:
        sys.exit('scan units other than bytes are not handled')

    e = Table(data, tables[PCF_BDF_ENCODINGS])
    min2, max2, min1, max1, _default = (e.take('h') for _ in range(5))
    columns = max2 - min2 + 1
    indices = [e.take('H') for _ in range(columns * (max1 - min1 + 1))]

    def glyph(code_point):
        byte1, byte2 = code_point >> 8, code_point & 0xFF
        if not (min1 <= byte1 <= max1 and min2 <= byte2 <= max2):
            return None
        index = indices[(byte1 - min1) * columns + (byte2 - min2)]
        if index == 0xFFFF:
            return None
        lsb, rsb, asc, desc = metrics[index]
        width = rsb - lsb
        stride = ((width + 7) // 8 + pad - 1) // pad * pad
        rows = [0] * CELL_HEIGHT
        for r in range(asc + desc):
            y = font_ascent - asc + r
            if not 0 <= y < CELL_HEIGHT:
                continue
            start = bitmap_base + offsets[index] + r * stride
            for c in range(width):
                byte = data[start + c // 8]
                bit = (byte >> (7 - c % 8)) & 1 if msb_bits else (byte >> (c % 8)) & 1
                x = lsb + c
                if bit and 0 <= x < CELL_WIDTH:
                    rows[y] |= 1 << (CELL_WIDTH - 1 - x)
        return rows

    return glyph


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/fonts/X11/misc/9x15.pcf.gz'
    with open(path, 'rb') as f:
        raw = f.read()
    glyph = read_pcf(gzip.decompress(raw) if raw[:2] == b'\x1f\x8b' else raw)
    out = ['// Generated by tools/make_text_font.py from misc-fixed 9x15 (public domain, see',
           '// FONT-LICENSE): code page 437, 16 rows a glyph, bit 8 the leftmost of 9 columns.']
    missing = []
    for code in range(256):
        rows = glyph(CP437[code]) if code else [0] * CELL_HEIGHT
        if rows is None:
            missing.append(code)
            rows = glyph(0xFFFD) or [0] * CELL_HEIGHT
        if 0xB0 <= code <= 0xB2:
            rows[CELL_HEIGHT - 1] = rows[CELL_HEIGHT - 3]  # keeps the shading's pattern
        elif 0xB3 <= code <= 0xDF:
            rows[CELL_HEIGHT - 1] = rows[CELL_HEIGHT - 2]
        out.append('{' + ','.join('0x%03x' % r for r in rows) + '},  // %02X' % code)
    if missing:
        print('no glyph for: ' + ' '.join('%02X' % c for c in missing), file=sys.stderr)
    print('\n'.join(out))


if __name__ == '__main__':
    main()
