// The function table the device-query library ("norvabidi.dll") fills when
// its initialisation export is called: 8 bytes the driver does not read,
// then 13 function slots, of which the driver calls 0-4, 6 and 7. Request
// and channel handles are never closed by the driver.
#pragma once

#include "win/types.h"

// Slot 0: opens the device; *ready non-zero when it can answer.
typedef BOOL (*BidiOpOpenPrinterFn)(const WCHAR* name, HANDLE* printer, DWORD* ready);
// Slot 1.
typedef BOOL (*BidiOpClosePrinterFn)(HANDLE printer);
// Slot 2: a request with the given flags; failure with last error 102
// counts as success.
typedef BOOL (*BidiOpOpenRequestFn)(HANDLE printer, HANDLE* request, DWORD flags, DWORD* out);
// Slot 3: opens a channel (15) with mode 1.
typedef BOOL (*BidiOpOpenChannelFn)(HANDLE printer, HANDLE* channel, DWORD channelId, DWORD mode);
// Slot 4: the model name into chars characters.
typedef BOOL (*BidiOpGetModelNameFn)(HANDLE printer, DWORD reserved, WCHAR* buffer, DWORD chars);
// Slot 6: entries of a data id; a null buffer and size 0 ask for the size
// (*needed). (DWORD)-1 on failure.
typedef DWORD (*BidiOpGetDataFn)(HANDLE request, DWORD dataId, BYTE* buffer, DWORD size, DWORD* needed);
// Slot 7: a channel value; a size query may fail with last error 5 and
// still deliver *needed.
typedef BOOL (*BidiOpGetChannelDataFn)(HANDLE channel, DWORD channelId, DWORD subId, BYTE* buffer, DWORD size,
                                       DWORD* needed);
typedef void (*BidiOpUnusedFn)();

struct BidiApiTable {
  BYTE reserved[8];
  BidiOpOpenPrinterFn openPrinter;        // 0
  BidiOpClosePrinterFn closePrinter;      // 1
  BidiOpOpenRequestFn openRequest;        // 2
  BidiOpOpenChannelFn openChannel;        // 3
  BidiOpGetModelNameFn getModelName;      // 4
  BidiOpUnusedFn slot5;                   // 5
  BidiOpGetDataFn getData;                // 6
  BidiOpGetChannelDataFn getChannelData;  // 7
  BidiOpUnusedFn slots8to12[5];           // 8-12
};
static_assert(sizeof(BidiApiTable) == 8 + 13 * sizeof(void*), "BidiApiTable layout");

// The library's initialisation exports: fill the table, non-zero on success.
typedef BOOL (*BidiInitializeFn)(BidiApiTable* table);
inline constexpr char kBidiInitV2Name[] = "NorvaInitializeBidiApiV2W";
inline constexpr char kBidiInitV1Name[] = "NorvaInitializeBidiApiW";
inline constexpr WCHAR kBidiDllName[] = u"norvabidi.dll";

// Last errors the query gives a meaning to.
inline constexpr DWORD kBidiErrorGoesOn = 102;   // a request or channel that counts as opened
inline constexpr DWORD kBidiErrorSizeGiven = 5;  // a channel size query that still gave its size

// Data ids of slot 6.
enum BidiDataId : DWORD {
  kBidiDataTrays = 1,
  kBidiDataOptions = 2,
  kBidiDataSystemVersion = 8,
  kBidiDataMemory = 11,
  kBidiDataTrayPaper = 20,
  kBidiDataTrayMedia = 21,
  kBidiDataTrayAttributes = 23,
  kBidiDataCustomMedia = 80,
  kBidiDataCustomMediaCodes = 81,
  kBidiDataCustomMediaNames = 82,
  kBidiDataCustomMediaCharSets = 83,
};
// Channel 15 and its sub ids.
inline constexpr DWORD kBidiChannel = 15;
inline constexpr DWORD kBidiSubMemoryType = 258;
inline constexpr DWORD kBidiSubEmulationVersion = 2;
inline constexpr DWORD kBidiSubOther = 259;
