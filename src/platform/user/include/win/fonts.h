// Font enumeration of the stand-in window system: the font families of the
// machine (the system's real fonts, as fontconfig lists them), handed one
// family at a time to a callback, as EnumFontFamiliesW does.
#pragma once

#include "win/gdi.h"
#include "win/logfont.h"

// Font types of a family.
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// The metrics handed to the callback beside the logical font.
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICW) == 60);

// Answers 0 to stop the enumeration.
typedef int (*FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM data);

// Calls proc once per font family of the machine in name order (family
// null), or once for the family of that name (any case) when it exists.
// TrueType outline fonts carry TRUETYPE_FONTTYPE; other outline formats
// (CFF) carry none, bitmap fonts RASTER_FONTTYPE. Answers the last value
// proc returned, 1 when it was never called. A null proc answers 0.
WINUSERAPI int EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data);
