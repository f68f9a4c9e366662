// The PJL-line handle's life and its lines: opening and closing, the base,
// the updates and the change they report.
#include <cstdlib>
#include <cstring>

#include "api/exc_handle.h"
#include "api/zemaexc_pjl.h"
#include "variants/export.h"
#include "win/nls.h"
#include "win/winspool.h"

namespace {

// The four items a base must set: APLPAGESIZE, APLPAGELAYOUT, PAPER, TRAY.
constexpr int32_t kRequiredItems[] = {8, 7, 46, 13};
// Printer names are converted into this many UTF-16 units (and a NUL).
constexpr int kNameChars = 260;

bool PrinterNameToWide(const char* printer, WCHAR wide[kNameChars + 1]) {
  if (!printer || !*printer) return false;
  // Looking one byte past the limit tells a 260-byte name, which is accepted, from a longer one
  // without reading further into the caller's string.
  const size_t n = strnlen(printer, kNameChars + 1);
  if (n > kNameChars) return false;
  // The length passed leaves out the NUL, so the result comes back unterminated. At most 260 units
  // are written, and the array's extra element takes the terminator.
  const int w = MultiByteToWideChar(CP_ACP, 0, printer, static_cast<int>(n), wide, kNameChars);
  if (w <= 0) return false;
  wide[w] = 0;
  return true;
}

// Also works on a half-built handle: the struct comes from calloc, so whatever was not reached is
// still null and is skipped. The context goes first because it was created on the printer handle
// closed next.
void FreeHandle(ExcHandle* h) {
  ExcReleaseContext(h);
  if (h->printer) ClosePrinter(h->printer);
  free(h->slotFlags);
  free(h->slotValues);
  free(h->base);
  free(h->change);
  free(h);
}

}  // namespace

// Opens the printer for the handle's life and builds its settings.
ZEMA_EXPORT ExcHandle* ExcGetExclusive(const char* printer) {
  WCHAR wide[kNameChars + 1] = {};
  if (!PrinterNameToWide(printer, wide)) return nullptr;
  auto* h = static_cast<ExcHandle*>(calloc(1, sizeof(ExcHandle)));
  if (!h) return nullptr;
  h->slotCount = kExcSlotCount;
  h->slotFlags = static_cast<BYTE*>(calloc(kExcSlotCount + 1, 1));
  h->slotValues = static_cast<LONG*>(calloc(kExcSlotCount + 1, sizeof(LONG)));
  // The order matters: rebuilding the context needs the open printer. A failure at any step falls
  // into the same cleanup.
  if (!h->slotFlags || !h->slotValues || !OpenPrinterW(wide, &h->printer, nullptr) ||
      ExcRebuildContext(h, true) != 0) {
    FreeHandle(h);
    return nullptr;
  }
  return h;
}

ZEMA_EXPORT void ExcFreeExclusive(ExcHandle* h) {
  if (!h) return;
  // No fresh context is wanted here, since FreeHandle releases the current one next.
  ExcReset(h, false);
  FreeHandle(h);
}

ZEMA_EXPORT int32_t ExcSetCommandBase(ExcHandle* h, const char* text, uint32_t* changeLength) {
  if (!h) return -1;
  if (changeLength) *changeLength = 0;
  // The reset comes before the null check, so a null text still clears the previous base and its
  // settings before -2 is returned.
  if (ExcReset(h, true) != 0) return -1;
  if (!text) return -2;
  PjlSetLine line;
  const char* p = text;
  int n = 0;
  while ((n = PjlParseLine(p, &line)) > 0) {
    const PjlVariable* var = ExcFindVariable(h, line.name, kPjlQueryCommand | kPjlQueryOption);
    // Lines without a matching variable are skipped. Applying with false stores the values without
    // running the rules between lines, so a later line does not meet settings already altered by
    // an earlier one.
    if (var) ExcApplyLine(h, var, line.value, false);
    p += n;
  }
  if (n < 0) return -1;
  // Text in which nothing was parsed is incomplete even before the required slots are checked.
  bool complete = p != text;
  for (int32_t item : kRequiredItems) complete = complete && ExcSlotSet(h, item);
  if (!complete) {
    ExcReset(h, true);
    return -2;
  }
  const size_t length = static_cast<size_t>(p - text);
  h->base = static_cast<char*>(malloc(length + 1));
  if (!h->base) return -1;
  memcpy(h->base, text, length);
  h->base[length] = 0;
  // The stored length counts the NUL: 100 characters of lines give 101.
  h->baseLength = static_cast<DWORD>(length + 1);
  const int r = ExcRebuildCommands(h, nullptr, 0);
  if (changeLength) *changeLength = h->changeLength;
  return r;
}

ZEMA_EXPORT int32_t ExcGetCommandBase(ExcHandle* h, uint32_t size, char* buf, uint32_t* len) {
  if (!h) return -1;
  return ExcCopyOut(h->base, h->base ? h->baseLength : 0, size, buf, len);
}

ZEMA_EXPORT int32_t ExcUpdateCommand(ExcHandle* h, const char* text, uint32_t* changeLength) {
  if (!h) return -1;
  if (!text) return 0;
  if (changeLength) *changeLength = 0;
  // The waiting change is dropped before the line is parsed, so it is gone even when this call
  // fails or ignores the line.
  ExcDropChange(h);
  PjlSetLine line;
  if (PjlParseLine(text, &line) <= 0) return -1;
  const PjlVariable* var = ExcFindVariable(h, line.name, kPjlQueryCommand);
  if (!var || !ExcIsVariableActive(h, var)) return 0;
  const int kind = ExcApplyLine(h, var, line.value, true);
  const int r = ExcRebuildCommands(h, &line, kind);
  if (changeLength) *changeLength = h->changeLength;
  return r;
}

ZEMA_EXPORT int32_t ExcGetCommandChange(ExcHandle* h, uint32_t size, char* buf, uint32_t* len) {
  if (!h) return -1;
  const int32_t r = ExcCopyOut(h->change, h->change ? h->changeLength : 0, size, buf, len);
  // A change is handed out once. When the buffer was too small it stays, so that the caller can
  // come back with a larger one.
  if (r == 0) ExcDropChange(h);
  return r;
}
