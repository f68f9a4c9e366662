/* The PJL-line interface of libzemaexc.so, for C and C++ callers.
 *
 * Strings are ANSI text in the system code page; sizes are byte counts.
 * Getters take (size, buffer, length): the result 1 means the answer did
 * not fit (or no buffer was given) and *length holds the size it needs,
 * its NUL included; call again with a buffer that large. The length
 * pointer may be null. Lists are NUL-ended texts followed by one more NUL.
 *
 * A handle is used by one thread at a time; ExcFreeExclusive ends it and
 * it must not be passed again. */
#ifndef ZEMAEXC_PJL_H
#define ZEMAEXC_PJL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ExcHandle ExcHandle;

/* The ANSI devmode ExcGetDriverDevmode writes: this public part of 156
 * bytes, then the driver's private part (1,172 bytes in all). */
#pragma pack(push, 1)
typedef struct ZemaDevmodeA {
  uint8_t dmDeviceName[32];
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
  uint8_t dmFormName[32];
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
} ZemaDevmodeA;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ZemaDevmodeA) == 156, "ZemaDevmodeA is 156 bytes");
#else
_Static_assert(sizeof(ZemaDevmodeA) == 156, "ZemaDevmodeA is 156 bytes");
#endif

/* The whole ANSI devmode, private part included. */
#define ZEMA_DEVMODEA_TOTAL 1172u

/* A handle on the printer's settings; null when the printer cannot be
 * opened or its settings not made. */
ExcHandle* ExcGetExclusive(const char* printer);
/* Ends the handle; null does nothing. */
void ExcFreeExclusive(ExcHandle* handle);

/* Applies a base of "@PJL SET" lines to fresh settings. 1: a change text is
 * ready (*changeLength bytes); 0: none; -1: null handle or a syntax error
 * (the lines before it stay applied); -2: no text, an empty text or a
 * base without APLPAGESIZE, APLPAGELAYOUT, PAPER and TRAY (no base then). */
int32_t ExcSetCommandBase(ExcHandle* handle, const char* text, uint32_t* changeLength);
/* The current base (0, or 1 when too small); -1 for a null handle. */
int32_t ExcGetCommandBase(ExcHandle* handle, uint32_t size, char* buffer, uint32_t* length);
/* Applies one line. 1: the lines it forced are ready; 0: nothing to
 * report (or the variable is not in use); -1: null handle or syntax error. */
int32_t ExcUpdateCommand(ExcHandle* handle, const char* line, uint32_t* changeLength);
/* The change text, handed out once; the next call gives length 0. */
int32_t ExcGetCommandChange(ExcHandle* handle, uint32_t size, char* buffer, uint32_t* length);
/* The values a command variable may take (only those that force nothing
 * else with availableOnly). */
int32_t ExcGetCommandValue(ExcHandle* handle, const char* name, int32_t availableOnly,
                           uint32_t size, char* buffer, uint32_t* length);
/* The installed option values of a printer-option variable. */
int32_t ExcGetPrinterOption(ExcHandle* handle, const char* name, uint32_t size, char* buffer,
                            uint32_t* length);
/* The current value of a printer-value variable (one text). */
int32_t ExcGetPrinterValue(ExcHandle* handle, const char* name, uint32_t size, char* buffer,
                           uint32_t* length);
/* The PJL lines of the stored stamps of a kind (0 text, 1 image), one
 * NUL-ended block per stamp. */
int32_t ExcGetWaterMarkList(ExcHandle* handle, int32_t kind, uint32_t size, char* buffer,
                            uint32_t* length);
/* The printer's settings file (a path). -1 when the printer is unknown. */
int32_t ExcGetIniFileName(const char* printer, uint32_t size, char* buffer, uint32_t* length);
/* The driver's default settings as an ANSI devmode (mode 1 only; needs
 * ZEMA_DEVMODEA_TOTAL bytes). */
int32_t ExcGetDriverDevmode(const char* printer, int32_t mode, uint32_t size, ZemaDevmodeA* out,
                            uint32_t* length);

#ifdef __cplusplus
}
#endif

#endif
