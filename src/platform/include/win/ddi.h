// The graphics driver interface of the stand-in OS: the records the graphics
// engine and a printer graphics driver exchange (surfaces, paths, clips,
// brushes, transforms, text), their constants, the driver function indices,
// and the engine services a driver calls back (Eng*, *OBJ_*). A driver such
// as zemagr includes this; the engine side lives in src/platform/ddi.
//
// Records carrying pointers are pointer-sized on 64-bit and so differ in size
// from their 32-bit originals (GDIINFO 320 instead of 304 bytes, DEVINFO 312
// instead of 300, DRVENABLEDATA 16 instead of 12); the sizes are asserted at
// the end of this file so a driver can rely on sizeof().
#pragma once

#include "win/logfont.h"
#include "win/types.h"

// ---- Scalars and handles --------------------------------------------------

typedef LONG FIX;      // 28.4 fixed point: 1/16 of a device pixel
typedef float FLOATL;  // the engine's float as drivers see it
typedef ULONG FLONG;   // a word of flags
typedef ULONG MIX;     // low byte foreground ROP2, second byte background ROP2
typedef ULONG ROP4;    // low byte foreground ROP3, high byte background ROP3
typedef ULONG HGLYPH;
typedef LONG PTRDIFF;  // offsets inside fixed-layout font records
typedef SHORT FWORD;   // font design units
typedef LONG LDECI4;   // colour values in 1/10,000

typedef struct DHPDEV__* DHPDEV;  // the driver's device (its own record)
typedef struct DHSURF__* DHSURF;  // the driver's surface (its own record)
typedef struct HSURF__* HSURF;    // an engine surface
typedef struct HDEV__* HDEV;      // the engine's device
typedef ULONG_PTR HFF;
typedef ULONG_PTR HFC;
// A driver function of any signature. Declared as void (*)() because that is
// the one function type a compiler lets every function pointer pass through
// without a cast warning; the engine casts back by the function's index.
typedef void (*PFN)();

// The public devmode; declared by the devmode headers, only pointed to here.
struct DEVMODEW;

#define FIXTOL(fx) ((fx) >> 4)  // whole pixels, rounded down
#define LTOFIX(l) ((l) * 16)

struct POINTL {
  LONG x;
  LONG y;
};
struct POINTFIX {
  FIX x;
  FIX y;
};
struct POINTE {
  FLOATL x;
  FLOATL y;
};
struct SIZEL {
  LONG cx;
  LONG cy;
};
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
typedef RECTL* PRECTL;
typedef POINTL* PPOINTL;

// ---- Driver entry: function table and indices -----------------------------

struct DRVFN {
  ULONG iFunc;  // one of INDEX_Drv*
  PFN pfn;
};

struct DRVENABLEDATA {
  ULONG iDriverVersion;  // DDI_DRIVER_VERSION_*
  ULONG c;               // entries in pdrvfn
  DRVFN* pdrvfn;
};

#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_SP3 0x00020003
#define DDI_DRIVER_VERSION_NT5 0x00030000
// The engine version the stand-in engine passes to DrvEnableDriver.
#define ENGINE_VERSION_STANDIN 0x00030000

#define DRVQUERY_USERMODE 1

// GDI's function indices (the iFunc of DRVFN); only those a printer driver
// hooks are listed.
#define INDEX_DrvEnablePDEV 0
#define INDEX_DrvCompletePDEV 1
#define INDEX_DrvDisablePDEV 2
#define INDEX_DrvEnableSurface 3
#define INDEX_DrvDisableSurface 4
#define INDEX_DrvResetPDEV 7
#define INDEX_DrvRealizeBrush 12
#define INDEX_DrvDitherColor 13
#define INDEX_DrvStrokePath 14
#define INDEX_DrvFillPath 15
#define INDEX_DrvStrokeAndFillPath 16
#define INDEX_DrvBitBlt 18
#define INDEX_DrvCopyBits 19
#define INDEX_DrvStretchBlt 20
#define INDEX_DrvTextOut 23
#define INDEX_DrvEscape 24
#define INDEX_DrvQueryFont 26
#define INDEX_DrvQueryFontTree 27
#define INDEX_DrvQueryFontData 28
#define INDEX_DrvSendPage 32
#define INDEX_DrvStartPage 33
#define INDEX_DrvEndDoc 34
#define INDEX_DrvStartDoc 35
#define INDEX_DrvGetGlyphMode 37
#define INDEX_DrvQueryAdvanceWidths 53
#define INDEX_DrvStartBanding 57
#define INDEX_DrvNextBand 58
#define INDEX_DrvIcmCreateColorTransform 64
#define INDEX_DrvIcmDeleteColorTransform 65
#define INDEX_DrvStretchBltROP 69
#define INDEX_LAST 89  // one past the highest index the engine knows

// ---- Capability records ---------------------------------------------------

struct CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};

struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};

// What the device can do, filled by DrvEnablePDEV.
struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};

#define GDI_DRIVER_VERSION 0x500
#define DT_RASPRINTER 2
#define PRIMARY_ORDER_CBA 4
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_24BPP 6
#define HT_FLAG_HAS_BLACK_DYE 0x00000002
// Halftone pattern sizes: HT_PATSIZE_nxn_M is the "medium" variant.
#define HT_PATSIZE_2x2 0
#define HT_PATSIZE_2x2_M 1
#define HT_PATSIZE_4x4 2
#define HT_PATSIZE_4x4_M 3
#define HT_PATSIZE_6x6 4
#define HT_PATSIZE_6x6_M 5
#define HT_PATSIZE_8x8 6
#define HT_PATSIZE_8x8_M 7
#define HT_PATSIZE_10x10 8
#define HT_PATSIZE_10x10_M 9
#define HT_PATSIZE_12x12 10
#define HT_PATSIZE_12x12_M 11
#define HT_PATSIZE_14x14 12
#define HT_PATSIZE_14x14_M 13
#define HT_PATSIZE_16x16 14
#define HT_PATSIZE_16x16_M 15

// What the driver draws itself, its default fonts, dither and palette.
struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};

#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_FORCEDITHER 0x00800000
#define GCAPS_ICM 0x02000000

#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2

// Colour adjustment handed to stretch calls (24 bytes).
struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};

// ---- Surfaces -------------------------------------------------------------

struct SURFOBJ {
  DHSURF dhsurf;        // the driver's surface handle (device surfaces)
  HSURF hsurf;          // the engine's handle of this surface
  DHPDEV dhpdev;        // the driver's device, once associated
  HDEV hdev;            // the engine's device, once associated
  SIZEL sizlBitmap;     // width and height in pixels
  ULONG cjBits;         // bytes of the bitmap (0 for a device surface)
  PVOID pvBits;         // start of the bitmap memory (lowest address)
  PVOID pvScan0;        // first row as the picture is seen (top row)
  LONG lDelta;          // bytes from one row to the next; negative bottom-up
  ULONG iUniq;          // changes when the bits change
  ULONG iBitmapFormat;  // BMF_*
  USHORT iType;         // STYPE_*
  USHORT fjBitmap;      // BMF_TOPDOWN ...
};

#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
#define BMF_4RLE 7
#define BMF_8RLE 8

// fl of EngCreateBitmap, also kept in SURFOBJ.fjBitmap
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008

// Drawing calls a surface sends to its driver (EngAssociateSurface).
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_STRETCHBLTROP 0x00002000

// Palettes (EngCreatePalette).
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004  // colours 0x00BBGGRR
#define PAL_BGR 0x00000008  // colours 0x00RRGGBB: 24-bit pixels read little-endian

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// ---- Colour translation ---------------------------------------------------

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;   // XO_*
  USHORT iSrcType; // PAL_* of the source
  USHORT iDstType; // PAL_* of the destination
  ULONG cEntries;  // entries of pulXlate (indexed sources)
  ULONG* pulXlate; // source index -> destination colour or index
};

#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_FROM_CMYK 0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM 0x00000020

// ---- Brushes --------------------------------------------------------------

struct BRUSHOBJ {
  ULONG iSolidColor;  // the colour of a solid brush; 0xFFFFFFFF for a pattern
  PVOID pvRbrush;     // the driver's realization, once made
  FLONG flColorType;  // BR_*
};

#define BR_DEVICE_ICM 0x01
#define BR_HOST_ICM 0x02
#define BR_CMYKCOLOR 0x04
#define BR_ORIGCOLOR 0x08

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define HS_DDI_MAX 6

// ---- Clipping -------------------------------------------------------------

struct CLIPOBJ {
  ULONG iUniq;        // same value, same region (0: not cacheable)
  RECTL rclBounds;    // bounds of the region (exclusive right and bottom)
  BYTE iDComplexity;  // DC_*
  BYTE iFComplexity;  // FC_*
  BYTE iMode;         // TC_*
  BYTE fjOptions;     // OC_*
};

#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
#define OC_BANK_CLIP 1

// CLIPOBJ_cEnumStart
#define CT_RECTANGLES 0
#define CD_RIGHTDOWN 0
#define CD_LEFTDOWN 1
#define CD_RIGHTUP 2
#define CD_LEFTUP 3
#define CD_ANY 4

// The buffer CLIPOBJ_bEnum fills: a count, then that many rectangles.
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};

// ---- Paths ----------------------------------------------------------------

struct PATHOBJ {
  FLONG fl;       // PO_*
  ULONG cCurves;  // line segments + Bezier segments of all figures
};

// One batch of points handed out by PATHOBJ_bEnum.
struct PATHDATA {
  FLONG flags;       // PD_*
  ULONG count;       // points in pptfx
  POINTFIX* pptfx;
};

#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004
#define PO_ENUM_AS_INTEGERS 0x00000008

#define PD_BEGINSUBPATH 0x00000001  // first point of the batch starts a figure
#define PD_ENDSUBPATH 0x00000002    // the batch ends its figure
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008   // the figure is closed back to its start
#define PD_BEZIERS 0x00000010       // the points (after a start point) are Bezier triples

#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2

// ---- Line attributes ------------------------------------------------------

union FLOAT_LONG {
  FLOATL e;
  LONG l;
};

struct LINEATTRS {
  FLONG fl;              // LA_*
  ULONG iJoin;           // JOIN_*
  ULONG iEndCap;         // ENDCAP_*
  FLOAT_LONG elWidth;    // geometric: FLOATL width; cosmetic: LONG
  FLOATL eMiterLimit;
  ULONG cstyle;          // entries of pstyle
  FLOAT_LONG* pstyle;    // dash, gap, dash, ... in style units
  FLOAT_LONG elStyleState;
};

#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008

#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

// ROP2 codes (the bytes of a MIX).
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// 32-bit raster operations; bits 16-23 are the ROP3.
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define PATCOPY 0x00F00021
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// ---- Transforms -----------------------------------------------------------

struct XFORMOBJ {
  ULONG ulReserved;
};

// The matrix of a transform: x' = x*eM11 + y*eM21 + eDx, y' = x*eM12 + y*eM22 + eDy.
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};

#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3

// XFORMOBJ_bApplyXform modes.
#define XF_LTOL 0      // POINTL to POINTL
#define XF_INV_LTOL 1  // POINTL to POINTL, inverse transform
#define XF_LTOFX 2     // POINTL to POINTFIX
#define XF_INV_FXTOL 3 // POINTFIX to POINTL, inverse transform

// ---- Text and fonts -------------------------------------------------------

struct GLYPHBITS {
  POINTL ptlOrigin;  // offset of the bitmap's top-left from the glyph origin
  SIZEL sizlBitmap;
  BYTE aj[1];        // rows of (cx + 7) / 8 bytes, most significant bit leftmost
};

union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;  // glyph origin in device pixels
};

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;     // SO_*
  ULONG ulCharInc;   // fixed advance, 0 when proportional
  RECTL rclBkGround;
  GLYPHPOS* pgp;     // all glyphs when not null; else enumerate
  LPWSTR pwszOrg;    // the original text
};

#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_GLYPHINDEX_TEXTOUT 0x00000100

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;        // device font number (1-based), 0 for engine fonts
  ULONG cxMax;
  FLONG flFontType;   // FO_*
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;   // the driver's per-font data
  PVOID pvProducer;
};

#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_VERT_FACE 0x00800000
#define FO_DBCS_FONT 0x01000000

// FONTOBJ_cGetGlyphs modes.
#define FO_HGLYPHS 0
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};

// Font metrics in design units; names are at byte offsets from the record.
struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
};

// IFIMETRICS.fsType: the embedding rights of the font file (the OpenType
// OS/2 table's bits).
#define FM_TYPE_LICENSED 0x0002   // no embedding
#define FM_READONLY_EMBED 0x0004  // preview and print
#define FM_EDITABLE_EMBED 0x0008

// IFIMETRICS.flInfo bits the drivers read.
#define FM_INFO_CONSTANT_WIDTH 0x00000008
#define FM_INFO_DBCS_FIXED_PITCH 0x00000010

// The character coverage of a font: runs of consecutive UTF-16 codes, each
// with the glyph handles of its codes (phg points into the same block).
struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
};

struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};

struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};

#ifndef ZEMA_LARGE_INTEGER_DEFINED
#define ZEMA_LARGE_INTEGER_DEFINED
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
typedef LARGE_INTEGER* PLARGE_INTEGER;
#endif

// A 32.32 fixed-point value and point.
struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};

// What DrvQueryFontData answers for one glyph (QFD_GLYPHANDBITMAP).
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};

struct FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
};

// The realized metrics of a font (QFD_MAXEXTENTS): 124 bytes.
struct FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeout;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124);
static_assert(sizeof(IFIMETRICS) == 184);

// DrvQueryFontTree modes.
#define QFT_LIGATURES 1
#define QFT_KERNPAIRS 2
#define QFT_GLYPHSET 3
// DrvQueryFontData modes and its error answer.
#define QFD_GLYPHANDBITMAP 1
#define QFD_GLYPHANDOUTLINE 2
#define QFD_MAXEXTENTS 3
#define FD_ERROR 0xFFFFFFFF
// DrvQueryAdvanceWidths modes.
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1

// Resource types of the device fonts: metrics and glyph sets.
#define RT_DEVICEFONT 258
#define RT_GLYPHSET 260

// ---- Engine services ------------------------------------------------------

// Local time as the engine reports it (follows PlatSetLocalTime).
struct ENG_TIME_FIELDS {
  USHORT usYear;
  USHORT usMonth;
  USHORT usDay;
  USHORT usHour;
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  USHORT usWeekday;  // 0 = Sunday
};

// A surface without bits that the driver draws itself (all drawing hooked).
WINBASEAPI HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// A bitmap of sizl in format iFormat (BMF_1BPP..BMF_32BPP); rows of lWidth
// bytes (0: computed), always a multiple of 4; top-down with BMF_TOPDOWN.
// pvBits, when given, is the caller's memory of lWidth * cy bytes.
WINBASEAPI HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Ties a surface to the engine's device and records which calls it hooks.
WINBASEAPI BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// Marks a bitmap as a banding surface: the engine plays each page into it band by band.
WINBASEAPI BOOL EngMarkBandingSurface(HSURF hsurf);
// Deletes a surface made by EngCreateBitmap or EngCreateDeviceSurface.
WINBASEAPI BOOL EngDeleteSurface(HSURF hsurf);
// The SURFOBJ of a surface (null for an unknown handle); unlock when done.
WINBASEAPI SURFOBJ* EngLockSurface(HSURF hsurf);
WINBASEAPI void EngUnlockSurface(SURFOBJ* pso);
// Fills prcl of a bitmap with the raw pixel value iColor.
WINBASEAPI BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Bit-block transfers on engine bitmaps (see ddi/blt.cpp for what is covered).
WINBASEAPI BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDest, POINTL* pptlSrc);
WINBASEAPI BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                          XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                          BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
WINBASEAPI BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                              XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                              RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
WINBASEAPI BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                 CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                 POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                 POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4);

// Path drawing by the engine: a scanline fill and one-pixel strokes on
// bitmaps; on device surfaces the call is only recorded (EngPlatCallLog).
WINBASEAPI BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                              BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
WINBASEAPI BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
WINBASEAPI BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                     BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                     BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions);
// Frees a path the engine made (CLIPOBJ_ppoGetPath); other paths are ignored.
WINBASEAPI void EngDeletePath(PATHOBJ* ppo);
// Text drawn by the engine: recorded only.
WINBASEAPI BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                           RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                           BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

// A palette of cColors entries (PAL_INDEXED) or a fixed format (PAL_BGR ...).
WINBASEAPI HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                     FLONG flGreen, FLONG flBlue);
WINBASEAPI BOOL EngDeletePalette(HPALETTE hpal);

WINBASEAPI void EngQueryLocalTime(ENG_TIME_FIELDS* ptf);
// The system's OEM and ANSI code pages (932 or 1252 ..., EngPlatSetCodePage).
WINBASEAPI void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage);
// UTF-16 to the ANSI code page, at most MaxBytes bytes; characters the code
// page lacks become '?'. A character that does not fit whole is not written.
WINBASEAPI void EngUnicodeToMultiByteN(CHAR* MultiByteString, ULONG MaxBytesInMultiByteString,
                                       ULONG* BytesInMultiByteString, WCHAR* UnicodeString,
                                       ULONG BytesInUnicodeString);
// A resource of a module (EngPlatAddResource): its bytes and size, or null.
WINBASEAPI PVOID EngFindResource(HANDLE h, int iName, int iType, ULONG* pulSize);

// ---- Object services ------------------------------------------------------

WINBASEAPI PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The driver's realization of the brush; the first call has the driver
// realize it (DrvRealizeBrush), later calls return the same block.
WINBASEAPI PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
WINBASEAPI ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// Starts an enumeration of the region's rectangles; returns their number,
// or 0xFFFFFFFF when there are more than cLimit (cLimit 0: no limit).
WINBASEAPI ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                    ULONG cLimit);
// Fills pul (an ENUMRECTS of cj bytes) with the next rectangles; TRUE while
// more follow.
WINBASEAPI BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
// The region as a path: one closed figure per rectangle. Free with EngDeletePath.
WINBASEAPI PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

WINBASEAPI void PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The next batch of points; TRUE while more batches follow.
WINBASEAPI BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
WINBASEAPI void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);

WINBASEAPI ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
WINBASEAPI BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                     PVOID pvOut);
WINBASEAPI ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);

WINBASEAPI void STROBJ_vEnumStart(STROBJ* pstro);
WINBASEAPI BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
WINBASEAPI ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                    PVOID* ppvGlyph);
WINBASEAPI IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
WINBASEAPI XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);

// ---- Driver entry points (what the engine calls) --------------------------

typedef BOOL (*PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef void (*PFN_DrvDisableDriver)();
typedef BOOL (*PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, DWORD* pcbNeeded);
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                    HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                    ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                    LPWSTR pwszDeviceName, HANDLE hDriver);
typedef void (*PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef void (*PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvStartBanding)(SURFOBJ* pso, POINTL* pptl);
typedef BOOL (*PFN_DrvNextBand)(SURFOBJ* pso, POINTL* pptl);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                               PVOID pvOut);
typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                              XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                              BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDest, POINTL* pptlSrc);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                  CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                  POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                  POINTL* pptlMask, ULONG iMode);
typedef BOOL (*PFN_DrvStretchBltROP)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                     CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                     POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                     POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                  BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                  MIX mix);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                         BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                         BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                         FLONG flOptions);
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                    SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
typedef ULONG (*PFN_DrvDitherColor)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                               RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                               BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

// ---- Layout checks (64-bit sizes; see the note at the top) -----------------

static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTL) == 16 && sizeof(RECTFX) == 16);
static_assert(sizeof(COLORINFO) == 120);
static_assert(sizeof(COLORADJUSTMENT) == 24);
static_assert(sizeof(ENG_TIME_FIELDS) == 16);
static_assert(sizeof(CLIPOBJ) == 24);
static_assert(sizeof(XFORML) == 24);
static_assert(sizeof(PANOSE) == 10);
static_assert(sizeof(void*) != 8 || sizeof(GDIINFO) == 320);
static_assert(sizeof(void*) != 8 || sizeof(DEVINFO) == 312);
static_assert(sizeof(void*) != 8 || sizeof(DRVENABLEDATA) == 16);
