// The PJL generator: walks a command group of the data image (conditions,
// feature values, literals, nested lists, the device-font list) against a
// context and produces the header text. Measuring and writing share every
// line of code: the output cursor only copies when it has a buffer, so the
// two passes of one record can only differ when the settings changed in
// between, which SpoolWriteTemplate detects.
#include "devmode/pjl_header.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "datafile/image_format.h"
#include "rules/rule_eval.h"
#include "devmode/doc_strings.h"
#include "devmode/help_text_library.h"
#include "settings/item_ids.h"
#include "devmode/job_spooler.h"
#include "settings/chapter_list.h"
#include "settings/context.h"
#include "settings/font_tables.h"
#include "settings/handle_table.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_text.h"
#include "settings/res_strings.h"
#include "storage/data_dirs.h"
#include "storage/store_access.h"
#include "win/ddi.h"
#include "win/loader.h"
#include "win/wcrt.h"

namespace {

// Texts handed to the printer are converted into buffers of this size
// (260 bytes of text and room for the terminator of a cut double-byte pair).
constexpr int kAnsiBuffer = 262;
constexpr int kAnsiTextMax = 260;

// Device-font entries: a 16-bit id in a 32-bit field, then 32 UTF-16 units.
constexpr size_t kDeviceFontEntrySize = 68;
constexpr size_t kFontNameChars = 32;
// Substitution entries: 32 UTF-16 units of TrueType face, 32 of device font.
constexpr size_t kFontTableEntrySize = 128;
// A device-font id that marks an unused entry.
constexpr DWORD kFontIdUnused = 0xFFFF;

// The output cursor. Without a buffer it only counts; with one it copies
// and refuses to go past size (the record block holds exactly the measured
// length, so running over means the settings moved between the passes).
struct PjlOut {
  BYTE* buffer;
  DWORD size;
  DWORD pos;
  bool overflow;
};

void Put(PjlOut* out, const void* bytes, size_t n) {
  if (n == 0) return;
  if (n > UINT32_MAX - out->pos) {
    out->overflow = true;
    return;
  }
  if (out->buffer) {
    if (out->pos + n > out->size) {
      out->overflow = true;
      out->pos += static_cast<DWORD>(n);
      return;
    }
    memcpy(out->buffer + out->pos, bytes, n);
  }
  out->pos += static_cast<DWORD>(n);
}

void PutText(PjlOut* out, const char* text) {
  if (text) Put(out, text, strlen(text));
}

// Replaces the last byte written (a trailing '/') by s; measuring only
// adjusts the count. The caller knows at least one byte was written.
void ReplaceLast(PjlOut* out, const char* s) {
  out->pos -= 1;
  PutText(out, s);
}

// Everything a writer needs about one feature node.
struct Feature {
  DriverContext* ctx;
  const DataImage* image;
  ItemRecord* item;
  UiRecord ui;
  DWORD uiOffset;
  LONG value;            // the item's shown value
  const char* prefix;    // from the command pair, or null
  const char* suffix;
};

void PutValue(PjlOut* out, const Feature& f, const char* text) {
  PutText(out, f.prefix);
  PutText(out, text);
  PutText(out, f.suffix);
}

// "@PJL SET name = value \r\n", the form of every line a special writer makes.
void PutSetLine(PjlOut* out, const char* name, const char* value) {
  PutText(out, "@PJL SET ");
  PutText(out, name);
  PutText(out, " = ");
  PutText(out, value);
  PutText(out, " \r\n");
}

// UTF-16 to the ANSI code page into a kAnsiBuffer block, at most 260 bytes,
// made safe to stand inside a PJL line: every outside text reaches the
// header through here or through ValueString's ANSI branch.
void ToAnsi(char out[kAnsiBuffer], const WCHAR* text) {
  ResWideToAnsi(out, text ? text : u"", kAnsiTextMax);
  out[kAnsiTextMax] = 0;
  out[kAnsiTextMax + 1] = 0;
  PjlCleanText(out);
}

// A wide field of at most chars units that need not be terminated, in ANSI.
void FieldToAnsi(char out[kAnsiBuffer], const BYTE* field, size_t chars) {
  WCHAR wide[kAnsiBuffer] = {};
  const size_t n = chars < kAnsiTextMax ? chars : kAnsiTextMax;
  memcpy(wide, field, n * sizeof(WCHAR));
  wide[n] = 0;
  ToAnsi(out, wide);
}

// The option of a list feature whose value id is valueId; 0 when none.
DWORD FindOption(const DataImage* image, const UiRecord& ui, LONG valueId) {
  for (DWORD off = ui.options; off;) {
    const OptionNode node = ImgRec<OptionNode>(image, off);
    if (node.valueId == static_cast<WORD>(valueId)) return off;
    if (node.next == off) break;  // a self-link would never end
    off = node.next;
  }
  return 0;
}

LONG ItemNumber(DriverContext* ctx, WORD id) {
  return static_cast<LONG>(ItemGetById(ctx, id));
}

// ---- Value writers -------------------------------------------------------------

INT ValueOption(PjlOut* out, const Feature& f) {
  const DWORD opt = FindOption(f.image, f.ui, f.value);
  if (!opt) return 0;
  const char* text = ImgStr(f.image, ImgRec<OptionNode>(f.image, opt).text);
  if (text) PutValue(out, f, text);
  return 0;
}

INT ValueBoolean(PjlOut* out, const Feature& f) {
  if (!f.ui.options) return 0;
  const BooleanBlock b = ImgRec<BooleanBlock>(f.image, f.ui.options);
  PutValue(out, f, ImgStr(f.image, f.value != 0 ? b.textTrue : b.textFalse));
  return 0;
}

// value x multiplier / divisor, truncated toward zero, within [low, high].
// A block with a zero divisor carries no scale at all (the data file writes
// 0/0 when a Numeric feature gives none, as the model's scaling features
// do): it is treated like a missing block, so the feature writes nothing and
// the walk goes on, instead of dividing by zero.
bool ScaleValue(int64_t value, const NumericBlock& n, DWORD extraMul, DWORD extraDiv, int64_t low,
                int64_t high, int64_t* out) {
  const uint64_t divisor = uint64_t{n.scaleDen} * extraDiv;
  if (divisor == 0) return false;
  // A setting times the data file's scale (and the resolution) can pass 32
  // bits; worked out in 128 bits, a result the printer's 32-bit number cannot
  // hold is not sent rather than sent wrapped.
  const __int128 product = static_cast<__int128>(value) * n.scaleNum * extraMul;
  const __int128 quotient = product / static_cast<__int128>(divisor);
  if (quotient < low || quotient > high) return false;
  *out = static_cast<int64_t>(quotient);
  return true;
}

INT ValueNumeric(PjlOut* out, const Feature& f) {
  if (!f.ui.options) return 0;
  const NumericBlock n = ImgRec<NumericBlock>(f.image, f.ui.options);
  int64_t v = 0;
  if (!ScaleValue(static_cast<DWORD>(f.value), n, 1, 1, 0, UINT32_MAX, &v)) return 0;
  char text[16];
  snprintf(text, sizeof(text), "%u", static_cast<DWORD>(v));
  PutValue(out, f, text);
  return 0;
}

INT ValueString(PjlOut* out, const Feature& f) {
  BYTE* addr = ItemValueAddress(f.ctx, f.item);
  if (!addr) return kPjlFailed;
  const unsigned type = ItemDescType(f.item->desc);
  const size_t size = ItemDescSize(f.item->desc);
  char text[kAnsiBuffer] = {};
  // UTF-16 strings (the text buffer of type 13 among them) are converted;
  // the ANSI forms, the ANSI text buffer included, are sent as they are.
  if (type == ItemValueType::kWide || type == ItemValueType::kWideText ||
      type == ItemValueType::kTextBuffer) {
    FieldToAnsi(text, addr, size / sizeof(WCHAR));
  } else if (type == ItemValueType::kAnsi || type == ItemValueType::kAnsiText ||
             type == ItemValueType::kAnsiTextBuffer) {
    const size_t n = strnlen(reinterpret_cast<const char*>(addr), size);
    memcpy(text, addr, n < kAnsiTextMax ? n : kAnsiTextMax);
    PjlCleanText(text);
  } else {
    return kPjlFailed;  // not a string at all: as good as a null string
  }
  if (text[0]) PutValue(out, f, text);
  return 0;
}

// ---- Substitution table and device fonts ---------------------------------------

// Reads a font-table item: the entries of the block behind its handle,
// bounded by what the block really holds (the count is an item anyone may
// write). Null when the count is not positive or there is no block.
const BYTE* ArrayItem(DriverContext* ctx, WORD countId, WORD arrayId, size_t entrySize,
                      LONG* count) {
  const LONG declared = ItemNumber(ctx, countId);
  *count = 0;
  if (declared <= 0) return nullptr;
  const DWORD handle = static_cast<DWORD>(ItemGetById(ctx, arrayId));
  const LONG n = FontTableEntries(handle, declared, static_cast<DWORD>(entrySize));
  const BYTE* block = static_cast<const BYTE*>(HandleTableGet(handle));
  if (n <= 0 || !block) return nullptr;
  *count = n;
  return block;
}

void PutFontPairs(PjlOut* out, const BYTE* entries, LONG count) {
  PutText(out, "@PJL SET SUBFONTTABLE = \"");
  for (LONG i = 0; i < count; ++i) {
    const BYTE* e = entries + size_t(i) * kFontTableEntrySize;
    char name[kAnsiBuffer];
    FieldToAnsi(name, e, kFontNameChars);
    PutText(out, name);
    PutText(out, "+");
    FieldToAnsi(name, e + kFontNameChars * sizeof(WCHAR), kFontNameChars);
    PutText(out, name);
    PutText(out, "/");
  }
  ReplaceLast(out, "\" \r\n");
}

void PutSubFontTable(PjlOut* out, const Feature& f) {
  const DWORD opt = FindOption(f.image, f.ui, f.value);
  if (!opt) return;
  const FontTblOptionNode node = ImgRec<FontTblOptionNode>(f.image, opt);
  if (node.pairCount <= 0 || !node.trueTypeNames || !node.deviceNames) return;
  LONG count = 0;
  const BYTE* entries = ArrayItem(f.ctx, ItemId::zdmFontTableNum, ItemId::zdmFontTable, kFontTableEntrySize, &count);
  if (!entries) return;
  PutFontPairs(out, entries, count);
}

void PutDeviceFonts(PjlOut* out, DriverContext* ctx) {
  LONG count = 0;
  const BYTE* entries = ArrayItem(ctx, ItemId::zdmDeviceFontNum, ItemId::zdmDeviceFont, kDeviceFontEntrySize, &count);
  if (!entries) return;
  PutText(out, "@PJL SET DEVFONTID = \"");
  for (LONG i = 0; i < count; ++i) {
    const BYTE* e = entries + size_t(i) * kDeviceFontEntrySize;
    DWORD id;
    memcpy(&id, e, sizeof(id));
    id &= 0xFFFF;
    if (id == kFontIdUnused) continue;
    char text[16];
    snprintf(text, sizeof(text), "%u+", id);
    PutText(out, text);
    char name[kAnsiBuffer];
    FieldToAnsi(name, e + 4, kFontNameChars);
    PutText(out, name);
    PutText(out, "/");
  }
  // With every entry unused the opening quote is what gets replaced: the
  // line then ends in that single quote, as the printer has always seen it.
  ReplaceLast(out, "\" \r\n");
}

// ---- Special writers -------------------------------------------------------------

void PutDateTime(PjlOut* out, const Feature& f) {
  ENG_TIME_FIELDS t{};
  EngQueryLocalTime(&t);
  char text[32];
  snprintf(text, sizeof(text), "\"%04d/%02d/%02d\"", t.usYear, t.usMonth, t.usDay);
  PutSetLine(out, "DATE", text);
  snprintf(text, sizeof(text), "\"%02d:%02d:%02d\"", t.usHour, t.usMinute, t.usSecond);
  PutValue(out, f, text);
}

// Offsets: the Numeric block's scale, then dots at the output resolution
// from 1/1200 inch; negated by the shift direction for the shift margins.
INT PutOffset(PjlOut* out, const Feature& f, int attribute) {
  if (!f.ui.options) return 0;
  const NumericBlock n = ImgRec<NumericBlock>(f.image, f.ui.options);
  const DWORD resolution = static_cast<DWORD>(ItemNumber(f.ctx, ItemId::zdmDstResolutionW));
  // Offsets are signed: a negative margin stays negative before the
  // direction decides its sign.
  int64_t v = 0;
  if (!ScaleValue(f.value, n, resolution, 1200, -INT32_MAX, INT32_MAX, &v)) return 0;
  LONG signedValue = static_cast<LONG>(v);
  const LONG dir = ItemNumber(f.ctx, ItemId::zdmShiftDir);
  if ((attribute == 9 && (dir == 2 || dir == 4)) || (attribute == 10 && (dir == 3 || dir == 4)))
    signedValue = -signedValue;
  char text[16];
  snprintf(text, sizeof(text), "%d", signedValue);
  PutValue(out, f, text);
  return 0;
}

void PutQuoted(PjlOut* out, const Feature* f, const char* name, const WCHAR* value) {
  char ansi[kAnsiBuffer];
  ToAnsi(ansi, value);
  char quoted[kAnsiBuffer + 2];
  snprintf(quoted, sizeof(quoted), "\"%s\"", ansi);
  if (name) PutSetLine(out, name, quoted);
  else PutValue(out, *f, quoted);
}

void PutDriverName(PjlOut* out, const Feature& f) {
  WorkArea* work = CtxWork(f.ctx);
  if (!work) return;
  if (work->driverName[0]) PutQuoted(out, nullptr, "ZEMADRIVERNAME", work->driverName);
  if (work->printerName[0]) PutQuoted(out, &f, nullptr, work->printerName);
}

void PutWide(PjlOut* out, const Feature& f, const WCHAR* text) {
  if (!text || !text[0]) return;
  char ansi[kAnsiBuffer];
  ToAnsi(ansi, text);
  PutValue(out, f, ansi);
}

// The text of item's option for a value: PickOne through its value map,
// Boolean by truth; null otherwise.
const char* OptionText(DriverContext* ctx, const DataImage* image, WORD itemId, LONG value) {
  ItemRecord* rec = ItemFindById(ctx, itemId);
  if (!rec) return nullptr;
  DWORD off = 0;
  for (DWORD p = ImgU32(image, kHdrFeatureHead); p;) {
    const UiRecord ui = ImgRec<UiRecord>(image, p);
    if (ui.itemId == itemId) {
      off = p;
      break;
    }
    if (ui.next == p) break;
    p = ui.next;
  }
  if (!off) return nullptr;
  const UiRecord ui = ImgRec<UiRecord>(image, off);
  const WORD type = ui.type & kUiKindMask;
  if (type == kUiPickOne) {
    for (DWORD o = ui.options; o;) {
      const OptionNode node = ImgRec<OptionNode>(image, o);
      if (ItemShownToStored(ctx, rec, node.valueId) == value) return ImgStr(image, node.text);
      if (node.next == o) break;
      o = node.next;
    }
    return nullptr;
  }
  if (type == kUiBoolean && ui.options) {
    const BooleanBlock b = ImgRec<BooleanBlock>(image, ui.options);
    return ImgStr(image, value != 0 ? b.textTrue : b.textFalse);
  }
  return nullptr;
}

// A chapter as the job header writes it (kind, tray, print value, page and
// page-range text).
struct ChapterLine {
  LONG kind;
  LONG tray;
  LONG print;
  LONG page;
  char range[33];  // 16 UTF-16 characters in ANSI, double-byte ones included
};

// The job's chapter list: the context's list as the chapter module keeps
// it, loaded from where it is stored once per context when the modules load
// their data. Answers the entries in use, bounded by the list block.
DWORD ReadChapterLines(DriverContext* ctx, ChapterLine* lines, DWORD limit) {
  WorkArea* work = CtxWork(ctx);
  if (!work) return 0;
  const bool made = work->chapterList != nullptr;
  const ChapterEntry* list = ChapterListEnsure(ctx);
  if (!list) return 0;
  if (!made || !work->chapterListLoaded) ModLoadData(ctx);
  const LONG stored = static_cast<LONG>(ItemNumber(ctx, ItemId::wdmChapterNum));
  const LONG allocated = ChapterListAllocated(ctx);
  DWORD n = static_cast<DWORD>(stored < 0 ? 0 : stored < allocated ? stored : allocated > 0 ? allocated - 1 : 0);
  if (n > limit) n = limit;
  for (DWORD i = 0; i < n; ++i) {
    const ChapterEntry& e = list[i];
    ChapterLine& line = lines[i];
    line.page = e.page;
    line.tray = e.tray;
    line.kind = e.kind;
    line.print = e.print;
    WCHAR range[kChapterRangeChars + 1] = {};
    memcpy(range, e.range, sizeof e.range);
    char ansi[kAnsiBuffer];
    ToAnsi(ansi, range);
    memset(line.range, 0, sizeof(line.range));
    memcpy(line.range, ansi, strnlen(ansi, sizeof(line.range) - 1));
  }
  return n;
}

void PutIndexedLine(PjlOut* out, const char* word, DWORD index, const char* value) {
  char name[48];
  snprintf(name, sizeof(name), "%s%u", word, index);
  PutSetLine(out, name, value);
}

void PutChapters(PjlOut* out, const Feature& f) {
  if (f.ui.options) {
    const BooleanBlock b = ImgRec<BooleanBlock>(f.image, f.ui.options);
    PutValue(out, f, ImgStr(f.image, f.value != 0 ? b.textTrue : b.textFalse));
  }
  if (f.value == 0) return;
  ChapterLine entries[kChapterMaxLimit];
  const DWORD entryCount = ReadChapterLines(f.ctx, entries, kChapterMaxLimit);
  const DWORD m = static_cast<DWORD>(ChapterListTrayMax(f.ctx));
  if (entryCount == 0 || m == 0) return;
  struct Tray {
    LONG tray;
    LONG print;
  };
  Tray trays[kChapterTrayLimit];
  DWORD trayCount = 0;
  for (DWORD i = 0; i < entryCount; ++i) {
    const ChapterLine& e = entries[i];
    if (e.kind != 0 && e.kind != 3) continue;
    DWORD k = 0;
    while (k < trayCount && trays[k].tray != e.tray) ++k;
    if (k == trayCount) {
      if (trayCount < m) trays[trayCount++] = {e.tray, e.print};
    } else if (e.print != 0) {
      trays[k].print = e.print;
    }
  }
  const bool duplex = ItemNumber(f.ctx, ItemId::zdmFuncSelectDuplex) != 0;
  for (DWORD k = 0; k < trayCount; ++k) {
    if (const char* text = OptionText(f.ctx, f.image, ItemId::wdmChapterTray, trays[k].tray))
      PutIndexedLine(out, "CHAPTERPRINTTRAY", k + 1, text);
    PutIndexedLine(out, "CHAPTERPRINTDUPLEX", k + 1, duplex && trays[k].print == 1 ? "ON" : "OFF");
  }
  for (DWORD p = 0; p < entryCount; ++p) {
    const ChapterLine& e = entries[p];
    char value[48];
    DWORD place = 0;
    while (place < trayCount && trays[place].tray != e.tray) ++place;
    char trayName[48];
    snprintf(trayName, sizeof(trayName), "CHAPTERPRINTTRAY%u", place + 1);
    if (e.kind != 3) {
      snprintf(value, sizeof(value), "%d", e.page);
      PutIndexedLine(out, "CHAPTERPAGENUMBER", p + 1, value);
    }
    if (e.kind == 3) {
      char range[sizeof(e.range)] = {};
      memcpy(range, e.range, sizeof(e.range) - 1);
      char* dash = strchr(range, '-');
      if (dash) *dash = 0;
      PutIndexedLine(out, "CHAPTERPAGESTART", p + 1, range);
      PutIndexedLine(out, "CHAPTERPAGEEND", p + 1, dash ? dash + 1 : range);
      PutIndexedLine(out, "CHAPTERPAGETRAY", p + 1, trayName);
    } else if (e.kind == 0) {
      PutIndexedLine(out, "CHAPTERPAGE", p + 1, e.print == 1 || e.print == 2 ? "COPY" : "BLANK");
      PutIndexedLine(out, "CHAPTERPAGETRAY", p + 1, trayName);
    } else {
      PutIndexedLine(out, "CHAPTERPAGE", p + 1, "BREAK");
    }
  }
}

void PutPageForm(PjlOut* out, const Feature& f) {
  const DWORD opt = FindOption(f.image, f.ui, f.value);
  if (!opt) return;
  const OptionNode node = ImgRec<OptionNode>(f.image, opt);
  const char* own = ImgStr(f.image, node.text);
  if (!own) return;
  for (DocStringEntry* e = PjlDocStringTable(); e->key; ++e) {
    if (e->key != node.valueId) continue;
    // The text of the printer's help-text library, where the form's texts
    // are, replaces whatever escape 122 left in the entry; without the
    // library or the text it is empty.
    e->text[0] = 0;
    if (HMODULE lib = HelpTextLibraryLoad(f.ctx->printer)) {
      LoadStringW(reinterpret_cast<HINSTANCE>(lib), e->stringId, e->text, static_cast<int>(kDocStringTextChars));
      FreeLibrary(lib);
    }
    e->text[kDocStringTextChars - 1] = 0;
    char ansi[kAnsiBuffer];
    ToAnsi(ansi, e->text);
    PutValue(out, f, ansi);
    return;
  }
  PutValue(out, f, own);
}

// Runs the special writer of an attribute number. 1 when it handled the
// node, 0 when the attribute has no writer, kPjlFailed on a failure.
INT PutSpecial(PjlOut* out, const Feature& f, int attribute) {
  switch (attribute) {
    case 1: PutDateTime(out, f); return 1;
    case 2: case 9: case 10: return PutOffset(out, f, attribute) < 0 ? kPjlFailed : 1;
    case 3: PutDriverName(out, f); return 1;
    case 5: {
      WorkArea* work = CtxWork(f.ctx);
      if (work) PutWide(out, f, work->printerIniPath);
      return 1;
    }
    case 6: case 7: {
      WCHAR name[kAnsiBuffer];
      JobPrinterHelpFile(f.ctx->printer, name, kAnsiTextMax + 1);
      const size_t len = WStrLen(name);
      if (len == 0) return 1;
      if (attribute == 7 && len > 3) {
        name[len - 3] = u'D';
        name[len - 2] = u'L';
        name[len - 1] = u'L';
      }
      PutWide(out, f, name);
      return 1;
    }
    case 11: PutChapters(out, f); return 1;
    case 12: {
      // The driver folder as every path of the driver is built from it:
      // ending in its backslash.
      WCHAR dir[kPathChars] = {};
      PathGetDriverDirFor(f.ctx->printer, dir);
      PutWide(out, f, dir);
      return 1;
    }
    case 13: PutPageForm(out, f); return 1;
    default: return 0;
  }
}

INT PutFeature(PjlOut* out, DriverContext* ctx, const DataImage* image, const CommandNode& node) {
  Feature f{};
  f.ctx = ctx;
  f.image = image;
  f.item = ItemFindByKey(ctx, node.key);
  f.uiOffset = ImgFindUiRecordByKeyVariant(node.key, node.variant, image);
  if (!f.item || !f.uiOffset) return kPjlFailed;
  f.ui = ImgRec<UiRecord>(image, f.uiOffset);
  f.value = ItemGetShown(ctx, f.item);
  if (f.ui.commands) {
    const CommandPair pair = ImgRec<CommandPair>(image, f.ui.commands);
    f.prefix = ImgStr(image, pair.prefix);
    f.suffix = ImgStr(image, pair.suffix);
  }
  const int attribute = f.item->attribute;
  if (attribute) {
    const INT special = PutSpecial(out, f, attribute);
    if (special < 0) return kPjlFailed;
    if (special > 0) return 0;
  }
  if (f.ui.type & kUiTypeUnknown) return 0;
  const WORD type = f.ui.type & ~kUiIdentity;
  switch (type) {
    case kUiPickOne: case kUiPickPage: case kUiPickSlot: {
      return ValueOption(out, f);
    }
    case kUiFontTbl: {
      const INT r = ValueOption(out, f);
      if (r >= 0) PutSubFontTable(out, f);
      return r;
    }
    case kUiBoolean: return ValueBoolean(out, f);
    case kUiNumeric: return ValueNumeric(out, f);
    case kUiString: return ValueString(out, f);
    default: return 0;  // PickMany and unknown types write nothing
  }
}

// Nested lists are bounded: a data image is read-only and checked, but a
// list that reached itself would otherwise never end.
constexpr int kPjlMaxDepth = 32;
// Nodes of one branch; more means a loop in the chain.
constexpr int kPjlMaxNodes = 65536;

INT WalkList(PjlOut* out, DriverContext* ctx, const DataImage* image, DWORD listOffset, int depth);

INT WalkNodes(PjlOut* out, DriverContext* ctx, const DataImage* image, DWORD first, int depth) {
  INT result = 0;
  int count = 0;
  for (DWORD off = first; off; ++count) {
    if (count >= kPjlMaxNodes) return kPjlFailed;
    const CommandNode node = ImgCommandNode(image, off);
    switch (node.kind) {
      case kCmdFeature: result = PutFeature(out, ctx, image, node); break;
      case kCmdString: {
        const char* text = ImgStr(image, node.text);
        if (text && node.length > 1) {
          // The stored length counts the terminator; never read past the image.
          const size_t room = ImgTotalSize(image) - node.text;
          const size_t n = node.length - 1;
          if (n > room) return kPjlFailed;
          Put(out, text, n);
        }
        result = 0;
        break;
      }
      case kCmdNested: result = WalkList(out, ctx, image, node.list, depth + 1); break;
      case kCmdFonts: PutDeviceFonts(out, ctx); result = 0; break;
      default: result = kPjlFailed; break;
    }
    if (result == kPjlFailed) return result;
    off = node.next;
  }
  return result;
}

INT WalkList(PjlOut* out, DriverContext* ctx, const DataImage* image, DWORD listOffset, int depth) {
  if (!listOffset) return 0;
  if (depth > kPjlMaxDepth) return kPjlFailed;
  const CommandList list = ImgRec<CommandList>(image, listOffset);
  const bool then = !list.condition || RuleEvaluate(list.condition, ctx) != 0;
  return WalkNodes(out, ctx, image, then ? list.thenFirst : list.elseFirst, depth);
}

INT GenerateGroup(DriverContext* ctx, DWORD headerOffset, DWORD size, BYTE* buffer, DWORD* length) {
  if (!ctx || !length) return kPjlFailed;
  const DataImage* image = ctx->image;
  const DWORD list = image ? ImgU32(image, headerOffset) : 0;
  return PjlGenerate(ctx, list, size ? buffer : nullptr, size, length);
}

}  // namespace

void PjlCleanText(char* text) {
  for (; *text; ++text) *text = PjlTextByte(static_cast<BYTE>(*text));
}

DWORD ImgFindUiRecordByKeyVariant(WORD key, SHORT variant, const DataImage* image) {
  if (!image) return 0;
  DWORD count = 0;
  for (DWORD off = ImgU32(image, kHdrFeatureHead); off && count < 0x100000; ++count) {
    const UiRecord ui = ImgRec<UiRecord>(image, off);
    if (ui.key == key && (ui.variant == static_cast<WORD>(variant) || (ui.type & kUiIdentity)))
      return off;
    if (ui.next == off) break;
    off = ui.next;
  }
  return 0;
}

INT PjlGenerate(DriverContext* ctx, DWORD listOffset, BYTE* buffer, DWORD size, DWORD* length) {
  if (!length) return kPjlFailed;
  *length = 0;
  PjlOut out{buffer, buffer ? size : 0, 0, false};
  const INT r = ctx ? WalkList(&out, ctx, ctx->image, listOffset, 0) : 0;
  if (r < 0 || out.overflow) return kPjlFailed;
  *length = out.pos;
  if (!buffer) return (r == 0 && out.pos != 0) ? 1 : r;
  return r;
}

INT PjlGenJobStart(DriverContext* ctx, DWORD size, BYTE* buffer, DWORD* length) {
  return GenerateGroup(ctx, kHdrJobStart, size, buffer, length);
}

INT PjlGenPageStart(DriverContext* ctx, DWORD size, BYTE* buffer, DWORD* length) {
  return GenerateGroup(ctx, kHdrPageStart, size, buffer, length);
}

INT PjlGenPageEnd(DriverContext* ctx, DWORD size, BYTE* buffer, DWORD* length) {
  return GenerateGroup(ctx, kHdrPageEnd, size, buffer, length);
}
