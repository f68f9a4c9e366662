// Device reply mapping: the answers of the device-query library (numbered
// data items and channel 15 values) turned into device-region setting items
// through the static code maps. Every answer is untrusted: each index is
// bounded by the size of the block it is read from, texts are bounded by
// their block and terminated within their item.
#pragma once

#include "connect/bidi_api.h"
#include "settings/context.h"

// What a step needs of the layers above the settings core, passed in by the
// caller (the device query fills it from the engine's step table).
struct BidiReplyServices {
  // 1 when a batch-install settings file governs the printer.
  int (*hasBatchInstallFile)(DriverContext* ctx);
  // Resets the custom media items (count to its maximum, rows emptied).
  void (*resetCustomMedia)(DriverContext* ctx);
};

// The source of the answers: the library's table and its handles.
struct BidiReplySource {
  const BidiApiTable* api;
  HANDLE printer;  // for the channel
  HANDLE request;  // for the data ids
  const BidiReplyServices* services;
};

// Steps of the full query, in their order; each answers 1, or 0 when a
// block cannot be allocated (the reported size is beyond any real answer).
int BidiReadTrays(const BidiReplySource& src, DriverContext* ctx);
int BidiReadOptions(const BidiReplySource& src, DriverContext* ctx);
int BidiReadMemory(const BidiReplySource& src, DriverContext* ctx);
int BidiReadSystemVersion(const BidiReplySource& src, DriverContext* ctx);
int BidiReadCustomMedia(const BidiReplySource& src, DriverContext* ctx);
// After a successful full query: memory type, emulation version and the
// further device text from channel 15. Always 1.
int BidiReadChannel(const BidiReplySource& src, DriverContext* ctx);
// The version query's second step: the emulation version from channel 15.
int BidiReadEmulationVersion(const BidiReplySource& src, DriverContext* ctx);

// Lookups of the code maps; 0 (or -1 for a tray index) when the code is
// not mapped.
int BidiTrayIndexOfCode(DWORD code);
WORD BidiTrayFieldItemOfCode(DWORD code);
WORD BidiTrayOrientItemOfCode(DWORD code);
WORD BidiTrayPaperItemOfCode(DWORD code);
WORD BidiTrayMediaItemOfCode(DWORD code);
WORD BidiTrayLockItemOfCode(DWORD code);
LONG BidiTraySourceOfCode(DWORD code);
LONG BidiPaperOfCode(DWORD code, int* rotated);
LONG BidiMediaOfCode(DWORD code);
WORD BidiOptionItemOfCode(DWORD code);
// The candidate code earliest in the tray priority list; 0 when none is in it.
DWORD BidiPickTrayByPriority(const DWORD* candidates, size_t count);

// Largest block the mapping accepts from the library (1 MiB); a larger
// reported size fails the step as an allocation would.
inline constexpr DWORD kBidiMaxBlock = 1u << 20;
