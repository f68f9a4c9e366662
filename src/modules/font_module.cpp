// The font-substitution module (font_module.h): the rows of the TrueType
// list, the table saved from them, and the printer font list's enable rule.
#include "modules/font_module.h"

#include "settings/font_tables.h"
#include "settings/handle_table.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/page_records.h"
#include "settings/snapshots.h"
#include "settings/sys_memory.h"

namespace {

constexpr WCHAR kVerticalMark = u'@';

int Length(const WCHAR* s) {
  int n = 0;
  while (s != nullptr && s[n] != 0) ++n;
  return n;
}

bool Same(const WCHAR* a, const WCHAR* b) {
  int i = 0;
  for (; a[i] != 0 && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

// Copies at most `limit` characters of `in` into a 32-character field.
void CopyName(WCHAR* field, const WCHAR* in, int limit) {
  int n = 0;
  for (; n < limit && n < 31 && in[n] != 0; ++n) field[n] = in[n];
  field[n] = 0;
}

}  // namespace

void FontPageFormatRow(const WCHAR* face, const WCHAR* printerFont, WCHAR* out, int chars) {
  if (out == nullptr || chars < 1) return;
  WCHAR row[kFontRowChars];
  int n = 0;
  for (; n < kFontRowFacePad && face != nullptr && face[n] != 0; ++n) row[n] = face[n];
  for (; n < kFontRowFacePad; ++n) row[n] = u' ';
  row[n++] = u' ';
  row[n++] = u'>';
  row[n++] = u' ';
  for (int i = 0; printerFont != nullptr && printerFont[i] != 0 && n < kFontRowChars - 1; ++i) row[n++] = printerFont[i];
  row[n] = 0;
  int k = 0;
  for (; k < chars - 1 && row[k] != 0; ++k) out[k] = row[k];
  out[k] = 0;
}

void FontPageRowFace(const WCHAR* row, WCHAR* out, int chars) {
  if (out == nullptr || chars < 1) return;
  int n = 0;
  for (; row != nullptr && n < kFontRowFaceChars && n < chars - 1 && row[n] != 0; ++n) out[n] = row[n];
  while (n > 0 && out[n - 1] == u' ') --n;
  out[n] = 0;
}

const WCHAR* FontPageRowPrinterFont(const WCHAR* row) {
  return Length(row) > kFontRowDeviceAt ? row + kFontRowDeviceAt : u"";
}

int FontPageListsFace(const WCHAR* face, DWORD fontType) {
  if ((fontType & kFontTypeTrueType) == 0 || face == nullptr || face[0] == 0) return 0;
  return face[0] != kVerticalMark ? 1 : 0;
}

int FontPageListsPrinterFont(const WCHAR* name) { return name != nullptr && name[0] != kVerticalMark ? 1 : 0; }

void FontPageRowFor(DriverContext* ctx, const WCHAR* face, WCHAR* out, int chars) {
  WCHAR device[32] = {};
  CtxFindFontSubst(ctx, face, device, 32);
  FontPageFormatRow(face, device, out, chars);
}

int FontPageListPrinterFonts(DriverContext* ctx, WCHAR (*names)[32], int max) {
  const int count = CtxGetDeviceFontCount(ctx);
  int n = 0;
  for (int i = 0; i < count && n < max; ++i) {
    WCHAR name[32] = {};
    CtxGetDeviceFontName(ctx, i, name, 32);
    if (name[0] == 0 || !FontPageListsPrinterFont(name)) continue;
    CopyName(names[n++], name, 32);
  }
  return n;
}

namespace {

// 1 when one of the rows is the face's (a 32-character field, read no
// further than its end).
bool FaceHasRow(const WCHAR (&field)[32], const WCHAR* const* rows, int count) {
  WCHAR face[33] = {};
  for (int n = 0; n < 32 && field[n] != 0; ++n) face[n] = field[n];
  for (int i = 0; i < count; ++i) {
    WCHAR rowFace[kFontRowFaceChars + 1] = {};
    FontPageRowFace(rows[i], rowFace, kFontRowFaceChars + 1);
    if (Same(rowFace, face)) return true;
  }
  return false;
}

}  // namespace

LONG FontPageSaveRows(DriverContext* ctx, const WCHAR* const* rows, int count) {
  WCHAR first[32] = {};
  CtxGetDeviceFontName(ctx, 0, first, 32);
  // The entries of faces this machine does not have (no row shows them)
  // stay in the table: a sheet opened here must not drop the printer fonts
  // chosen for another machine's faces.
  const DWORD handle = static_cast<DWORD>(ItemGetById(ctx, ItemId::zdmFontTable));
  const auto* old = static_cast<const FontSubstEntry*>(HandleTableGet(handle));
  const LONG oldCount =
      old != nullptr ? FontTableEntries(handle, static_cast<LONG>(ItemGetById(ctx, ItemId::zdmFontTableNum)),
                                        sizeof(FontSubstEntry))
                     : 0;
  LONG kept = 0;
  for (int i = 0; i < count; ++i) {
    if (!Same(FontPageRowPrinterFont(rows[i]), first)) ++kept;
  }
  auto keepOld = [&](const FontSubstEntry& e) {
    WCHAR device[33] = {};
    for (int n = 0; n < 32 && e.device[n] != 0; ++n) device[n] = e.device[n];
    return e.face[0] != 0 && !Same(device, first) && !FaceHasRow(e.face, rows, count);
  };
  for (LONG i = 0; i < oldCount; ++i) {
    if (keepOld(old[i])) ++kept;
  }
  // A table whose every face went back to the first printer font is an
  // empty table, not a missing one (which would bring the defaults back):
  // the block always has room for one entry.
  auto* table = static_cast<FontSubstEntry*>(SysAllocZeroed(sizeof(FontSubstEntry) * (kept > 0 ? kept : 1)));
  if (table == nullptr) {
    CtxSetFontSubstTable(ctx, 0, nullptr);
    return 0;
  }
  LONG n = 0;
  for (int i = 0; i < count && n < kept; ++i) {
    const WCHAR* device = FontPageRowPrinterFont(rows[i]);
    if (Same(device, first)) continue;
    FontPageRowFace(rows[i], table[n].face, 32);
    CopyName(table[n].device, device, 32);
    ++n;
  }
  for (LONG i = 0; i < oldCount && n < kept; ++i) {
    if (keepOld(old[i])) table[n++] = old[i];
  }
  CtxSetFontSubstTable(ctx, n, table);
  return n;
}

LONG FontPageEvent(DriverContext* ctx, LONG event, void* args, void*) {
  if (event != kModEvControlEnable || args == nullptr) return 0;
  auto* a = static_cast<ModEvControlEnableArgs*>(args);
  if (a->control == nullptr || a->control->controlId != kFontPrinterList) return 0;
  const WORD page = a->page != nullptr ? a->page->pageId : 0;
  if (ItemGetById(ctx, ItemId::zdmCallSrc) == 0 || page == kFontStorePage) {
    a->state = 1;
    a->handled = 1;
  }
  return 1;
}
