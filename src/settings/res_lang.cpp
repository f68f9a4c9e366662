// Language codes and indexes of the resource layer (res_lang.h): the
// context's display language, the languages named by the driver's help
// file and by the printer's "HelpFileName", and the user's locale, all
// through the build's language table.
#include "settings/res_lang.h"

#include <cstring>

#include "settings/item_store.h"
#include "settings/item_ids.h"
#include "settings/lookup_tables.h"
#include "settings/res_text.h"
#include "settings/sys_printer.h"
#include "win/nls.h"
#include "win/winspool.h"

namespace {

constexpr WORD kIndexUs = 1;
const WCHAR kCodeUs[] = u"us";
// "HelpFileName" is read into at most 1,025 characters.
constexpr int kHelpNameChars = 1025;

const LanguageRow* RowOfIndex(WORD index) {
  for (const LanguageRow* r = TabGetLanguages(); r && r->code; ++r) {
    if (r->index == index) return r;
  }
  return nullptr;
}

const LanguageRow* RowOfPath(const WCHAR* path) {
  WCHAR letters[3];
  if (!ResHelpFileLetters(path, letters)) return nullptr;
  return TabFindLanguageByCode(letters);
}

// The help file of the context's driver: the caller's record when the
// context has one, else the spooler's.
const LanguageRow* RowOfDriverHelp(DriverContext* ctx) {
  if (ctx == nullptr) return nullptr;
  WorkArea* wa = ctx->work;
  if (wa && wa->driverInfo) return RowOfPath(wa->driverInfo->pHelpFile);
  BYTE* raw = SysGetPrinterDriver(ctx->printer, 3);
  if (raw == nullptr) return nullptr;
  const LanguageRow* r = RowOfPath(reinterpret_cast<DRIVER_INFO_3W*>(raw)->pHelpFile);
  SysFree(raw);
  return r;
}

const LanguageRow* RowOfHelpData(HANDLE printer) {
  WCHAR name[kHelpNameChars + 1] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"HelpFileName"), &type,
                      reinterpret_cast<BYTE*>(name), kHelpNameChars * sizeof(WCHAR),
                      &needed) != ERROR_SUCCESS) {
    return nullptr;
  }
  return RowOfPath(name);
}

}  // namespace

bool ResHelpFileLetters(const WCHAR* path, WCHAR letters[3]) {
  if (path == nullptr) return false;
  size_t len = ResWideLength(path);
  size_t start = len;
  while (start > 0 && path[start - 1] != u'\\' && path[start - 1] != u'/') --start;
  size_t dot = len;
  while (dot > start && path[dot - 1] != u'.') --dot;
  if (dot == start) return false;  // no extension
  size_t end = dot - 1;            // index of the '.'
  if (end < start + 2) return false;
  letters[0] = path[end - 2];
  letters[1] = path[end - 1];
  letters[2] = 0;
  return true;
}

const WCHAR* ResDisplayLangCode(DriverContext* ctx) {
  const LanguageRow* r = RowOfIndex(static_cast<WORD>(ItemGetById(ctx, ItemId::zdmLanguageID)));
  return r ? r->code : kCodeUs;
}

const WCHAR* ResLangCodeOfDriverHelp(DriverContext* ctx) {
  const LanguageRow* r = RowOfDriverHelp(ctx);
  return r ? r->code : kCodeUs;
}

const WCHAR* ResLangCodeOfHelpData(DriverContext* ctx) {
  return ctx ? ResLangCodeOfPrinter(ctx->printer) : kCodeUs;
}

const WCHAR* ResLangCodeOfPrinter(HANDLE printer) {
  const LanguageRow* r = RowOfHelpData(printer);
  return r ? r->code : kCodeUs;
}

WORD ResLangIndexOfDriverHelp(DriverContext* ctx) {
  const LanguageRow* r = RowOfDriverHelp(ctx);
  return r ? r->index : kIndexUs;
}

WORD ResLangIndexOfHelpData(DriverContext* ctx) {
  const LanguageRow* r = ctx ? RowOfHelpData(ctx->printer) : nullptr;
  return r ? r->index : kIndexUs;
}

WORD ResUserLangIndex() {
  LCID lcid = GetUserDefaultLCID();
  WORD primary = PRIMARYLANGID(lcid);
  WORD sub = SUBLANGID(lcid);
  for (const LanguageRow* r = TabGetLanguages(); r && r->code; ++r) {
    if (r->primary != primary) continue;
    if (r->sub == 0 || r->sub == sub) return r->index;
  }
  return 0xFFFF;
}

int ResIsLangIndex(WORD index) { return RowOfIndex(index) ? 1 : 0; }
