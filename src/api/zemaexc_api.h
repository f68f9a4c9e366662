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
/* The size of the status record or -1 (last error 2 for an id that is not
 * supported, 100 for one without a record or handler). */
int32_t ZEMADrvGetStatus(ZemaApiHandle handle, uint32_t statusId, void* record, uint32_t structVersion);
/* 0 when the change was made, else -1 with the last error. */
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
