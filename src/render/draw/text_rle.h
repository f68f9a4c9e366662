// The run-length code of glyph bitmaps (encoding 2 of the glyph records):
// tokens of a control byte, optional extension bytes and data, zero bytes
// counted in front of each token and trailing zeros left out.
#pragma once

#include <cstddef>

#include "win/types.h"

// Codes the n bytes at in into out, which holds outSize bytes. The coded
// length (1..65535), or 0 when the code would not fit outSize or 16 bits, or
// when there is nothing to code (all zero): the raw bytes go instead.
WORD GlyphEncodeRuns(const BYTE* in, size_t n, BYTE* out, size_t outSize);

// A glyph bitmap of rows x bytesPerRow bytes coded into buffer (bufferSize
// bytes, the raw size rounded up to 4): as GlyphEncodeRuns.
WORD GlyphCompress(const BYTE* bitmap, BYTE* buffer, size_t bufferSize, DWORD rows, DWORD bytesPerRow);

// Reads a code of n bytes back into the outSize bytes at out (the bitmap's
// known size; what the code leaves is zero). FALSE for a truncated token or
// a code that runs past outSize.
BOOL GlyphDecodeRuns(const BYTE* in, size_t n, BYTE* out, size_t outSize);
