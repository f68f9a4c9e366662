// The UI font's glyphs as FreeType renders them, made once at build time
// (glyphgen/ui_glyph_table_gen.cpp writes the table into the build folder).
// Opening FreeType costs a process several milliseconds (the library and
// the four it needs are mapped and bound); a window that draws only text
// the table holds never opens it. The table is used only on the machine
// state it was made from: the same font file and the same FreeType library
// file (size, modification time, device and inode), so what is drawn from
// it is what FreeType would draw. Anything else (another font, an updated
// library, a character the table lacks) is rendered by FreeType as before.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winsys {

// The UI font's file: DejaVu Sans at its Debian path (fonts-dejavu-core).
constexpr const char kUiFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// What identifies a file's contents without reading it.
struct UiFileStamp {
  int64_t size;
  int64_t mtimeSec;
  int64_t mtimeNsec;
  uint64_t device;
  uint64_t inode;
};

// One glyph: its bitmap's place relative to the pen on the baseline (left,
// top as FreeType gives them), its size, the pen's advance in whole pixels,
// and where its width x rows coverage bytes (rows top-down) start.
struct UiGlyphRecord {
  uint32_t code;
  int16_t left, top;
  uint16_t width, rows;
  int16_t advance;
  uint32_t coverage;
};
static_assert(sizeof(UiGlyphRecord) == 20, "4-byte code + 5 x 2-byte fields + pad + 4-byte offset");

struct UiGlyphTable {
  const char* fontFile;    // the font the glyphs were rendered from
  UiFileStamp font;        // ... and its stamp then
  const char* engineFile;  // the FreeType library that rendered them ("" when none)
  UiFileStamp engine;      // ... and its stamp then
  int pixels;              // the em size, in pixels
  int ascent, descent;     // the size's line metrics, in whole pixels
  const UiGlyphRecord* glyphs;  // by code point, ascending
  size_t count;                 // 0: no table (no font or FreeType at build time)
  const unsigned char* coverage;
};

// The table made at build time.
extern const UiGlyphTable kUiGlyphTable;

}  // namespace winsys
