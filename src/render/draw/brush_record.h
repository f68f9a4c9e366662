// BrushRecord: a brush as the printer's brush record (64) needs it. The
// device keeps one for solid colours and refills it on each call; a pattern
// brush is realized once by DrvRealizeBrush into a block GDI keeps with the
// BRUSHOBJ, which begins with this record and holds the pattern bytes after it.
#pragma once

#include "win/types.h"

// Brush kinds of record 64.
constexpr WORD kBrushSolid = 0;
constexpr WORD kBrushHatch = 2;    // a 1-bit hatch pattern
constexpr WORD kBrushPattern = 3;  // a pattern bitmap of 1 or 24 bits

struct BrushRecord {
  WORD kind;           // kBrush*
  WORD originX;        // low 8 bits of the brush origin
  WORD originY;
  DWORD foreground;    // 0x00RRGGBB
  DWORD background;    // 0x00RRGGBB
  DWORD hostIcm;       // the brush's colours are already colour-managed
  DWORD bitsPerPixel;  // patterns: 1 or 24
  DWORD side;          // patterns: side in pixels (16, 32 or 64 are sent as such)
  const BYTE* pattern; // patterns: side x side / 8 or side x side x 3 bytes
  BYTE solidArea[4];   // the 4-byte pattern area of the device's own solid record
};
