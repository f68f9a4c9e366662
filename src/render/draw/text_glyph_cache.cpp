// Glyph cache: chains of entries in 1,024 buckets; the generation is part of
// both the key and the bucket, so a clear also makes old keys unreachable.
#include "render/draw/text_glyph_cache.h"

#include "render/device/pdev.h"

// The mask works as a modulo because the bucket count is a power of two: 1000 + 2 + 65 = 1067
// lands in bucket 43. The text type is left out, so both types of a code share a chain and
// GlyphCacheFind tells them apart.
DWORD GlyphHash(ULONG fontId, WORD generation, WORD code) {
  return (fontId + generation + code) & (kGlyphCacheBuckets - 1);
}

// Does not look for an equal key first; adding one twice leaves two entries until the next clear.
BOOL GlyphCacheAdd(Pdev* pdev, ULONG fontId, WORD generation, WORD code, BYTE textType) {
  auto* e = static_cast<GlyphCacheEntry*>(ArenaAlloc(pdev->arena, sizeof(GlyphCacheEntry)));
  if (!e) return FALSE;
  *e = GlyphCacheEntry{fontId, generation, code, nullptr, textType};
  // Walking the links rather than the entries lets an empty bucket and a chain's end be filled
  // alike.
  void** link = &pdev->glyphCache[GlyphHash(fontId, generation, code)];
  while (*link) link = reinterpret_cast<void**>(&static_cast<GlyphCacheEntry*>(*link)->next);
  *link = e;
  return TRUE;
}

BOOL GlyphCacheFind(Pdev* pdev, ULONG fontId, WORD generation, WORD code, BYTE textType) {
  for (auto* e = static_cast<GlyphCacheEntry*>(pdev->glyphCache[GlyphHash(fontId, generation, code)]); e;
       e = e->next)
    if (e->fontId == fontId && e->generation == generation && e->code == code && e->textType == textType)
      return TRUE;
  return FALSE;
}

void GlyphCacheClear(Pdev* pdev) {
  for (void*& head : pdev->glyphCache) {
    auto* e = static_cast<GlyphCacheEntry*>(head);
    while (e) {
      // Read before the entry is freed, since it lives inside it.
      GlyphCacheEntry* next = e->next;
      ArenaFree(pdev->arena, e);
      e = next;
    }
    // Without this the next lookup would walk freed entries.
    head = nullptr;
  }
  ++pdev->downloadCounter;
}
