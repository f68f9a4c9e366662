// The glyph cache of the device: which glyph bitmaps the printer holds for
// which font in the current download generation (the device's download
// counter). 1,024 buckets of chains allocated from the device's arena.
#pragma once

#include "win/types.h"

struct Pdev;

struct GlyphCacheEntry {
  ULONG fontId;     // the FONTOBJ's iUniq
  WORD generation;  // the download counter when the glyph was sent
  WORD code;        // the character, or the glyph index for glyph-index text
  GlyphCacheEntry* next;
  BYTE textType;    // 2 characters, 3 glyph indices
};

// Bucket of a key: (font id + generation + code) & 0x3FF.
DWORD GlyphHash(ULONG fontId, WORD generation, WORD code);
// Adds the key at the end of its chain; FALSE when out of memory.
BOOL GlyphCacheAdd(Pdev* pdev, ULONG fontId, WORD generation, WORD code, BYTE textType);
// TRUE when the printer holds this glyph.
BOOL GlyphCacheFind(Pdev* pdev, ULONG fontId, WORD generation, WORD code, BYTE textType);
// Frees every entry and starts a new generation: nothing sent before is
// found again (every page end, a device reset, memory pressure).
void GlyphCacheClear(Pdev* pdev);
