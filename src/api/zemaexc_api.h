/* The numbered status and capability interface of libzemaexc.so, for C and
 * C++ callers.
 *
 * Order of calls: ZEMADrvCheckAPIVer (optional), ZEMADrvEnable, ZEMADrvInit
 * with the version the caller was written for, ZEMADrvGetCaps with id 0
 * (the supported status ids), then any mix of capability and status
 * requests and the quality snapshot, ZEMADrvGetDevmode(Ex) to take the
 * result, and ZEMADrvDisable. The API version is process-wide: two handles
 * of one process share it.
 *
 * Strings are ANSI text in the system code page. Every integer is 32 bits.
 * The interface keeps addresses in 32-bit fields: a block the library hands
 * out (the all-capabilities record, caps id 0x80000001) lies below 4 GB, so
 * its 32-bit value is its address; a caller's buffer that a request passes
 * in a 32-bit field must itself lie below 4 GB (allocate it with mmap and
 * MAP_32BIT, for example).
 *
 * Two-call patterns:
 *  - ZEMADrvGetCaps: a null buffer gives the count of a list (or the byte
 *    length of id 0's bitmap); allocate that and call again.
 *  - ZEMADrvGetStatus: a null record gives the record's size for the asked
 *    version (0: the newest); allocate it zero-filled and call again.
 *  - ZEMADrvGetDevmode: a null output gives the size (1,236 bytes).
 *
 * A handle is used by one thread at a time; after ZEMADrvDisable it must
 * not be passed again. */
#ifndef ZEMAEXC_API_H
#define ZEMAEXC_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* ZemaApiHandle;

/* The record ZEMADrvInit reads: the first word is not read, the second is
 * the API version the caller asks for. */
#pragma pack(push, 1)
typedef struct ZemaApiInitRecord {
  uint32_t unused;
  int32_t version;
} ZemaApiInitRecord;

/* The public part of the devmode ZEMADrvGetDevmode writes (220 bytes; the
 * driver's private part of 1,016 bytes follows it). Names are UTF-16. */
typedef struct ZemaDevmodeW {
  uint16_t dmDeviceName[32];
  uint16_t dmSpecVersion;
  uint16_t dmDriverVersion;
  uint16_t dmSize;
  uint16_t dmDriverExtra;
  uint32_t dmFields;
  int16_t dmOrientation;
  int16_t dmPaperSize;
  int16_t dmPaperLength;
  int16_t dmPaperWidth;
  int16_t dmScale;
  int16_t dmCopies;
  int16_t dmDefaultSource;
  int16_t dmPrintQuality;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
  int16_t dmCollate;
  uint16_t dmFormName[32];
  uint16_t dmLogPixels;
  uint32_t dmBitsPerPel;
  uint32_t dmPelsWidth;
  uint32_t dmPelsHeight;
  uint32_t dmDisplayFlags;
  uint32_t dmDisplayFrequency;
  uint32_t dmICMMethod;
  uint32_t dmICMIntent;
  uint32_t dmMediaType;
  uint32_t dmDitherType;
  uint32_t dmReserved1;
  uint32_t dmReserved2;
  uint32_t dmPanningWidth;
  uint32_t dmPanningHeight;
} ZemaDevmodeW;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ZemaApiInitRecord) == 8, "ZemaApiInitRecord is 8 bytes");
static_assert(sizeof(ZemaDevmodeW) == 220, "ZemaDevmodeW is 220 bytes");
#else
_Static_assert(sizeof(ZemaApiInitRecord) == 8, "ZemaApiInitRecord is 8 bytes");
_Static_assert(sizeof(ZemaDevmodeW) == 220, "ZemaDevmodeW is 220 bytes");
#endif

/* The whole devmode, private part included. */
#define ZEMA_DEVMODEW_TOTAL 1236u

/* Modes of ZEMADrvGetDevmode: the first of 1, 2, 4 that is set wins. */
#define ZEMA_DEVMODE_DEFAULTS 0x1u      /* the driver's defaults */
#define ZEMA_DEVMODE_STORED 0x2u        /* the printer's stored settings */
#define ZEMA_DEVMODE_CURRENT 0x4u       /* the handle's current settings */
#define ZEMA_DEVMODE_MERGE 0x8u         /* ZEMADrvGetDevmodeEx: merge the input */
#define ZEMA_DEVMODE_DEVICE 0x10u       /* with 1 or 2: ask the device */
#define ZEMA_DEVMODE_NOTIFY 0x20u       /* above version 9: notification items */
#define ZEMA_DEVMODE_PRESETS 0x40u      /* above version 10: refresh presets */

/* Special caps ids. */
#define ZEMA_CAPS_STATUS_BITMAP 0u          /* the supported status ids */
#define ZEMA_CAPS_COLLECT_ALL 0x80000001u   /* the all-capabilities record */
#define ZEMA_CAPS_FREE_ALL 0x80000002u      /* frees that record */

/* The all-capabilities record (ZEMA_CAPS_COLLECT_ALL): 812 bytes, every
 * field zero unless its status id is supported and the API version fills
 * it. The 32-bit result of ZEMADrvGetCaps is the record's address; every
 * address inside it is 32 bits too, since the record and its blocks lie
 * below 4 GB. A list is {count; address of count elements}, {0; 0} when
 * empty. Names are fixed-width ANSI slots, NUL-ended. Give the record back
 * with ZEMA_CAPS_FREE_ALL: it frees the record and every block it holds. */
#pragma pack(push, 4)
typedef struct ZemaCapsList {
  uint32_t count; /* elements */
  uint32_t items; /* their block's 32-bit address; 0 when count is 0 */
} ZemaCapsList;
typedef struct ZemaAllCapsRecord {
  uint32_t bitmap; /* 32-bit address of the supported status ids (32 or 64 bytes) */
  int32_t one; /* caps 1 */
  ZemaCapsList trays; /* caps 2, 4-byte elements */
  ZemaCapsList trayNames; /* caps 3, 24-byte elements */
  ZemaCapsList mediaTypes; /* caps 4, 4-byte elements */
  ZemaCapsList mediaTypeNames; /* caps 5, 64-byte elements */
  ZemaCapsList outputTrays; /* caps 6, 4-byte elements */
  ZemaCapsList outputTrayNames; /* caps 7, 64-byte elements */
  int32_t color; /* caps 8 */
  int32_t landscape; /* caps 9 */
  ZemaCapsList papers; /* caps 10, 4-byte elements */
  ZemaCapsList paperNames; /* caps 11, 64-byte elements */
  ZemaCapsList paperSizes; /* caps 12, 8-byte elements */
  int16_t customMaxWidth, customMaxLength; /* caps 13 */
  int16_t customMinWidth, customMinLength; /* caps 14 */
  ZemaCapsList outPapers; /* caps 15, 4-byte elements */
  ZemaCapsList outPaperNames; /* caps 16, 64-byte elements */
  int32_t maxCopies; /* caps 17 */
  ZemaCapsList printMethods; /* caps 18, 4-byte elements */
  int32_t scaling; /* caps 19 */
  int16_t scaleMaxH, scaleMaxV; /* caps 20 */
  int16_t scaleMinH, scaleMinV; /* caps 21 */
  int32_t cover; /* caps 22 */
  int32_t slipSheets; /* caps 23 */
  int32_t nup; /* caps 24 */
  int32_t duplex; /* caps 25 */
  int32_t oddMarginMax; /* caps 26 */
  int32_t oddMarginMin; /* caps 27 */
  int32_t evenMarginMax; /* caps 28 */
  int32_t evenMarginMin; /* caps 29 */
  ZemaCapsList watermarkKinds; /* caps 30, 4-byte elements */
  int32_t watermark; /* caps 31 */
  ZemaCapsList stamps; /* caps 32, 4-byte elements */
  ZemaCapsList stampNames; /* caps 33, 64-byte elements */
  int32_t marginShift; /* caps 34 */
  int32_t shiftXMax; /* caps 35 */
  int32_t shiftXMin; /* caps 36 */
  int32_t shiftYMax; /* caps 37 */
  int32_t shiftYMin; /* caps 38 */
  ZemaCapsList sortTypes; /* caps 39, 4-byte elements */
  ZemaCapsList stapleTypes; /* caps 40, 4-byte elements */
  ZemaCapsList punchTypes; /* caps 41, 4-byte elements */
  int32_t outputDirection; /* caps 42 */
  int32_t orderlyOutput; /* caps 43 */
  int32_t whitePaper; /* caps 44 */
  ZemaCapsList emulations; /* caps 45, 4-byte elements */
  int32_t userId; /* caps 46 */
  ZemaCapsList printAreas; /* caps 47, 4-byte elements */
  int32_t paperRotation; /* caps 48 */
  int32_t actionMerge; /* caps 49 */
  int32_t actionProof; /* caps 50 */
  int32_t actionSecurity; /* caps 51 */
  int32_t actionStored; /* caps 52 */
  int32_t actionOverlay; /* caps 53 */
  ZemaCapsList resolutions; /* caps 54, 4-byte elements */
  int32_t colorPlanes; /* caps 55 */
  ZemaCapsList slipSheetTypes; /* caps 56, 4-byte elements */
  int32_t funcSwitch4; /* caps 57 */
  ZemaCapsList stapleCodes; /* caps 66, 4-byte elements */
  ZemaCapsList punchCodes; /* caps 67, 4-byte elements */
  int32_t adjustMode; /* caps 60 */
  int32_t adjustObject; /* caps 257 */
  ZemaCapsList colorModes; /* caps 61, 4-byte elements */
  int32_t brightness; /* caps 62 */
  int32_t brightnessMax; /* caps 258 */
  int32_t brightnessMin; /* caps 259 */
  int32_t contrast; /* caps 63 */
  int32_t contrastMax; /* caps 260 */
  int32_t contrastMin; /* caps 261 */
  int32_t saturation; /* caps 64 */
  int32_t saturationMax; /* caps 262 */
  int32_t saturationMin; /* caps 263 */
  int32_t colorBalance; /* caps 65 */
  int32_t colorBalanceMax; /* caps 264 */
  int32_t colorBalanceMin; /* caps 265 */
  ZemaCapsList printMacros; /* caps 266, 4-byte elements */
  ZemaCapsList printMacroNames; /* caps 267, 64-byte elements */
  ZemaCapsList balanceMacros; /* caps 268, 4-byte elements */
  ZemaCapsList balanceMacroNames; /* caps 269, 64-byte elements */
  int32_t userMacro; /* caps 270 */
  ZemaCapsList qualitySets; /* caps 271, 4-byte elements */
  ZemaCapsList qualitySetNames; /* caps 272, 64-byte elements */
  int32_t a4Fit; /* caps 69 */
  int32_t ecoColor; /* caps 273 */
  int32_t tonerSave; /* caps 274 */
  ZemaCapsList tonerSaveLevels; /* caps 275, 4-byte elements */
  int32_t colorRevision; /* caps 70 */
  int32_t headerFooterDate; /* caps 71 */
  int32_t emfSpool; /* caps 72 */
  int32_t imagePrint; /* caps 73 */
  int32_t misc; /* caps 74 */
  ZemaCapsList foldTypes; /* caps 75, 4-byte elements */
  int32_t separationCycleMax; /* caps 76 */
  ZemaCapsList twoPlaneStamps; /* caps 77, 4-byte elements */
  int32_t watermarkOrder; /* caps 78 */
  int32_t headerFooterOrder; /* caps 79 */
  int32_t notifyComplete; /* caps 80 */
  int32_t notifyError; /* caps 81 */
  int32_t authentication; /* caps 82 */
  int32_t jobPasswordLength; /* caps 83 */
  int32_t colorMatching; /* caps 276 */
  ZemaCapsList icmTypes; /* caps 277, 4-byte elements */
  ZemaCapsList icmIntents; /* caps 278, 4-byte elements */
  ZemaCapsList icmIntentNames; /* caps 279, 64-byte elements */
  int32_t printerSide; /* caps 280 */
  ZemaCapsList matchingModes; /* caps 281, 4-byte elements */
  ZemaCapsList matchingModeNames; /* caps 282, 64-byte elements */
  ZemaCapsList presets; /* caps 85, 4-byte elements */
  ZemaCapsList presetNames; /* caps 86, 64-byte elements */
  int32_t copyProtect; /* caps 84 */
  int32_t previewPrint; /* caps 87 */
  int32_t manualTrayOrientation; /* caps 88 */
  int32_t authMode; /* caps 89 */
  int32_t authUserLength; /* caps 90 */
  int32_t authPasswordLength; /* caps 91 */
  ZemaCapsList authModes; /* caps 92, 4-byte elements */
  ZemaCapsList loadShareModes; /* caps 93, 4-byte elements */
  int32_t indexRotation; /* caps 94 */
  int32_t trayInfo; /* caps 95 */
  int32_t backCover; /* caps 96 */
  int32_t reverseCover; /* caps 97 */
  int32_t insertMediaTypes; /* caps 98 */
  int32_t chapters; /* caps 99 */
  int32_t chapterMax; /* caps 100 */
  int32_t nupLayout; /* caps 101 */
  int32_t bookLayout; /* caps 102 */
  ZemaCapsList duplexTrial; /* caps 103, 4-byte elements */
  ZemaCapsList duplexTypes; /* caps 104, 4-byte elements */
  ZemaCapsList nupTrial; /* caps 105, 4-byte elements */
  ZemaCapsList nupAll; /* caps 106, 4-byte elements */
  ZemaCapsList colorTrial; /* caps 107, 4-byte elements */
  int32_t edgeCorner; /* caps 108 */
  ZemaCapsList cornerPositions; /* caps 109, 4-byte elements */
  int32_t marginOverlap; /* caps 110 */
  int32_t crops; /* caps 111 */
  int32_t creepMargin; /* caps 112 */
  int32_t creepInsideMax; /* caps 113 */
  int32_t creepInsideMin; /* caps 114 */
  int32_t creepOutsideMax; /* caps 115 */
  int32_t creepOutsideMin; /* caps 116 */
  int32_t paperFace; /* caps 117 */
  int32_t pageSeparation; /* caps 118 */
  int32_t nearStandard; /* caps 119 */
  int32_t reduceFont; /* caps 120 */
  int32_t actionPause; /* caps 121 */
  int32_t actionSave; /* caps 122 */
  int32_t actionPrintAndSave; /* caps 123 */
  int32_t customMaxLongWidth, customMaxLongLength; /* caps 124 */
  int32_t customMinLongWidth, customMinLongLength; /* caps 125 */
  int32_t folding; /* caps 126 */
  ZemaCapsList mediaTypeLongNames; /* caps 127, 260-byte elements */
} ZemaAllCapsRecord;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(ZemaAllCapsRecord) == 812, "ZemaAllCapsRecord is 812 bytes");
#else
_Static_assert(sizeof(ZemaAllCapsRecord) == 812, "ZemaAllCapsRecord is 812 bytes");
#endif

/* Last-error codes (ZEMADrvGetLastError, kept above API version 8). */
#define ZEMA_API_OK 0
#define ZEMA_API_ERR_MODE 1          /* the devmode mode is not known */
#define ZEMA_API_ERR_UNSUPPORTED 2   /* the id is not supported now */
#define ZEMA_API_ERR_NOT_MODEL 3
#define ZEMA_API_ERR_NO_INPUT 5      /* a required input is missing */
#define ZEMA_API_ERR_VERSION 6
#define ZEMA_API_ERR_VALUE 7
#define ZEMA_API_ERR_GENERAL 100     /* the printer could not be opened, no handler */

/* Status ids of ZEMADrvGetStatus and ZEMADrvSetStatus (which exist at the
 * current API version: caps id 0). Each takes an argument record whose
 * first field is its struct version; ids not named below with a record of
 * their own take ZemaStsValueRecord. */
#define ZEMA_STS_SETTINGS_FILE 1u       /* get: ZemaStsFileRecord (the path in, name and comment out) */
#define ZEMA_STS_DEFAULT_SOURCE 2u
#define ZEMA_STS_MEDIA_TYPE 3u
#define ZEMA_STS_OUTPUT_TRAY 4u
#define ZEMA_STS_COLOR 5u
#define ZEMA_STS_ORIENTATION 6u
#define ZEMA_STS_PAPER_SIZE 7u          /* 4 code, 8 width, 12 length (display unit), 16 orientation (v2) */
/* 8: 4 code (1024 as the document, 448 custom), 8 width and 12 length
 * (display unit, v2), 16 orientation (v3) */
#define ZEMA_STS_OUT_PAPER_SIZE 8u
#define ZEMA_STS_COPIES 9u
#define ZEMA_STS_PRINT_METHOD 10u       /* get: ZemaStsPrintMethodRecord; 392, 408 or 484 bytes (v1-v3) */
#define ZEMA_STS_SCALE 11u              /* 4 type, 8 horizontal, 12 vertical, 16 centring (v2), 28 on/off */
#define ZEMA_STS_COVER 12u              /* 4 type, 8 tray, 28 on/off */
#define ZEMA_STS_MARK_PAPER 13u         /* 4 type, 8 tray, 28 on/off */
#define ZEMA_STS_NUP 14u                /* 4 type, 8 separator line (v2), 28 on/off */
#define ZEMA_STS_DUPLEX 15u             /* 4 type, 8 and 12 binding margins (0.1 mm), 28 on/off */
#define ZEMA_STS_WATERMARK_EDIT 16u     /* get: ZemaStsWatermarkEditRecord; 372, 412 or 420 bytes (v1-v3) */
#define ZEMA_STS_WATERMARK 17u          /* 4 stamp number (256 the handle's own), 28 on/off */
#define ZEMA_STS_MARGIN 18u             /* 4 direction, 8 and 12 shifts (0.1 mm) */
#define ZEMA_STS_SORT 19u               /* 4 type, 8 separation sheet (v2), 12 its cycle, 28 on/off */
#define ZEMA_STS_STAPLE 20u             /* 4 type, 28 on/off */
#define ZEMA_STS_PUNCH 21u              /* 4 type, 28 on/off */
#define ZEMA_STS_OUTPUT_DIRECTION 22u
#define ZEMA_STS_OUTPUT_ORDERLY 23u
#define ZEMA_STS_WHITE_PAPER 24u
#define ZEMA_STS_EMULATION 25u
#define ZEMA_STS_USER_ID 26u            /* ZemaStsUserIdRecord */
#define ZEMA_STS_PRINT_AREA 27u
#define ZEMA_STS_PAPER_ROTATION 28u     /* 4 rotation, 8 mode (v2), 12 N-up and 16 booklet layout (v3) */
#define ZEMA_STS_ACTION_MERGE 29u
#define ZEMA_STS_ACTION_PROOF 30u
#define ZEMA_STS_ACTION_SECURITY 31u
#define ZEMA_STS_ACTION_STORED 32u
#define ZEMA_STS_ACTION_OVERLAY 33u
#define ZEMA_STS_RESOLUTION 34u
#define ZEMA_STS_COLOR_PLANES 35u       /* 4, 8, 12, 16: cyan, magenta, yellow, black */
#define ZEMA_STS_RESERVED_36 36u        /* read only */
#define ZEMA_STS_RESERVED_37 37u        /* not supported */
#define ZEMA_STS_ADJUST_MODE 38u
#define ZEMA_STS_COLOR_MODE 39u         /* ZemaStsColorRecord, one value */
#define ZEMA_STS_BRIGHTNESS 40u         /* ZemaStsColorRecord, one value */
#define ZEMA_STS_CONTRAST 41u           /* ZemaStsColorRecord, one value */
#define ZEMA_STS_SATURATION 42u         /* ZemaStsColorRecord, one value */
#define ZEMA_STS_COLOR_BALANCE 43u      /* ZemaStsColorRecord, red, green, blue */
#define ZEMA_STS_RESERVED_44 44u        /* not supported */
#define ZEMA_STS_A4_FIT 45u
#define ZEMA_STS_COLOR_REVISION 46u     /* ZemaStsColorRecord, one value */
#define ZEMA_STS_HEADER_FOOTER 47u      /* get: ZemaStsHeaderFooterRecord */
#define ZEMA_STS_EMF_SPOOL 48u
#define ZEMA_STS_IMAGE_PRINT 49u
#define ZEMA_STS_MISC 50u               /* get: ZemaStsMiscRecord */
#define ZEMA_STS_FOLD 51u               /* 4 type, 28 on/off */
#define ZEMA_STS_NOTIFY_JOB_COMPLETE 52u
#define ZEMA_STS_NOTIFY_JOB_ERROR 53u
#define ZEMA_STS_AUTH_MODE 54u          /* get: 4 0 off, 1 on, 2 secure */
#define ZEMA_STS_COPY_PROTECT 55u       /* get: ZemaStsCopyProtectRecord */
#define ZEMA_STS_PRESET 56u             /* ZemaStsFileRecord, version 2: the preset number at 816 */
#define ZEMA_STS_PREVIEW_PRINT 57u
#define ZEMA_STS_MANUAL_TRAY_ORIENTATION 58u  /* 4 on, 8 orientation */
#define ZEMA_STS_AUTH_USER 59u          /* get: ZemaStsAuthRecord, the mode as for 54 */
#define ZEMA_STS_AUTH_NETWORK_KEY 60u   /* get: 44 bytes, the mode at 4 as for 54 */
#define ZEMA_STS_LOAD_SHARE 61u         /* 4 load-share code */
#define ZEMA_STS_INDEX_ROTATION 62u     /* 4: 0 off, 1 rotate, 2 rotate and shift */
#define ZEMA_STS_TRAY_INFO 63u          /* get: ZemaStsTrayRecord */
#define ZEMA_STS_BACK_COVER 64u         /* 4 kind (0 off, 1-3), 8 tray, 12 outside printing */
#define ZEMA_STS_REVERSE_COVER 65u      /* 4 kind (0 off, 1-2), 8 tray, 12 outside printing */
#define ZEMA_STS_INSERT_MEDIA_TYPES 66u
#define ZEMA_STS_CHAPTER 67u            /* get: ZemaStsChapterRecord */
#define ZEMA_STS_EDGE_CORNER 68u        /* 4 corner, 28 on/off */
#define ZEMA_STS_MARGIN_OVERLAP 69u
#define ZEMA_STS_CROPS 70u              /* 4 crops, 8 first page */
#define ZEMA_STS_CREEP_MARGIN 71u       /* 4 inside, 8 outside (0.1 mm) */
#define ZEMA_STS_PAPER_FACE 72u
#define ZEMA_STS_PAGE_SEPARATION 73u
#define ZEMA_STS_NEAR_STANDARD 74u
#define ZEMA_STS_REDUCE_FONT 75u
#define ZEMA_STS_ACTION_PAUSE 76u
#define ZEMA_STS_ACTION_SAVE 77u
#define ZEMA_STS_ACTION_PRINT_AND_SAVE 78u
#define ZEMA_STS_FOLDING 79u            /* 4 type (255 off), 8 sub-type, 12 flags */
#define ZEMA_STS_ADJUST_OBJECT 257u
#define ZEMA_STS_USE_USER_MACRO 258u    /* read only, as are 259-261 */
#define ZEMA_STS_PRINT_MACRO 259u
#define ZEMA_STS_BALANCE_MACRO 260u
#define ZEMA_STS_USER_PRINT_MACRO 261u
#define ZEMA_STS_USER_MACRO 262u        /* 4 print macro, 8 balance macro, 12 user macro (160 own), 28 use */
#define ZEMA_STS_ECO_COLOR 263u
#define ZEMA_STS_TONER_SAVE 264u        /* 4 level, 28 on/off */
#define ZEMA_STS_COLOR_MATCHING 265u
#define ZEMA_STS_ICM_TYPE 266u
#define ZEMA_STS_ICM_INTENT 267u        /* ZemaStsColorRecord, one value */
#define ZEMA_STS_PRINTER_SIDE 268u
#define ZEMA_STS_COLOR_MATCHING_MODE 269u  /* ZemaStsColorRecord, one value */

/* The change bitmap ZEMADrvSetStatus fills: 32 bytes below API version 6,
 * else 64; the bit of status id n is in byte (n - 1) / 8, mask
 * 0x80 >> ((n - 1) % 8). After a refused request it is all zero. */
#define ZEMA_STS_BITMAP_SMALL 32u
#define ZEMA_STS_BITMAP_LARGE 64u
#define ZEMA_STS_BIT(bitmap, id) (((bitmap)[((id) - 1u) / 8u] & (0x80u >> (((id) - 1u) % 8u))) != 0)

/* Modes of ZEMADrvSetStatus: in mode 2 a record newer than the id's newest
 * struct version changes nothing; other modes carry it out. Either way the
 * newest version is returned in place of 0. */
#define ZEMA_STS_MODE_NORMAL 0u
#define ZEMA_STS_MODE_KEEP_NEWER 2u

/* Capability ids answered by one rule per family. Scalars answer 0 or 1;
 * lists answer their count and fill 32-bit values; name lists fill ANSI
 * slots of the width given; ranges answer tenths of a millimetre. */
#define ZEMA_CAPS_TRAYS 2u                 /* values */
#define ZEMA_CAPS_TRAY_NAMES 3u            /* names, 24 bytes */
#define ZEMA_CAPS_MEDIA_TYPES 4u           /* values */
#define ZEMA_CAPS_MEDIA_TYPE_NAMES 5u      /* names, 64 bytes */
#define ZEMA_CAPS_OUTPUT_TRAYS 6u          /* values: 0, then two or more trays */
#define ZEMA_CAPS_OUTPUT_TRAY_NAMES 7u     /* names, 64 bytes */
#define ZEMA_CAPS_PAPERS 10u               /* values */
#define ZEMA_CAPS_PAPER_NAMES 11u          /* names, 64 bytes */
#define ZEMA_CAPS_OUT_PAPERS 15u           /* values */
#define ZEMA_CAPS_OUT_PAPER_NAMES 16u      /* names, 64 bytes */
#define ZEMA_CAPS_MARGIN_ODD_MAX 26u
#define ZEMA_CAPS_MARGIN_ODD_MIN 27u
#define ZEMA_CAPS_MARGIN_EVEN_MAX 28u
#define ZEMA_CAPS_MARGIN_EVEN_MIN 29u
#define ZEMA_CAPS_WATERMARK_OFFERED 31u
#define ZEMA_CAPS_SHIFT_X_MAX 35u
#define ZEMA_CAPS_SHIFT_X_MIN 36u
#define ZEMA_CAPS_SHIFT_Y_MAX 37u
#define ZEMA_CAPS_SHIFT_Y_MIN 38u
#define ZEMA_CAPS_SORT_TYPES 39u           /* values */
#define ZEMA_CAPS_STAPLE_TYPES 40u         /* values */
#define ZEMA_CAPS_PUNCH_TYPES 41u          /* values */
#define ZEMA_CAPS_PRINT_AREAS 47u          /* values */
#define ZEMA_CAPS_STAPLE_CODES 66u         /* values */
#define ZEMA_CAPS_PUNCH_CODES 67u          /* values */
#define ZEMA_CAPS_CREEP_INSIDE_MAX 113u
#define ZEMA_CAPS_CREEP_INSIDE_MIN 114u
#define ZEMA_CAPS_CREEP_OUTSIDE_MAX 115u
#define ZEMA_CAPS_CREEP_OUTSIDE_MIN 116u
#define ZEMA_CAPS_MEDIA_TYPE_LONG_NAMES 127u  /* names, 260 bytes */
#define ZEMA_CAPS_BRIGHTNESS_MAX 258u      /* raw 16 bits; 0xFFFF without a range */
#define ZEMA_CAPS_BRIGHTNESS_MIN 259u
#define ZEMA_CAPS_USER_MACRO_OFFERED 270u

/* Offered functions (1 when the feature exists and the rules leave it
 * now), the status id each serves in brackets. */
#define ZEMA_CAPS_ORDERLY_OFFERED 43u          /* 23 */
#define ZEMA_CAPS_ACTION_STORED_OFFERED 52u    /* 32 */
#define ZEMA_CAPS_ACTION_OVERLAY_OFFERED 53u   /* 33 */
#define ZEMA_CAPS_WATERMARK_ORDER_OFFERED 78u  /* 16 */
#define ZEMA_CAPS_HF_ORDER_OFFERED 79u         /* 47 */
#define ZEMA_CAPS_NOTIFY_COMPLETE_OFFERED 80u  /* 52, also not cautioned */
#define ZEMA_CAPS_NOTIFY_ERROR_OFFERED 81u     /* 53, also not cautioned */
#define ZEMA_CAPS_COPY_PROTECT_OFFERED 84u     /* 55 */
#define ZEMA_CAPS_PREVIEW_OFFERED 87u          /* 57 */
#define ZEMA_CAPS_MANUAL_ORIENT_OFFERED 88u    /* 58 */
#define ZEMA_CAPS_INDEX_ROTATION_OFFERED 94u   /* 62 */
#define ZEMA_CAPS_BACK_COVER_OFFERED 96u       /* 64 */
#define ZEMA_CAPS_REVERSE_COVER_OFFERED 97u    /* 65 */
#define ZEMA_CAPS_CHAPTER_OFFERED 99u          /* 67 */
#define ZEMA_CAPS_NUP_LAYOUT_OFFERED 101u      /* 28 */
#define ZEMA_CAPS_BOOK_LAYOUT_OFFERED 102u     /* 28 */
#define ZEMA_CAPS_EDGE_CORNER_OFFERED 108u     /* 68 */
#define ZEMA_CAPS_CROPS_OFFERED 111u           /* 70 */
#define ZEMA_CAPS_CREEP_OFFERED 112u           /* 71 */
#define ZEMA_CAPS_PAPER_FACE_OFFERED 117u      /* 72 */
#define ZEMA_CAPS_NEAR_STANDARD_OFFERED 119u   /* 74 */
#define ZEMA_CAPS_REDUCE_FONT_OFFERED 120u     /* 75 */
#define ZEMA_CAPS_ACTION_PAUSE_OFFERED 121u    /* 76 */
#define ZEMA_CAPS_ACTION_SAVE_OFFERED 122u     /* 77 */
#define ZEMA_CAPS_ACTION_PRINT_SAVE_OFFERED 123u  /* 78 */
/* Defined functions (1 when the model has the feature at all). */
#define ZEMA_CAPS_DIRECTION_DEFINED 42u        /* 22 */
#define ZEMA_CAPS_WHITE_PAPER_DEFINED 44u      /* 24 */
#define ZEMA_CAPS_USER_ID_DEFINED 46u          /* 26 */
#define ZEMA_CAPS_ROTATION_DEFINED 48u         /* 28 */
#define ZEMA_CAPS_PLANES_DEFINED 55u           /* 35 */
#define ZEMA_CAPS_ADJUST_MODE_DEFINED 60u      /* 38 */
#define ZEMA_CAPS_BRIGHTNESS_DEFINED 62u       /* 40 */
#define ZEMA_CAPS_CONTRAST_DEFINED 63u         /* 41 */
#define ZEMA_CAPS_SATURATION_DEFINED 64u       /* 42 */
#define ZEMA_CAPS_COLOR_BALANCE_DEFINED 65u    /* 43 */
#define ZEMA_CAPS_A4_FIT_DEFINED 69u           /* 45 */
#define ZEMA_CAPS_COLOR_REVISION_DEFINED 70u   /* 46 */
#define ZEMA_CAPS_HEADER_FOOTER_DEFINED 71u    /* 47 */
#define ZEMA_CAPS_EMF_SPOOL_DEFINED 72u        /* 48 */
#define ZEMA_CAPS_IMAGE_PRINT_DEFINED 73u      /* 49 */
#define ZEMA_CAPS_ADJUST_OBJECT_DEFINED 257u   /* 257 */
#define ZEMA_CAPS_ECO_COLOR_DEFINED 273u       /* 263 */
#define ZEMA_CAPS_PRINTER_SIDE_DEFINED 280u    /* 268 */
/* Value lists (32-bit codes) and name lists (ANSI slots of the width
 * given). */
#define ZEMA_CAPS_RESOLUTIONS 54u              /* resolution ids the rules leave */
#define ZEMA_CAPS_COLOR_VALUES 107u            /* behind caps 8 */
#define ZEMA_CAPS_CORNER_CODES 109u            /* behind caps 108 */
#define ZEMA_CAPS_PRINT_MACROS 266u
#define ZEMA_CAPS_PRINT_MACRO_TEXTS 267u       /* names, 64 bytes */
#define ZEMA_CAPS_BALANCE_MACROS 268u
#define ZEMA_CAPS_BALANCE_MACRO_TEXTS 269u     /* names, 64 bytes */
#define ZEMA_CAPS_ICM_TYPES 277u               /* behind caps 276 */
#define ZEMA_CAPS_ICM_INTENTS 278u             /* behind caps 276 */
#define ZEMA_CAPS_ICM_INTENT_TEXTS 279u        /* names, 64 bytes, behind caps 276 */
/* Raw ranges: the low 16 bits of the limit, unsigned; 0xFFFF without one. */
#define ZEMA_CAPS_CONTRAST_MAX 260u
#define ZEMA_CAPS_CONTRAST_MIN 261u
#define ZEMA_CAPS_SATURATION_MAX 262u
#define ZEMA_CAPS_SATURATION_MIN 263u
#define ZEMA_CAPS_COLOR_BALANCE_MAX 264u
#define ZEMA_CAPS_COLOR_BALANCE_MIN 265u

/* Capability ids with rules of their own. Those marked "0" answer 0 in this
 * build (their rules are not built yet). */
#define ZEMA_CAPS_RESERVED_1 1u                /* 1 */
#define ZEMA_CAPS_COLOR 8u                     /* colour printing, unless the settings lock holds it off */
#define ZEMA_CAPS_LANDSCAPE 9u                 /* 1 when landscape turns the page */
#define ZEMA_CAPS_PAPER_SIZES 12u              /* {width; length} pairs, 0.1 mm */
#define ZEMA_CAPS_MAX_EXTENT 13u               /* length << 16 | width; {16-bit width; length} */
#define ZEMA_CAPS_MIN_EXTENT 14u
#define ZEMA_CAPS_MAX_COPIES 17u
#define ZEMA_CAPS_PRINT_METHODS 18u            /* values; refreshes the companion flags */
#define ZEMA_CAPS_SCALE 19u                    /* 1 with zoom, fit or independent scaling */
#define ZEMA_CAPS_SCALE_MAX 20u                /* V << 16 | H; {16-bit H; V} */
#define ZEMA_CAPS_SCALE_MIN 21u
#define ZEMA_CAPS_COVER 22u
#define ZEMA_CAPS_MARK_PAPER 23u               /* slip sheets */
#define ZEMA_CAPS_RESERVED_24 24u              /* 1 */
#define ZEMA_CAPS_DUPLEX 25u
#define ZEMA_CAPS_WATERMARK_KINDS 30u          /* values: 1, 2, 3, 128 as offered */
#define ZEMA_CAPS_STAMPS 32u                   /* 256, then each stored stamp's number + 1 */
#define ZEMA_CAPS_STAMP_NAMES 33u              /* names, 64 bytes; the first empty */
#define ZEMA_CAPS_SHIFT_Y 34u
#define ZEMA_CAPS_EMULATIONS 45u               /* values */
#define ZEMA_CAPS_JOB_BINDER 49u
#define ZEMA_CAPS_HARD_DISK 50u
#define ZEMA_CAPS_HARD_DISK_2 51u
#define ZEMA_CAPS_MARK_PAPER_TYPES 56u         /* values, ended by 0 */
#define ZEMA_CAPS_FUNC_SWITCH_4 57u
#define ZEMA_CAPS_COLOR_MODES 61u              /* values */
#define ZEMA_CAPS_VERSION_10 74u
#define ZEMA_CAPS_FOLD_TYPES 75u               /* values */
#define ZEMA_CAPS_SEPARATION_CYCLE_MAX 76u
#define ZEMA_CAPS_TWO_PLANE_STAMPS 77u         /* values: 1 text, 2 image */
#define ZEMA_CAPS_AUTHENTICATION 82u           /* 0 off, 1 on, 2 with the secure mode */
#define ZEMA_CAPS_JOB_PASSWORD_LENGTH 83u
#define ZEMA_CAPS_PRESETS 85u                  /* 1..n */
#define ZEMA_CAPS_PRESET_NAMES 86u             /* names, 64 bytes */
#define ZEMA_CAPS_AUTH_MODE_VALUE 89u
#define ZEMA_CAPS_AUTH_USER_LENGTH 90u
#define ZEMA_CAPS_AUTH_PASSWORD_LENGTH 91u
#define ZEMA_CAPS_AUTH_MODES 92u               /* values */
#define ZEMA_CAPS_LOAD_SHARE_MODES 93u         /* values */
#define ZEMA_CAPS_VERSION_13 95u
#define ZEMA_CAPS_INSERT_MEDIA 98u
#define ZEMA_CAPS_CHAPTER_MAX 100u
#define ZEMA_CAPS_DUPLEX_TYPES 103u            /* values, tried with duplex on */
#define ZEMA_CAPS_DUPLEX_CODES 104u            /* values */
#define ZEMA_CAPS_NUP_TYPES 105u               /* values, tried */
#define ZEMA_CAPS_NUP_ALL_TYPES 106u           /* values of every N-up kind */
#define ZEMA_CAPS_MARGIN_OVERLAP 110u
#define ZEMA_CAPS_FUNC_SWITCH_512 118u
#define ZEMA_CAPS_MAX_EXTENT_LONG 124u         /* {32-bit width; length}, 0.1 mm */
#define ZEMA_CAPS_MIN_EXTENT_LONG 125u
#define ZEMA_CAPS_FOLDING 126u
#define ZEMA_CAPS_QUALITY_SETS 271u            /* values: 160, then each stored set's macro */
#define ZEMA_CAPS_QUALITY_SET_NAMES 272u       /* names, 64 bytes */
#define ZEMA_CAPS_TONER_SAVE_PLACE 274u        /* 0 none, 1 the quality page, 2 the user macro's page */
#define ZEMA_CAPS_TONER_SAVE_LEVELS 275u
#define ZEMA_CAPS_ICM 276u
#define ZEMA_CAPS_COLOR_MATCHING_MODES 281u    /* 0: needs the colour profiles */
#define ZEMA_CAPS_COLOR_MATCHING_NAMES 282u    /* 0: needs the colour profiles */
#define ZEMA_CAPS_MACHINE_COLOR 0x30000u       /* the machine's colour type */

#pragma pack(push, 1)
/* The 32-byte record of most ids: the version, then seven 32-bit fields;
 * value at 4 and, for functions that switch on and off, on/off at 28. */
typedef struct ZemaStsValueRecord {
  uint32_t version;
  int32_t value;
  int32_t field8;
  int32_t field12;
  int32_t field16;
  int32_t field20;
  int32_t field24;
  int32_t onOff;
} ZemaStsValueRecord;
/* Colour adjustments: 16-bit values from offset 8; a set reads the first
 * (the first three for the balance), a get fills the base value and its
 * text, line and image variants (twelve for the balance). */
typedef struct ZemaStsColorRecord {
  uint32_t version;
  int32_t unused;
  int16_t values[12];
} ZemaStsColorRecord;
/* The user id: up to 8 letters and digits at offset 12; a get sets bit 0 of
 * flags when an id is held. */
typedef struct ZemaStsUserIdRecord {
  uint32_t version;
  int32_t unused;
  uint32_t flags;
  char userId[9];
  char rest[371];
} ZemaStsUserIdRecord;
/* A settings file (id 1: the ANSI path in) or a preset (id 56: its number
 * at 816, 0 the current one from API version 14): name and comment out,
 * "\\n" in the comment given as CR LF. */
typedef struct ZemaStsFileRecord {
  uint32_t version;
  char path[260];
  char name[37];
  char comment[513];
  char unused[2];
  int32_t presetNumber;
  int32_t reserved;
} ZemaStsFileRecord;
/* The misc keys (id 50): key 0 the driver version at 8 and the core
 * version at 40; 246 (API version 13) 1 at 24 when the sheets offer the
 * user code, the code at 40; 249-254 a value at 24; 256 the track id at 40
 * (20 bytes, without a NUL when full). Key 248 (API version 12), the punch
 * variable's value names, each ended by a NUL and the list by one more:
 * mode 0 at 24 stores the list's size at 28; mode 1 copies the list to the
 * buffer whose address (below 4 GB) is at 28. Mode 1 copies as many bytes
 * as the list holds then, not as the buffer holds: call mode 0 right
 * before mode 1. Without a punch variable nothing is filled. */
typedef struct ZemaStsMiscRecord {
  uint32_t version;
  uint32_t key;
  char text[16];
  int32_t value;
  uint32_t pointerOrSize;
  char unused[8];
  char text40[260];
} ZemaStsMiscRecord;
/* What a tray holds (id 63): the tray code in; paper, orientation, media,
 * lock, then its custom-size limits in the display unit: length maximum
 * and minimum, width maximum and minimum, portrait then landscape. */
typedef struct ZemaStsTrayRecord {
  uint32_t version;
  int32_t tray;
  int32_t paper;
  int32_t orientation;
  int32_t media;
  int32_t lock;
  int32_t limits[8];
} ZemaStsTrayRecord;
/* The print method (id 10, get): the method, the field flags (which text
 * fields the version carries), then ANSI texts; version 2 adds the 8-
 * character passwords, version 3 the further document names and stored
 * passwords and the shared-data value at 480. 392, 408 or 484 bytes. */
typedef struct ZemaStsPrintMethodRecord {
  uint32_t version;
  int32_t method;
  uint32_t flags;
  char userId[9];
  char jobPassword4[5];
  char storedPassword4[5];
  char ownerName[17];
  char documentName[17];
  char mergeFile[65];
  char overlayPath[260];
  char jobPassword8[9];   /* v2 */
  char storedPassword8[9];
  char documentName2[17]; /* v3 */
  char documentName3[17];
  char storedPassword3[9];
  char documentName4[17];
  char storedPassword4b[9];
  char unused[3];
  int32_t sharedData;
} ZemaStsPrintMethodRecord;
/* The handle's own watermark (id 16, get): 372 bytes at version 1, 412 at
 * 2, 420 at 3. */
typedef struct ZemaStsWatermarkEditRecord {
  uint32_t version;
  int32_t kind, position, opaque, page, fontStyle, effect, color, density, fontSize, angle;
  char text[33];
  char fontName[32];
  char imagePath[263];
  int32_t linePitch, textPattern, tilePattern, tileColor, tileDensity, tileMask, flags, secretPattern; /* v2 */
  int32_t reserved[2];
  int32_t twoSided, printOrder; /* v3 */
} ZemaStsWatermarkEditRecord;
/* Header and footer (id 47, get): 104 bytes, 108 at version 2. */
typedef struct ZemaStsHeaderFooterRecord {
  uint32_t version;
  uint32_t flags; /* 1 date, 2 page, 4 text */
  char fontName[32];
  int32_t fontPoint;
  int32_t datePosition, dateForm, pagePosition, pageForm, textPosition, textForm;
  char text[36];
  int32_t order; /* v2 */
} ZemaStsHeaderFooterRecord;
/* Copy protection (id 55, get): 172 bytes. */
typedef struct ZemaStsCopyProtectRecord {
  uint32_t version;
  int32_t kind; /* 0 off, 1 copy guard, 2 text, 3 both */
  int32_t color, density, tileMask, switchPattern;
  char text[65];
  char fontName[32];
  char unused[3];
  int32_t fontPoint, fontStyle, angle, position, linePitch, reverse, outline;
  int32_t reserved[5];
} ZemaStsCopyProtectRecord;
/* The chapter list (id 67, get): the function, the number of chapters, an
 * entry number in (0 for none) and that entry's fields; 36 bytes, 40 at
 * version 2. */
typedef struct ZemaStsChapterRecord {
  uint32_t version;
  int32_t onOff;
  int32_t unused;
  int32_t count;
  int32_t entry;
  int32_t fields[4];
  int32_t field5; /* v2 */
} ZemaStsChapterRecord;
/* Authentication (ids 59 and 60, get): the mode at 4 as for id 54; 524 and
 * 44 bytes. */
typedef struct ZemaStsAuthRecord {
  uint32_t version;
  int32_t mode;
  char text[516];
} ZemaStsAuthRecord;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ZemaStsPrintMethodRecord) == 484 && offsetof(ZemaStsPrintMethodRecord, jobPassword4) == 21 &&
                  offsetof(ZemaStsPrintMethodRecord, ownerName) == 31 &&
                  offsetof(ZemaStsPrintMethodRecord, overlayPath) == 130 &&
                  offsetof(ZemaStsPrintMethodRecord, jobPassword8) == 390 &&
                  offsetof(ZemaStsPrintMethodRecord, documentName2) == 408 &&
                  offsetof(ZemaStsPrintMethodRecord, storedPassword3) == 442 &&
                  offsetof(ZemaStsPrintMethodRecord, documentName4) == 451 &&
                  offsetof(ZemaStsPrintMethodRecord, storedPassword4b) == 468 &&
                  offsetof(ZemaStsPrintMethodRecord, sharedData) == 480,
              "ZemaStsPrintMethodRecord is 484 bytes");
static_assert(sizeof(ZemaStsWatermarkEditRecord) == 420 && offsetof(ZemaStsWatermarkEditRecord, text) == 44 &&
                  offsetof(ZemaStsWatermarkEditRecord, fontName) == 77 &&
                  offsetof(ZemaStsWatermarkEditRecord, imagePath) == 109 &&
                  offsetof(ZemaStsWatermarkEditRecord, linePitch) == 372 &&
                  offsetof(ZemaStsWatermarkEditRecord, twoSided) == 412,
              "ZemaStsWatermarkEditRecord is 420 bytes");
static_assert(sizeof(ZemaStsHeaderFooterRecord) == 108 && offsetof(ZemaStsHeaderFooterRecord, fontPoint) == 40 &&
                  offsetof(ZemaStsHeaderFooterRecord, text) == 68 && offsetof(ZemaStsHeaderFooterRecord, order) == 104,
              "ZemaStsHeaderFooterRecord is 108 bytes");
static_assert(sizeof(ZemaStsCopyProtectRecord) == 172 && offsetof(ZemaStsCopyProtectRecord, text) == 24 &&
                  offsetof(ZemaStsCopyProtectRecord, fontName) == 89 &&
                  offsetof(ZemaStsCopyProtectRecord, fontPoint) == 124 &&
                  offsetof(ZemaStsCopyProtectRecord, outline) == 148,
              "ZemaStsCopyProtectRecord is 172 bytes");
static_assert(sizeof(ZemaStsChapterRecord) == 40 && offsetof(ZemaStsChapterRecord, count) == 12 &&
                  offsetof(ZemaStsChapterRecord, fields) == 20 && offsetof(ZemaStsChapterRecord, field5) == 36,
              "ZemaStsChapterRecord is 40 bytes");
static_assert(sizeof(ZemaStsAuthRecord) == 524, "ZemaStsAuthRecord is 524 bytes");
static_assert(sizeof(ZemaStsValueRecord) == 32 && offsetof(ZemaStsValueRecord, onOff) == 28,
              "ZemaStsValueRecord is 32 bytes");
static_assert(sizeof(ZemaStsColorRecord) == 32 && offsetof(ZemaStsColorRecord, values) == 8,
              "ZemaStsColorRecord is 32 bytes");
static_assert(sizeof(ZemaStsUserIdRecord) == 392 && offsetof(ZemaStsUserIdRecord, userId) == 12,
              "ZemaStsUserIdRecord is 392 bytes");
static_assert(sizeof(ZemaStsFileRecord) == 824 && offsetof(ZemaStsFileRecord, name) == 264 &&
                  offsetof(ZemaStsFileRecord, comment) == 301 && offsetof(ZemaStsFileRecord, presetNumber) == 816,
              "ZemaStsFileRecord is 824 bytes");
static_assert(sizeof(ZemaStsMiscRecord) == 300 && offsetof(ZemaStsMiscRecord, value) == 24 &&
                  offsetof(ZemaStsMiscRecord, text40) == 40,
              "ZemaStsMiscRecord is 300 bytes");
static_assert(sizeof(ZemaStsTrayRecord) == 56 && offsetof(ZemaStsTrayRecord, limits) == 24,
              "ZemaStsTrayRecord is 56 bytes");
#else
_Static_assert(sizeof(ZemaStsPrintMethodRecord) == 484 && offsetof(ZemaStsPrintMethodRecord, overlayPath) == 130 &&
                   offsetof(ZemaStsPrintMethodRecord, sharedData) == 480,
               "ZemaStsPrintMethodRecord is 484 bytes");
_Static_assert(sizeof(ZemaStsWatermarkEditRecord) == 420 && offsetof(ZemaStsWatermarkEditRecord, linePitch) == 372,
               "ZemaStsWatermarkEditRecord is 420 bytes");
_Static_assert(sizeof(ZemaStsHeaderFooterRecord) == 108 && offsetof(ZemaStsHeaderFooterRecord, text) == 68,
               "ZemaStsHeaderFooterRecord is 108 bytes");
_Static_assert(sizeof(ZemaStsCopyProtectRecord) == 172 && offsetof(ZemaStsCopyProtectRecord, fontPoint) == 124,
               "ZemaStsCopyProtectRecord is 172 bytes");
_Static_assert(sizeof(ZemaStsChapterRecord) == 40 && offsetof(ZemaStsChapterRecord, fields) == 20,
               "ZemaStsChapterRecord is 40 bytes");
_Static_assert(sizeof(ZemaStsAuthRecord) == 524, "ZemaStsAuthRecord is 524 bytes");
_Static_assert(sizeof(ZemaStsValueRecord) == 32 && offsetof(ZemaStsValueRecord, onOff) == 28,
               "ZemaStsValueRecord is 32 bytes");
_Static_assert(sizeof(ZemaStsColorRecord) == 32 && offsetof(ZemaStsColorRecord, values) == 8,
               "ZemaStsColorRecord is 32 bytes");
_Static_assert(sizeof(ZemaStsUserIdRecord) == 392 && offsetof(ZemaStsUserIdRecord, userId) == 12,
               "ZemaStsUserIdRecord is 392 bytes");
_Static_assert(sizeof(ZemaStsFileRecord) == 824 && offsetof(ZemaStsFileRecord, presetNumber) == 816,
               "ZemaStsFileRecord is 824 bytes");
_Static_assert(sizeof(ZemaStsMiscRecord) == 300 && offsetof(ZemaStsMiscRecord, text40) == 40,
               "ZemaStsMiscRecord is 300 bytes");
_Static_assert(sizeof(ZemaStsTrayRecord) == 56 && offsetof(ZemaStsTrayRecord, limits) == 24,
               "ZemaStsTrayRecord is 56 bytes");
#endif

/* The highest API version of the printer (0..16); 0 for a null or empty
 * name. Sets the process-wide maximum (and the current version when it is
 * 3 or less). */
int32_t ZEMADrvCheckAPIVer(const char* printer);
/* A handle on the printer's settings, or null. */
ZemaApiHandle ZEMADrvEnable(const char* printer);
/* Sets the current version to the smaller of the maximum and init's; 1, or
 * 0 for a null handle or a null record. */
int32_t ZEMADrvInit(ZemaApiHandle handle, const ZemaApiInitRecord* init);
/* The answer of a capability id; -1 for a null handle, 0 for an id that is
 * not supported or is refused. */
int32_t ZEMADrvGetCaps(ZemaApiHandle handle, uint32_t capsId, void* buffer);
/* The size of the status record (a null record asks only the size) or -1
 * with the last error: 2 for an id that is not supported, 6 for a version
 * newer than the id's newest, 100 when the printer cannot be opened. */
int32_t ZEMADrvGetStatus(ZemaApiHandle handle, uint32_t statusId, void* record, uint32_t structVersion);
/* 0 when the change was made (the newest struct version for a newer
 * record), else -1 with the last error: 2 not supported or not offered, 5
 * no record, 7 a value the rules refuse, 100 no set handler or no printer.
 * A refused change leaves every setting as it was and the bitmap (when
 * given) all zero. */
int32_t ZEMADrvSetStatus(ZemaApiHandle handle, uint32_t statusId, void* record, uint8_t* changeBitmap,
                         uint32_t mode);
/* 1,236 (the devmode's size; copied to out when out is not null) or -1
 * (last error 1 for an unknown mode, 100 when the printer cannot be
 * opened). */
int32_t ZEMADrvGetDevmode(ZemaApiHandle handle, uint32_t mode, ZemaDevmodeW* out);
/* As ZEMADrvGetDevmode; mode 8 merges in (a null in: last error 5), which
 * must hold in->dmSize + in->dmDriverExtra readable bytes. The last
 * argument is not read. */
int32_t ZEMADrvGetDevmodeEx(ZemaApiHandle handle, uint32_t mode, ZemaDevmodeW* out, const ZemaDevmodeW* in,
                            uint32_t unused);
/* Copy the handle's settings into its quality snapshot, and put the
 * quality-relevant items back from it; 1, or 0 without handle. */
int32_t ZEMADrvSaveQualityData(ZemaApiHandle handle);
int32_t ZEMADrvRestoreQualityData(ZemaApiHandle handle);
/* The handle's last error; -1 for a null handle or at API version 8 and
 * below. */
int32_t ZEMADrvGetLastError(ZemaApiHandle handle);
/* Ends the handle; 1 always (also for null). */
int32_t ZEMADrvDisable(ZemaApiHandle handle);

#ifdef __cplusplus
}
#endif

#endif
