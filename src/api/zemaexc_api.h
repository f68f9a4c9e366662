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
#define ZEMA_STS_PRINT_METHOD 10u       /* get: 4 method, 8 field flags, texts from 12; 392, 408 or 484 bytes (v1-v3) */
#define ZEMA_STS_SCALE 11u              /* 4 type, 8 horizontal, 12 vertical, 16 centring (v2), 28 on/off */
#define ZEMA_STS_COVER 12u              /* 4 type, 8 tray, 28 on/off */
#define ZEMA_STS_MARK_PAPER 13u         /* 4 type, 8 tray, 28 on/off */
#define ZEMA_STS_NUP 14u                /* 4 type, 8 separator line (v2), 28 on/off */
#define ZEMA_STS_DUPLEX 15u             /* 4 type, 8 and 12 binding margins (0.1 mm), 28 on/off */
#define ZEMA_STS_WATERMARK_EDIT 16u     /* get: the own stamp; 372, 412 or 420 bytes (v1-v3) */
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
#define ZEMA_STS_ADJUST_MODE 38u
#define ZEMA_STS_COLOR_MODE 39u         /* ZemaStsColorRecord, one value */
#define ZEMA_STS_BRIGHTNESS 40u         /* ZemaStsColorRecord, one value */
#define ZEMA_STS_CONTRAST 41u           /* ZemaStsColorRecord, one value */
#define ZEMA_STS_SATURATION 42u         /* ZemaStsColorRecord, one value */
#define ZEMA_STS_COLOR_BALANCE 43u      /* ZemaStsColorRecord, red, green, blue */
#define ZEMA_STS_A4_FIT 45u
#define ZEMA_STS_COLOR_REVISION 46u     /* ZemaStsColorRecord, one value */
/* 47, get: 4 flags, 8 font, 40 size, 44-64 positions and forms, 68 text;
 * 104 or 108 bytes */
#define ZEMA_STS_HEADER_FOOTER 47u
#define ZEMA_STS_EMF_SPOOL 48u
#define ZEMA_STS_IMAGE_PRINT 49u
#define ZEMA_STS_MISC 50u               /* get: ZemaStsMiscRecord */
#define ZEMA_STS_FOLD 51u               /* 4 type, 28 on/off */
#define ZEMA_STS_NOTIFY_JOB_COMPLETE 52u
#define ZEMA_STS_NOTIFY_JOB_ERROR 53u
#define ZEMA_STS_AUTH_MODE 54u          /* get: 4 0 off, 1 on, 2 secure */
#define ZEMA_STS_COPY_PROTECT 55u       /* get: 172 bytes */
#define ZEMA_STS_PRESET 56u             /* ZemaStsFileRecord, version 2: the preset number at 816 */
#define ZEMA_STS_PREVIEW_PRINT 57u
#define ZEMA_STS_MANUAL_TRAY_ORIENTATION 58u  /* 4 on, 8 orientation */
#define ZEMA_STS_AUTH_USER 59u          /* get: 524 bytes, 4 the mode as for 54 */
#define ZEMA_STS_AUTH_NETWORK_KEY 60u   /* get: 44 bytes, 4 the mode as for 54 */
#define ZEMA_STS_LOAD_SHARE 61u         /* 4 load-share code */
#define ZEMA_STS_INDEX_ROTATION 62u     /* 4: 0 off, 1 rotate, 2 rotate and shift */
#define ZEMA_STS_TRAY_INFO 63u          /* get: ZemaStsTrayRecord */
#define ZEMA_STS_BACK_COVER 64u         /* 4 kind (0 off, 1-3), 8 tray, 12 outside printing */
#define ZEMA_STS_REVERSE_COVER 65u      /* 4 kind (0 off, 1-2), 8 tray, 12 outside printing */
#define ZEMA_STS_INSERT_MEDIA_TYPES 66u
#define ZEMA_STS_CHAPTER 67u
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
#pragma pack(pop)

#ifdef __cplusplus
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
