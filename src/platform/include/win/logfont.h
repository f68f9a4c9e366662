// The logical font record (LOGFONTW) of the stand-in OS, on its own so that
// both the window headers and the graphics driver interface can use it.
#pragma once

#include "win/types.h"

#define LF_FACESIZE 32

// A font as an application asks for it; 92 bytes, no pointers.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW* PLOGFONTW;
typedef LOGFONTW* LPLOGFONTW;

static_assert(sizeof(LOGFONTW) == 92);
