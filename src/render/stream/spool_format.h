// Byte formats of the job stream that the graphics library writes: the tags
// of the top-level spool records, the display-list opcodes and the fixed
// sizes of their records. Shared by the encoders (display_list.cpp,
// output_stream.cpp) and the stream decoder behind `zema dump`, so that both
// sides read the numbers from one place. All values on the wire are
// little-endian.
#pragma once

#include <cstdint>

#include "settings/devmode_layout.h"

// Top-level record header: 1-byte tag + 3 zero bytes + 32-bit payload length.
constexpr uint32_t kSpoolRecordHeaderSize = 8;

// Tags of the top-level spool records.
enum SpoolTag : uint8_t {
  kSpoolPageDataStart = 240,  // no payload; follows every page header
  kSpoolPageEnd = 241,        // PJL text of the PageEnd group
  kSpoolJobHeader = 243,      // PJL text: JobStart group, JOBNAME or NOTIFICATION line
  kSpoolPageHeader = 244,     // PJL text of the PageStart group
  kSpoolDisplayList = 245,    // the next piece of the page's display list
  kSpoolDevmode = 247,        // an image of the job's devmode
};

// Display-list opcodes (byte 0 of every record).
enum DlOpcode : uint8_t {
  kDlRect = 16,
  kDlPathBezier = 17,
  kDlPathLines = 18,
  kDlRectList = 19,
  kDlImage = 32,
  kDlColors = 48,
  kDlRop3 = 49,
  kDlBackMode = 50,
  kDlLineWidth = 51,
  kDlDashOffset = 52,
  kDlLineCap = 53,
  kDlLineJoin = 54,
  kDlClipReset = 55,
  kDlBrush = 64,
  kDlFontSelect = 80,
  kDlChar = 81,
  kDlString = 82,
  kDlGlyph = 83,
  kDlGlyphBitmap = 84,
  kDlGlyphRun = 85,
  kDlDownloadFontSelect = 86,
  kDlGlyphOnce = 87,
  kDlBeginPage = 96,
  kDlEndPage = 97,
};

// Every display-list record is a whole number of 4-byte units, so every
// record starts at a 4-byte boundary of the page's display list.
constexpr uint32_t kDlAlign = 4;

// Fixed record sizes (each includes the record's own header).
constexpr uint32_t kDlRectShortSize = 24;   // opcode word + length + one rectangle
constexpr uint32_t kDlRectLongSize = 40;    // ... + the second rectangle
constexpr uint32_t kDlPathHeaderSize = 28;  // opcode word + length + bounds + size estimate
constexpr uint32_t kDlRectListHeaderSize = 24;
constexpr uint32_t kDlStateSize = 4;         // 49, 50, 52, 53, 55, 97
constexpr uint32_t kDlLineWidthSize = 8;     // 51: 4 + 32-bit dash mask
constexpr uint32_t kDlLineJoinSize = 8;      // 54: 4 + 32-bit miter limit
constexpr uint32_t kDlBrushHeaderSize = 6;   // 64: 4 + 16-bit pattern length
constexpr uint32_t kDlFontSelectHeaderSize = 24;          // 80: face name at 24
constexpr uint32_t kDlDownloadFontSelectHeaderSize = 32;  // 86: 8 reserved bytes, face at 32
constexpr uint32_t kDlCharSize = 36;         // 81 form 0; form 1's outline follows at 36
constexpr uint32_t kDlStringHeaderSize = 36;
constexpr uint32_t kDlGlyphHeaderSize = 64;  // 83/87: bitmap at 64
constexpr uint32_t kDlGlyphBitmapHeaderSize = 28;
constexpr uint32_t kDlGlyphRunHeaderSize = 36;
constexpr uint32_t kDlGlyphRunEntrySize = 6;  // 16-bit dx, dy, code
constexpr uint32_t kDlImageHeaderSize = 56;
constexpr uint32_t kDlBeginPageSize = 16;

// Sub-path encoding of records 17, 18 and 81 form 1.
constexpr uint32_t kDlSubpathHeadSize = 12;  // 32-bit segment count + start point
constexpr uint32_t kDlLineSegmentSize = 12;  // 32-bit type 0 + one point
constexpr uint32_t kDlBezierSegmentSize = 28;  // 32-bit type 1 + three points
constexpr uint32_t kDlSegmentLine = 0;
constexpr uint32_t kDlSegmentBezier = 1;

// Mode and flag bits of the path record's byte 2.
constexpr uint8_t kDlPathClosed = 0x08;
constexpr uint8_t kDlPathSubpaths = 0x10;

// Image flag word (the emitter's flags; bytes 1-3 of record 32 carry parts).
constexpr uint32_t kImgFormatMask = 0x0F;  // 0 1 bit, 1 4 bits, 2 8 bits, else 24 bits
constexpr uint32_t kImgFormat24 = 4;       // what the emitters use for 24 bits
constexpr uint8_t kImgGrey = 0x10;         // converted to 8-bit grey
constexpr uint8_t kImgNoPalette = 0x20;
constexpr uint8_t kImgGreyHeaderFlags = 0x32;  // 8 bits + grey + no palette

// Devmode record: the public part (a DEVMODEW) followed by the private part;
// the record carries at least the whole devmode. The sizes are the devmode's
// own (settings/devmode_layout.h).
constexpr uint32_t kDevmodePublicSize = kDmPublicSize;
constexpr uint32_t kDevmodeFullSize = kDmTotalSize;
