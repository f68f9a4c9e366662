// The presets module's list logic: the preset list of the per-printer INI,
// read afresh on every use, changed under the driver mutex so that sheets
// and processes sharing the printer see whole operations.
#include "modules/preset_module.h"

#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/sys_mutex.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "win/wcrt.h"

namespace {

// The printer's name is the INI section that holds its preset list. A null name becomes an empty
// text, so the callers below can pass the result on without testing it.
const WCHAR* Section(DriverContext* ctx) {
  const WCHAR* name = PrnGetName(ctx);
  return name != nullptr ? name : u"";
}

// The default is an empty text, so a key that is missing and a key emptied by ClearRow read the
// same.
void ReadKey(DriverContext* ctx, const WCHAR* key, WCHAR* out, DWORD chars) {
  out[0] = 0;
  IniGetString(Section(ctx), key, u"", out, chars, PathGetPrinterIni(ctx));
}

bool WriteKey(DriverContext* ctx, const WCHAR* key, const WCHAR* text) {
  return IniWriteString(Section(ctx), key, text, PathGetPrinterIni(ctx)) != FALSE;
}

// The "Name" value of preset n in the per-printer INI.
void ReadName(DriverContext* ctx, int n, WCHAR* out, DWORD chars) {
  WCHAR key[kListKeyChars] = {};
  PresetFormatKey(key, n, 1);
  ReadKey(ctx, key, out, chars);
}

// Exact comparison, case included. The loop stops at the first difference or at the end of a, and
// the characters there decide: "ab" against "abc" stops at index 2, where 0 differs from 'c'.
bool SameText(const WCHAR* a, const WCHAR* b) {
  int i = 0;
  while (a[i] != 0 && a[i] == b[i]) ++i;
  return a[i] == b[i];
}

// The stored count forced into 0 to kPresetListLimit, whatever the INI says.
// PresetPageFindDuplicate sizes its array by that limit and relies on the clamp.
int ListedCount(DriverContext* ctx) {
  const int count = PresetGetCount(ctx);
  return count < 0 ? 0 : count > kPresetListLimit ? kPresetListLimit : count;
}

bool HasIni(DriverContext* ctx) {
  const WCHAR* ini = ctx != nullptr ? PathGetPrinterIni(ctx) : nullptr;
  return ini != nullptr && ini[0] != 0;
}

// Swaps the values of two keys (both read first, then written crosswise).
bool SwapValues(DriverContext* ctx, const WCHAR* a, const WCHAR* b) {
  WCHAR first[kScratchChars], second[kScratchChars];
  ReadKey(ctx, a, first, kScratchChars);
  ReadKey(ctx, b, second, kScratchChars);
  return WriteKey(ctx, a, second) && WriteKey(ctx, b, first);
}

// The parts of a row are 0 the file, 1 the name and 2 the comment. All three must move together,
// or a name would end up beside another preset's file.
bool SwapRows(DriverContext* ctx, int a, int b) {
  for (int part = 0; part < 3; ++part) {
    WCHAR ka[kListKeyChars], kb[kListKeyChars];
    PresetFormatKey(ka, a, part);
    PresetFormatKey(kb, b, part);
    if (!SwapValues(ctx, ka, kb)) return false;
  }
  return true;
}

// Empties the three keys of a row and lowers "Count" by one, whichever row is given. No gap is
// closed here, so the row must already be the last listed one; the driver mutex is taken by the
// callers.
bool ClearRow(DriverContext* ctx, int row) {
  const int count = PresetGetCount(ctx);
  for (int part = 0; part < 3; ++part) {
    WCHAR key[kListKeyChars];
    PresetFormatKey(key, row, part);
    if (!WriteKey(ctx, key, u"")) return false;
  }
  WCHAR text[16];
  // A count of 0 or less is written as 0, so the stored count does not go negative.
  WFormat(text, 16, u"%d", count > 0 ? count - 1 : 0);
  return WriteKey(ctx, u"Count", text);
}

// Copies at most chars - 1 characters; the copy is cut, never overrun.
void CopyBounded(WCHAR* out, int chars, const WCHAR* in, int length) {
  int n = 0;
  // Three things end the copy: the given length, the room in out, and the end of in. The length
  // lets a caller take a part of a longer text, such as the folder before a space. The room must
  // be at least 1, because the terminator is written even when nothing is copied.
  for (; n < length && n < chars - 1 && in[n] != 0; ++n) out[n] = in[n];
  out[n] = 0;
}

}  // namespace

WORD PresetPageNameEditOf(WORD page) {
  constexpr struct {
    WORD page;
    WORD edit;
  } kTabNameEdits[] = {{1002, 2388}, {1003, 2389}, {1004, 2390}, {1005, 2391},
                       {1042, 2733}, {4016, 2924}, {4030, 3113}};
  for (const auto& e : kTabNameEdits)
    if (e.page == page) return e.edit;
  return 0;
}

// The shown value less kPresetShownFirst is the row. Row 0 is refused along with "no preset", so
// the first preset cannot be renamed on the pages.
int PresetPageNameEditEnabled(DriverContext* ctx) {
  const LONG shown = ItemGetShownById(ctx, ItemId::zdmPresetNo);
  const int row = shown >= kPresetShownFirst ? static_cast<int>(shown - kPresetShownFirst) : -1;
  return row > 0 && row < ListedCount(ctx) && PresetIsWritable(ctx, row) ? 1 : 0;
}

LONG PresetPageEvent(DriverContext* ctx, LONG event, void* args, void*) {
  if (event != kModEvControlEnable || args == nullptr) return 0;
  auto* a = static_cast<ModEvControlEnableArgs*>(args);
  if (a->page == nullptr || a->control == nullptr) return 0;
  // A page without a name edit gives 0, so the second test keeps a control whose id is 0 from
  // matching it.
  if (a->control->controlId == PresetPageNameEditOf(a->page->pageId) && a->control->controlId != 0) {
    a->state = PresetPageNameEditEnabled(ctx) ? 0 : 1;
    a->handled = 1;
    return 1;
  }
  if (a->page->pageId != kPresetMaintenancePage) return 0;
  const LONG shown = ItemGetShownById(ctx, ItemId::zdmPresetNo);
  const int selected = shown >= kPresetShownFirst ? static_cast<int>(shown - kPresetShownFirst) : -1;
  const int enabled = PresetPageControlEnabled(a->control->controlId, selected, ListedCount(ctx));
  // A negative result means the control is not one of the list's buttons; the event stays
  // unanswered and its state untouched.
  if (enabled < 0) return 0;
  a->state = enabled ? 0 : 1;
  a->handled = 1;
  return 1;
}

// Row 0 keeps its place: it can be neither moved nor deleted, and no row can move above it. With a
// count of 4, row 1 can move next (1 < 3) but not back, and row 3 can move back but not next. -1
// stands for a control not judged here.
int PresetPageControlEnabled(WORD control, int selected, int count) {
  const int r = selected, c = count;
  switch (control) {
    case kPresetMoveBackButton: return 1 < r && r < c ? 1 : 0;
    case kPresetMoveNextButton: return 0 < r && r < c - 1 ? 1 : 0;
    case kPresetDeleteButton: return 0 < r && r < c ? 1 : 0;
    case kPresetAddFileButton: return c < kPresetListLimit ? 1 : 0;
    case kPresetSaveButton: return r >= 0 ? 1 : 0;
    default: return -1;
  }
}

int PresetAppendEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                      const WCHAR* comment) {
  return PresetAppendToList(ctx, path, name, comment);
}

int PresetClearList(DriverContext* ctx) { return PresetClearCount(ctx); }

// The preferred row wins over an earlier one of the same name; otherwise the lowest row is
// returned. For the names A, B, A a search for A gives 2 when 2 is preferred and 0 when -1 is.
int PresetPageFindByName(DriverContext* ctx, const WCHAR* name, int preferred) {
  if (ctx == nullptr || name == nullptr) return -1;
  int found = -1;
  for (int n = 0; n < ListedCount(ctx); ++n) {
    WCHAR stored[kScratchChars] = {};
    ReadName(ctx, n, stored, kScratchChars);
    if (!SameText(stored, name)) continue;
    if (n == preferred) return n;
    if (found < 0) found = n;
  }
  return found;
}

// An empty file is refused at once, since a row without a stored file reads as empty and would
// match it.
int PresetPageFindByFile(DriverContext* ctx, const WCHAR* file) {
  if (ctx == nullptr || file == nullptr || file[0] == 0) return -1;
  for (int n = 0; n < ListedCount(ctx); ++n) {
    WCHAR key[kListKeyChars] = {}, stored[kScratchChars] = {};
    PresetFormatKey(key, n, 0);
    ReadKey(ctx, key, stored, kScratchChars);
    if (SameText(stored, file)) return n;
  }
  return -1;
}

// rowText is the row's key prefix, to which the suffix is added. A result of 1 says that the key
// was looked up, not that it holds a text: a missing key gives 1 and an empty buffer.
int PresetPageReadEntryText(DriverContext* ctx, const WCHAR* rowText, int field, WCHAR* buffer, int chars) {
  if (buffer == nullptr || chars <= 0) return 0;
  buffer[0] = 0;
  if (ctx == nullptr || rowText == nullptr || (field != 1 && field != 2)) return 0;
  // The key with "Name" or "Comment" after it; a text too long for a key
  // names none.
  const WCHAR* suffix = field == 1 ? u"Name" : u"Comment";
  WCHAR key[kListKeyChars] = {};
  int n = 0;
  for (int i = 0; rowText[i] != 0; ++i) {
    // One place is kept for the terminator.
    if (n >= kListKeyChars - 1) return 0;
    key[n++] = rowText[i];
  }
  for (int i = 0; suffix[i] != 0; ++i) {
    if (n >= kListKeyChars - 1) return 0;
    key[n++] = suffix[i];
  }
  key[n] = 0;
  IniGetString(PrnGetName(ctx), key, u"", buffer, static_cast<DWORD>(chars), PathGetPrinterIni(ctx));
  return 1;
}

// Returns the later row of the first pair found, going by the earlier row. For A, B, B, A that is
// 3 and not 2, because row 0 is compared with all the others before row 1 is.
int PresetPageFindDuplicate(DriverContext* ctx) {
  if (ctx == nullptr) return -1;
  const int count = ListedCount(ctx);
  WCHAR names[kPresetListLimit][kScratchChars] = {};
  for (int n = 0; n < count; ++n) ReadName(ctx, n, names[n], kScratchChars);
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (SameText(names[i], names[j])) return j;
    }
  }
  return -1;
}

int PresetPageSwapEntries(DriverContext* ctx, int a, int b) {
  if (!HasIni(ctx) || a < 0 || b < 0) return 0;
  int ok;
  {
    // The block ends the hold on the mutex before PresetCacheValues is called. That call is made
    // after a failure too, since a swap that stopped part way may already have changed some keys.
    SysMutexHeld held(ctx);
    ok = SwapRows(ctx, a, b) ? 1 : 0;
  }
  PresetCacheValues(ctx, nullptr, 3);
  return ok;
}

// Both texts are replaced: a null name or comment empties its key rather than leaving the old
// text.
int PresetPageSetEntryTexts(DriverContext* ctx, int row, const WCHAR* name, const WCHAR* comment) {
  if (!HasIni(ctx) || row < 0) return 0;
  int ok;
  {
    SysMutexHeld held(ctx);
    WCHAR nameKey[kListKeyChars], commentKey[kListKeyChars];
    PresetFormatKey(nameKey, row, 1);
    PresetFormatKey(commentKey, row, 2);
    ok = WriteKey(ctx, nameKey, name ? name : u"") && WriteKey(ctx, commentKey, comment ? comment : u"");
  }
  PresetCacheValues(ctx, nullptr, 3);
  return ok;
}

int PresetPageRemoveLast(DriverContext* ctx, int row) {
  if (!HasIni(ctx) || row < 0) return 0;
  int ok;
  {
    SysMutexHeld held(ctx);
    ok = ClearRow(ctx, row) ? 1 : 0;
  }
  PresetCacheValues(ctx, nullptr, 3);
  return ok;
}

int PresetPageMoveEntry(DriverContext* ctx, int row, int step) {
  if (!HasIni(ctx) || (step != -1 && step != 1)) return -1;
  int target = -1;
  {
    SysMutexHeld held(ctx);
    // The count is read under the mutex, so the bounds still hold when the rows are swapped. Row 1
    // with step -1 aims at row 0 and is refused; with a count of 4, row 3 with step 1 aims at 4
    // and is refused too.
    const int count = ListedCount(ctx);
    const int to = row + step;
    if (row > 0 && to > 0 && row < count && to < count && SwapRows(ctx, row, to)) target = to;
  }
  PresetCacheValues(ctx, nullptr, 3);
  return target;
}

int PresetPageDeleteEntry(DriverContext* ctx, int row) {
  if (!HasIni(ctx)) return -1;
  int select = -1;
  {
    SysMutexHeld held(ctx);
    const int count = ListedCount(ctx);
    if (row > 0 && row < count) {
      bool ok = true;
      // The row is carried to the end by swaps with its neighbours, which keeps the order of the
      // others. With a count of 5, deleting row 2 swaps 2 with 3 and 3 with 4, then clears 4. A
      // failed swap stops the loop and leaves the count as it was.
      for (int r = row; ok && r + 1 < count; ++r) ok = SwapRows(ctx, r, r + 1);
      // The row to select next is the one that moved up into the gap, or the new last row when the
      // last was deleted: with a count of 5, deleting 2 selects 2 and deleting 4 selects 3.
      if (ok && ClearRow(ctx, count - 1)) select = row < count - 1 ? row : count - 2;
    }
  }
  PresetCacheValues(ctx, nullptr, 3);
  return select;
}

void PresetPageReadFileTexts(DriverContext* ctx, const WCHAR* file, WCHAR* name, int nameChars,
                             WCHAR* comment, int commentChars) {
  if (name != nullptr && nameChars > 0) name[0] = 0;
  if (comment != nullptr && commentChars > 0) comment[0] = 0;
  if (ctx == nullptr || file == nullptr || name == nullptr || comment == nullptr || nameChars <= 0 ||
      commentChars <= 0)
    return;
  // A preset's file keeps its settings under the printer's name (its
  // brackets turned into commas); a plain settings file under the
  // driver's. The name is read from the first that has one.
  const WCHAR* nameKey = ItemGetName(ctx, ItemId::wdmPresetName);
  if (nameKey == nullptr) nameKey = u"wdmPresetName";
  const WCHAR* driver = PrnGetDriverName(ctx);
  for (const WCHAR* owner : {static_cast<const WCHAR*>(Section(ctx)), driver}) {
    if (owner == nullptr || name[0] != 0) continue;
    WCHAR section[kScratchChars];
    // IniEscapeSection changes its text in place, so it works on a copy and the owner's name stays
    // as it is.
    CopyBounded(section, kScratchChars, owner, kScratchChars);
    IniEscapeSection(section);
    IniGetString(section, nameKey, u"", name, static_cast<DWORD>(nameChars), file);
    IniGetString(section, u"wdmPresetComment", u"", comment, static_cast<DWORD>(commentChars), file);
  }
  // Neither section had a name, so the file name without its last extension serves: "a.b.ini"
  // gives "a.b". The search stops before index 0, so a name whose only dot comes first is kept
  // whole.
  if (name[0] == 0) {
    const WCHAR* at = PathFindFileName(file);
    int base = static_cast<int>(WStrLen(at));
    for (int i = base - 1; i > 0; --i) {
      if (at[i] == u'.') {
        base = i;
        break;
      }
    }
    CopyBounded(name, nameChars, at, base);
  }
}

int PresetPageAddFile(DriverContext* ctx, const WCHAR* file) {
  if (!HasIni(ctx) || file == nullptr || file[0] == 0) return -1;
  WCHAR name[kScratchChars], comment[kScratchChars];
  // The texts come from the preset's own file, so they are read before the mutex is taken.
  PresetPageReadFileTexts(ctx, file, name, kScratchChars, comment, kScratchChars);
  SysMutexHeld held(ctx);
  // The count before the append is also the index of the new row, which is what the caller gets
  // back.
  const int count = PresetGetCount(ctx);
  if (count >= kPresetListLimit) return -1;
  return PresetAppendEntry(ctx, file, name, comment) ? count : -1;
}

int PresetPageAddFiles(DriverContext* ctx, const WCHAR* selection) {
  if (selection == nullptr) return 0;
  int cut = -1;
  // The first space decides the form of the selection: without one it is a single path, with one
  // it is a folder followed by names.
  for (int i = 0; selection[i] != 0; ++i) {
    if (selection[i] == u' ') {
      cut = i;
      break;
    }
  }
  if (cut < 0) return PresetPageAddFile(ctx, selection) >= 0 ? 1 : 0;
  // The folder, then names separated by spaces: each name is joined to the
  // folder with one '\'. The list stops at sixteen whatever was chosen.
  int added = 0;
  // For "C:\p a.ini b.ini" the folder is "C:\p", and the files added are "C:\p\a.ini" and
  // "C:\p\b.ini".
  int at = cut + 1;
  while (selection[at] != 0) {
    while (selection[at] == u' ') ++at;
    int end = at;
    while (selection[end] != 0 && selection[end] != u' ') ++end;
    if (end > at) {
      if (PresetGetCount(ctx) >= kPresetListLimit) break;
      WCHAR path[kScratchChars];
      CopyBounded(path, kScratchChars, selection, cut);
      int n = static_cast<int>(WStrLen(path));
      const bool joined = n > 0 && path[n - 1] == u'\\';
      // The separator and the terminator are counted in. A path that does not fit is left out
      // whole, as a cut one would name another file, and the next names are still tried.
      if (n + (joined ? 0 : 1) + (end - at) < kScratchChars) {
        if (!joined) path[n++] = u'\\';
        CopyBounded(path + n, kScratchChars - n, selection + at, end - at);
        if (PresetPageAddFile(ctx, path) >= 0) ++added;
      }
    }
    at = end;
  }
  return added;
}

// Returns 0 when the store may go on, else the message to show. On 0, *shown holds the row to
// write over, or kPresetShownNone for a new entry.
UINT PresetSaveDialogCheck(DriverContext* ctx, const WCHAR* name, LONG* shown) {
  if (ctx == nullptr || name == nullptr || shown == nullptr) return kPresetMsgNameUsed;
  const int current = *shown > kPresetShownNone ? static_cast<int>(*shown - kPresetShownFirst) : -1;
  // The current row is preferred, so that another row with the same name does not make the current
  // preset's own name look taken.
  int f = PresetPageFindByName(ctx, name, current);
  if (current >= 0) {
    // A preset is current: a new name renames it, another preset's name is
    // refused.
    if (f < 0) f = current;
    if (f != current) return kPresetMsgNameUsed;
  }
  // A full list matters only when the name is new, since writing over a row adds none.
  if (f < 0 && PresetGetCount(ctx) >= kPresetListLimit) return kPresetMsgListFull;
  // The first preset is never written over: a store under its name would
  // close the dialog and store nothing.
  if (f == 0 || (f > 0 && !PresetIsWritable(ctx, f))) return kPresetMsgNotWritable;
  // The row found becomes the shown one before the question is asked. A second call with the same
  // name then finds it current and passes.
  if (f >= 1 && current < 0) {
    *shown = f + kPresetShownFirst;
    return kPresetMsgOverwrite;
  }
  *shown = f >= 0 ? f + kPresetShownFirst : kPresetShownNone;
  return 0;
}

namespace {
// One value for the whole process, whereas the path it goes with is kept in each context's work
// area.
int g_lastFileOffset = 0;
}  // namespace

// The pointer leads into the work area, so its text changes with the next
// PresetPageSetLastFilePath.
const WCHAR* PresetPageLastFilePath(DriverContext* ctx) {
  WorkArea* wa = ctx != nullptr ? ctx->work : nullptr;
  return wa != nullptr ? wa->lastSettingsFile : u"";
}

void PresetPageSetLastFilePath(DriverContext* ctx, const WCHAR* path) {
  WorkArea* wa = ctx != nullptr ? ctx->work : nullptr;
  if (wa == nullptr) return;
  wa->lastSettingsFile[0] = 0;
  if (path == nullptr) return;
  // A path that does not fit whole is cut after its last whole name, so
  // that a multiple selection loses names rather than gains a wrong one.
  const int length = static_cast<int>(WStrLen(path));
  int keep = length;
  if (keep >= kPathChars) {
    keep = 0;
    // The search starts at the greatest length that still leaves room for the terminator. If no
    // space is found, keep stays 0 and an empty path is stored.
    for (int i = kPathChars - 1; i > 0; --i) {
      if (path[i] == u' ') {
        keep = i;
        break;
      }
    }
  }
  CopyBounded(wa->lastSettingsFile, kPathChars, path, keep);
}

void PresetPageSetLastFileOffset(int offset) { g_lastFileOffset = offset; }
int PresetPageGetLastFileOffset() { return g_lastFileOffset; }
