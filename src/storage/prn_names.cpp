// Printer names, driver name and language section of a context.
#include "storage/prn_names.h"

#include <cstring>

#include "settings/build_constants.h"
#include "settings/res_lang.h"
#include "settings/res_text.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// Reads a "DsSpooler" string value (at most 260 bytes) into out (kNameChars).
bool DsValue(HANDLE printer, const WCHAR* name, WCHAR* out) {
  // The clear supplies the terminator: the call may fill 260 bytes, that is 130 characters, and
  // stored string data need not end in a zero of its own. An empty value counts as a failure too,
  // because the callers build names from it.
  memset(out, 0, kNameChars * sizeof(WCHAR));
  DWORD type = 0, needed = 0;
  // One character short of the buffer so the value always ends terminated.
  return GetPrinterDataExW(printer, u"DsSpooler", name, &type, reinterpret_cast<LPBYTE>(out), 260,
                           &needed) == ERROR_SUCCESS &&
         out[0] != 0;
}

bool SlotEmpty(const WCHAR* slot) { return slot[0] == 0; }

// The caller owns the block and gives it back with SysFree, so names are copied out of it first.
// The result can be null.
PRINTER_INFO_2W* FetchInfo(HANDLE printer) {
  return reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
}

// Copies src into dst of size characters only when it is shorter than size.
bool CopyIfShorter(WCHAR* dst, DWORD size, const WCHAR* src) {
  // size counts the terminator: with size 4, "abc" is copied and "abcd" is refused, which leaves
  // dst as it was.
  if (!src || WStrLen(src) >= size) return false;
  WStrCopy(dst, size, src);
  return true;
}

}  // namespace

void PrnNormalizeConnectionName(HANDLE printer, WCHAR* name, DWORD size) {
  if (!name || !SysIsVistaOrLater() || name[0] != u'\\' || name[1] != u'\\') return;
  WCHAR server[kNameChars], printerName[kNameChars];
  if (!DsValue(printer, u"shortServerName", server) || !DsValue(printer, u"printerName", printerName))
    return;
  // The 3 counts the two leading backslashes and the one between the parts. "srv" and "Laser" give
  // 3 + 5 + 3 = 11 characters, so size must be at least 12. On a refusal name keeps its old text.
  size_t total = WStrLen(server) + WStrLen(printerName) + 3;
  if (total >= size) return;
  WCHAR result[kNameChars * 2 + 4] = u"\\\\";
  ResWideAppend(result, kNameChars * 2 + 4, server);
  ResWideAppend(result, kNameChars * 2 + 4, u"\\");
  ResWideAppend(result, kNameChars * 2 + 4, printerName);
  WStrCopy(name, size, result);
}

WCHAR* PrnGetNameWithInfo(DriverContext* ctx, const PRINTER_INFO_2W* info) {
  if (!ctx || !ctx->work) return nullptr;
  WCHAR* slot = ctx->work->printerName;
  // A slot that is already filled wins over info, so later calls return the first name found.
  // Without a usable info the empty slot itself is returned, not null.
  if (SlotEmpty(slot) && info && info->pPrinterName) {
    ResWideCopy(slot, kNameChars, info->pPrinterName);
    PrnNormalizeConnectionName(ctx->printer, slot, kNameChars);
    SysCachePrinterInfo(info, ctx);
  }
  return slot;
}

WCHAR* PrnGetName(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  if (!SlotEmpty(ctx->work->printerName)) return ctx->work->printerName;
  // A failed fetch leaves the slot empty, and the next call asks the spooler again.
  PRINTER_INFO_2W* info = FetchInfo(ctx->printer);
  PrnGetNameWithInfo(ctx, info);
  SysFree(info);
  return ctx->work->printerName;
}

WCHAR* PrnGetNameFromCachedInfo(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  return PrnGetNameWithInfo(ctx, ctx->work->printerInfo);
}

WCHAR* PrnCopyNameFromInfo(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info) {
  if (!buffer || size == 0) return buffer;
  // A missing info or a name that is too long leaves buffer untouched, and it is normalised all
  // the same, so it must hold a terminated string on entry.
  if (info) CopyIfShorter(buffer, size, info->pPrinterName);
  PrnNormalizeConnectionName(printer, buffer, size);
  return buffer;
}

WCHAR* PrnGetNameFor(HANDLE printer, WCHAR* buffer, DWORD size) {
  PRINTER_INFO_2W* info = FetchInfo(printer);
  PrnCopyNameFromInfo(printer, buffer, size, info);
  SysFree(info);
  return buffer;
}

WCHAR* PrnGetRawName(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  WCHAR* slot = ctx->work->rawPrinterName;
  if (SlotEmpty(slot)) {
    PRINTER_INFO_2W* info = FetchInfo(ctx->printer);
    if (info && info->pPrinterName) {
      ResWideCopy(slot, kNameChars, info->pPrinterName);
      SysCachePrinterInfo(info, ctx);
    }
    SysFree(info);
  }
  return slot;
}

WCHAR* PrnResolveCsrName(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info) {
  PRINTER_INFO_2W* fetched = nullptr;
  if (!info) info = fetched = FetchInfo(printer);
  WCHAR* result = nullptr;
  // A non-null result says that a printer name was found, not that buffer was filled: a name
  // without the "\\CSR|" prefix returns buffer unchanged. Callers therefore clear it first and
  // look for text in it.
  if (info && info->pPrinterName) {
    result = buffer;
    const WCHAR* name = info->pPrinterName;
    if (buffer && SysIsAfterXp() && info->pServerName && info->pServerName[0] &&
        WStrNICmp(name, u"\\\\CSR|", 6) == 0) {
      // The prefix is 6 characters long, and the server name runs to the next backslash.
      // "\\CSR|srv\x" with the directory name "Laser" becomes "\\srv\Laser"; the part after the
      // server is replaced.
      const WCHAR* server = name + 6;
      size_t serverLen = 0;
      while (server[serverLen] && server[serverLen] != u'\\') ++serverLen;
      WCHAR printerName[kNameChars];
      if (serverLen > 0 && DsValue(printer, u"printerName", printerName) &&
          serverLen + WStrLen(printerName) + 3 < size) {
        size_t p = 0;
        buffer[p++] = u'\\';
        buffer[p++] = u'\\';
        memcpy(buffer + p, server, serverLen * sizeof(WCHAR));
        p += serverLen;
        buffer[p++] = u'\\';
        size_t n = WStrLen(printerName);
        memcpy(buffer + p, printerName, n * sizeof(WCHAR));
        buffer[p + n] = 0;
      }
    }
  }
  // Frees the block fetched here; an info passed in by the caller stays the caller's.
  SysFree(fetched);
  return result;
}

WCHAR* PrnGetServerSideName(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  WCHAR* slot = ctx->work->serverPrinterName;
  if (SlotEmpty(slot)) {
    // Null means there was no printer info, so the empty slot is returned. A slot still empty
    // after a non-null result means no server-side name could be built; the raw name then stands
    // in but is not stored here, so the next call resolves again.
    if (!PrnResolveCsrName(ctx->printer, slot, kNameChars, ctx->work->printerInfo)) return slot;
    if (SlotEmpty(slot)) return PrnGetRawName(ctx);
  }
  return slot;
}

WCHAR* PrnGetServerSideNameFromInfo(HANDLE printer, WCHAR* buffer, DWORD size,
                                    const PRINTER_INFO_2W* info) {
  if (!buffer || size == 0 || !info) return buffer;
  buffer[0] = 0;
  PrnResolveCsrName(printer, buffer, size, info);
  if (buffer[0] == 0 && info->pPrinterName) CopyIfShorter(buffer, size, info->pPrinterName);
  return buffer;
}

WCHAR* PrnGetDriverName(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  WCHAR* slot = ctx->work->driverName;
  if (SlotEmpty(slot)) {
    const PRINTER_INFO_2W* info = ctx->work->printerInfo;
    PRINTER_INFO_2W* fetched = nullptr;
    if (!info) info = fetched = FetchInfo(ctx->printer);
    // A name that does not fit the slot is refused rather than cut, so it
    // can never pass for another driver's name.
    if (info && info->pDriverName && WStrLen(info->pDriverName) < kDriverNameChars) {
      WStrCopy(slot, kDriverNameChars, info->pDriverName);
      SysCachePrinterInfo(info, ctx);
    }
    SysFree(fetched);
  }
  // The fallback is kept in the slot like a real name, so later calls do not ask the spooler
  // again.
  if (SlotEmpty(slot) && ctx->model && ctx->model->fallbackDriverName)
    ResWideCopy(slot, kDriverNameChars, ctx->model->fallbackDriverName);
  return slot;
}

WCHAR* PrnGetDriverNameFor(HANDLE printer, WCHAR* buffer) {
  if (!buffer) return nullptr;
  // The caller's buffer holds kPathChars characters: a longer driver name is
  // refused rather than written past its end.
  PRINTER_INFO_2W* info = FetchInfo(printer);
  buffer[0] = 0;
  if (info && info->pDriverName && WStrLen(info->pDriverName) < kPathChars)
    WStrCopy(buffer, kPathChars, info->pDriverName);
  else
    ResWideCopy(buffer, kPathChars, TabGetModelRecord()->fallbackDriverName);
  SysFree(info);
  return buffer;
}

WCHAR* IniGetLanguageSection(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  // Unlike the name slots, this one is refilled on each call and so follows a change of display
  // language. It also replaces what IniInitLanguageSection stored.
  ResWideCopy(ctx->work->languageCode, kLanguageCodeChars, ResDisplayLangCode(ctx));
  return ctx->work->languageCode;
}

WCHAR* IniGetSectionForLanguage(DriverContext* ctx) { return IniGetLanguageSection(ctx); }

void IniInitLanguageSection(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  const WCHAR* code =
      ctx->work->contextType == 1 ? ResLangCodeOfDriverHelp(ctx) : ResLangCodeOfHelpData(ctx);
  ResWideCopy(ctx->work->languageCode, kLanguageCodeChars, code ? code : u"");
}

const WCHAR* IniGetLanguageCode(DriverContext* ctx) { return ResDisplayLangCode(ctx); }
