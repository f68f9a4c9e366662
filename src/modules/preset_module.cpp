// Body of the presets module until its page exists: no event is handled;
// the list calls append to and empty the preset list of the per-printer INI.
#include "modules/preset_module.h"

#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"

namespace {

constexpr int kPresetLimit = 16;

// The "Name" value of preset n in the per-printer INI.
void ReadName(DriverContext* ctx, int n, WCHAR* out, DWORD chars) {
  WCHAR key[kListKeyChars] = {};
  PresetFormatKey(key, n, 1);
  out[0] = 0;
  IniGetString(PrnGetName(ctx), key, u"", out, chars, PathGetPrinterIni(ctx));
}

bool SameText(const WCHAR* a, const WCHAR* b) {
  int i = 0;
  while (a[i] != 0 && a[i] == b[i]) ++i;
  return a[i] == b[i];
}

int ListedCount(DriverContext* ctx) {
  const int count = PresetGetCount(ctx);
  return count < 0 ? 0 : count > kPresetLimit ? kPresetLimit : count;
}

}  // namespace

LONG PresetPageEvent(DriverContext*, LONG, void*, void*) { return 0; }

int PresetAppendEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                      const WCHAR* comment) {
  return PresetAppendToList(ctx, path, name, comment);
}

int PresetClearList(DriverContext* ctx) { return PresetClearCount(ctx); }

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

int PresetPageFindDuplicate(DriverContext* ctx) {
  if (ctx == nullptr) return -1;
  const int count = ListedCount(ctx);
  WCHAR names[kPresetLimit][kScratchChars] = {};
  for (int n = 0; n < count; ++n) ReadName(ctx, n, names[n], kScratchChars);
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (SameText(names[i], names[j])) return j;
    }
  }
  return -1;
}

