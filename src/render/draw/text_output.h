// Text output in vector mode: how DrvTextOut's pieces meet. A call picks
// the font's form (device text, outlines or glyph bitmaps), selects the font
// on the printer (records 80 and 86) and sends the text (81, 82, 83, 84,
// 85, 87).
#pragma once

#include "win/ddi.h"
#include "win/types.h"

struct Pdev;

// How the printer gets the text.
constexpr BYTE kTextMethodDevice = 2;   // the printer draws the characters
constexpr BYTE kTextMethodOutline = 4;  // each glyph's outline travels with it
constexpr BYTE kTextMethodBitmap = 5;   // glyph bitmaps, sent once a page

// Text types: what the codes of the string are.
constexpr BYTE kTextChars = 2;
constexpr BYTE kTextGlyphIndices = 3;

// Bytes of a family or face name field.
constexpr size_t kTextNameBytes = 260;
// Characters of a name converted at most.
constexpr size_t kTextNameUnits = 128;

// The font of one call as the printer is to select it.
struct FontSelect {
  BYTE italic;    // FO_SIM_ITALIC
  BYTE bold;      // FO_SIM_BOLD
  BYTE bold2;     // second copy of the bold simulation
  BYTE reserved;  // always 0
  BYTE method;    // kTextMethod*
  BYTE vertical;  // SO_VERTICAL
  BYTE charSet;
  BYTE pitchAndFamily;
  WORD weight;
  WORD escapement;  // whole degrees, 0-359, counter-clockwise
  WORD emHeight;
  WORD emWidth;
  WORD internalLeading;
  char family[kTextNameBytes];  // multibyte, zero-filled
  char face[kTextNameBytes];
  WORD defaultChar;
  BYTE textType;  // kText*
  BYTE external;  // external-character (gaiji) text
};

// Sizes of the font in device pixels, from its transform.
struct TextMetrics {
  LONG emWidth;
  LONG emHeight;
  LONG ascent;
  LONG descent;
  LONG internalLeading;
  XFORML m;  // the font transform's matrix
};

// UTF-16 text (srcBytes bytes) to the multibyte form of charSet (every
// caller passes SHIFTJIS_CHARSET): units below U+0081 as one byte, the rest
// through the system's ANSI code page, at most 2 bytes each. Writes at most
// dstSize bytes (a character that does not fit whole stops it) and returns
// the bytes written; callers end the text with a zero byte themselves.
DWORD TextToMultiByte(char* dst, size_t dstSize, const WCHAR* src, size_t srcBytes, BYTE charSet);

// The simple output profile: print method 5, API use or preview ready.
BOOL TextSimpleOutput(const Pdev* pdev);

// Fills sel for a call and sends record 80 unless the printer has the font
// already; FALSE when the record cannot be reserved.
BOOL TextSelectFont(Pdev* pdev, STROBJ* pstro, FONTOBJ* pfo, IFIMETRICS* pifi,
                    const TextMetrics& tm, FontSelect* sel);
// The same for text-as-bitmap mode (record 86, or 80 for a resident face).
BOOL TextSelectFontBitmap(Pdev* pdev, STROBJ* pstro, FONTOBJ* pfo, IFIMETRICS* pifi,
                          const TextMetrics& tm, FontSelect* sel);

BOOL TextDrawDevice(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics& tm, const FontSelect& sel);
BOOL TextDrawChars(Pdev* pdev, STROBJ* pstro, const TextMetrics& tm, const FontSelect& sel);
BOOL TextDrawOutlines(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro);
BOOL TextDrawBitmapText(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics& tm, const FontSelect& sel);

// Every glyph position of the string (from pgp, else by enumeration) into
// an arena array of pstro->cGlyphs entries; null when out of memory. Free
// with ArenaFree.
GLYPHPOS* TextCollectPositions(Pdev* pdev, STROBJ* pstro, ULONG* count);
