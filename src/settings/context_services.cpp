// Small context services (context_services.h): model flags, control state
// from modules and judges, list texts and captions, user paper ids.
#include "settings/context_services.h"

#include "connect/connect.h"
#include "settings/context_steps.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "win/loader.h"
#include "win/sysinfo.h"

namespace {

// The model list of the context's ModelRecord (the template's for null).
const ModelList* ModelsOf(DriverContext* ctx) {
  // A context without a model record falls back to the template as well, and a missing record
  // yields null, which the three callers below answer as an empty list.
  const ModelRecord* m = (ctx && ctx->model) ? ctx->model : TabGetModelRecord();
  return m ? m->models : nullptr;
}

// Case-sensitive comparison of whole strings. The loop stops at the first difference or at the end
// of a, so the last test is true only when both strings end together: "ab" against "abc" compares
// 0 with 'c' and fails. A null never matches, not even another null.
bool WideEqual(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) return false;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// List texts: control, value id, text, greyed text (0 = same), measuring text.
struct ListTextRow {
  WORD control;
  WORD value;
  WORD text;
  WORD greyedText;
  WORD altText;
};
constexpr ListTextRow kListTexts[] = {
    {2937, 13137, 7447, 7451, 0},
    {2937, 13138, 7446, 7450, 0},
    {2937, 13139, 7445, 7449, 0},
    {2937, 13140, 7448, 7452, 0},
};

// Control captions: 0xFFFF = no caption.
struct CaptionRow {
  WORD control;
  WORD stringId;
};
// A row with 0xFFFF is not the same as no row: the first makes 0xFFFF the pending caption id, the
// second leaves it 0.
constexpr CaptionRow kCaptions[] = {
    {2037, 0xFFFF}, {2038, 0xFFFF}, {2079, 0xFFFF}, {2080, 0xFFFF}, {2096, 0xFFFF},
    {2097, 0xFFFF}, {2114, 0xFFFF}, {2115, 0xFFFF}, {2714, 0xFFFF}, {2715, 0xFFFF},
    {2003, 13187},  {2002, 0xFFFF}, {2140, 13191},  {2143, 13189},  {2144, 13190},
    {2502, 13192},  {2503, 13193},  {2792, 13194},  {2802, 13195},  {2803, 13196},
    {2922, 0xFFFF}, {2923, 0xFFFF}, {3114, 0xFFFF}, {3115, 0xFFFF},
};

// User paper table: index -> paper value.
constexpr LONG kUserPapers[] = {384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 256, 448};

constexpr WORD kJudgeKindItem = 1;
constexpr WORD kJudgeKindOperator = 3;
constexpr WORD kJudgeOpEnd = 10;

}  // namespace

const ModelListEntry* CtxFindModelByName(DriverContext* ctx, const WCHAR* name) {
  const ModelList* list = ModelsOf(ctx);
  if (list == nullptr) return nullptr;
  for (int i = 0; i < list->count; ++i) {
    if (WideEqual(list->entries[i].driverName, name)) return &list->entries[i];
  }
  return nullptr;
}

const ModelListEntry* CtxGetModelEntry(DriverContext* ctx, int n) {
  const ModelList* list = ModelsOf(ctx);
  return (list && n >= 0 && n < list->count) ? &list->entries[n] : nullptr;
}

int CtxGetModelCount(DriverContext* ctx) {
  const ModelList* list = ModelsOf(ctx);
  return list ? list->count : 0;
}

// Searches the model list by the WorkArea's driver name on each call, whereas CtxHasModelFlag
// tests the flags already stored in the WorkArea.
DWORD CtxLookupModelFlags(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  const ModelListEntry* m = wa ? CtxFindModelByName(ctx, wa->driverName) : nullptr;
  return m ? m->modelFlags : 0;
}

int CtxHasModelFlag(DriverContext* ctx, DWORD mask) {
  WorkArea* wa = CtxWork(ctx);
  // One common bit is enough when mask holds several; a mask of 0 gives 0.
  return (wa && (wa->modelFlags & mask) != 0) ? 1 : 0;
}

int CtxSettingsLockBuilt(DriverContext* ctx) { return SysIsFeatureOn(ctx, 2) ? 1 : 0; }

const WCHAR* CtxGetPrinterSection(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  // Without a WorkArea the answer is an empty string, not null, so SysQueryPrintNotification can
  // convert it without a test.
  return wa ? wa->printerName : u"";
}

// ---------------------------------------------------------------------------
// Control state.

LONG CtxEvalControlEnable(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  if (control == nullptr) return 0;
  // Shifts the greyed field down to a plain number, the form in which modules receive and answer
  // it: with the field in bits 2-3, a state word of 0x0008 gives 2.
  LONG stored = (control->state & kControlGreyedMask) >> kControlGreyedShift;
  ModEvControlEnableArgs args{control, page, 0, stored, control->uiRecord};
  ModBroadcast(ctx, kModEvControlEnable, &args);
  // A module's decision is the answer at once (answering the stored state
  // instead would leave the control's window one decision behind, and a
  // refresh that compares the two would never show the new one). Otherwise
  // the caution judges of the control's feature decide; a control whose
  // feature has no UI record keeps its stored state.
  LONG result = args.handled ? args.state : stored;
  int judged = 0;
  if (!args.handled && CtxStepTable().controlCautionJudge(ctx, control, &judged)) result = judged;
  control->state = static_cast<WORD>((control->state & ~kControlGreyedMask) |
                                     ((args.state << kControlGreyedShift) & kControlGreyedMask));
  return result;
}

int CtxControlNeedsRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  if (control == nullptr) return 0;
  // Must be read before CtxEvalControlEnable runs, because that call rewrites the greyed bits of
  // control->state and the old value would be lost.
  LONG stored = (control->state & kControlGreyedMask) >> kControlGreyedShift;
  if (stored != CtxEvalControlEnable(ctx, page, control)) return 1;
  // Equal states can still need a redraw when a caution judge (last argument 0) names an item that
  // carries the change mark.
  return CtxStepTable().judgesUseChangedItem(ctx, control, 0) ? 1 : 0;
}

int CtxControlValueNeedsRefresh(DriverContext* ctx, ControlRecord* control) {
  if (control == nullptr) return 0;
  int disabled = 0;
  if (!CtxStepTable().optionDisabled(ctx, control, &disabled)) return 0;  // no feature record
  // Compared without a shift, so the mask has to cover the lowest bits to be on the same scale as
  // the judge's answer. Unlike the greyed check, nothing is written back to the control here.
  LONG stored = control->state & kControlDisabledMask;
  if (stored != disabled) return 1;
  return CtxStepTable().judgesUseChangedItem(ctx, control, 1) ? 1 : 0;
}

int RuleCodeUsesChangedItem(DriverContext* ctx, const WORD* code) {
  if (code == nullptr) return 0;
  // Walks two words at a time with no length limit, so the code must contain the (3, 10) pair or
  // the loop reads past its end. In {1, 120, 3, 10}, item 120 is checked first, then the end pair
  // returns 0. Other operators are stepped over.
  for (const WORD* p = code;; p += 2) {
    if (p[0] == kJudgeKindOperator && p[1] == kJudgeOpEnd) return 0;
    if (p[0] == kJudgeKindItem) {
      // An id without an item record is skipped and does not end the search.
      ItemRecord* r = ItemFindById(ctx, p[1]);
      if (r != nullptr && (r->state & kItemChangeMarkMask) == 1) return 1;
    }
  }
}

WORD CtxGetListItemTextId(const ControlRecord* control, WORD valueId) {
  if (control == nullptr) return 0;
  for (const ListTextRow& r : kListTexts) {
    if (r.control == control->controlId && r.value == valueId) {
      // Any non-zero greyed state selects the greyed text: control 2937 with value 13137 gives
      // 7451 when greyed and 7447 otherwise. The state is the one stored in the control; no judge
      // or module is asked here.
      bool greyed = (control->state & kControlGreyedMask) != 0;
      return (r.greyedText != 0 && greyed) ? r.greyedText : r.text;
    }
  }
  return 0;
}

WORD CtxGetListItemAltTextId(const ControlRecord* control, WORD valueId) {
  if (control == nullptr) return 0;
  for (const ListTextRow& r : kListTexts) {
    if (r.control == control->controlId && r.value == valueId) return r.altText;
  }
  return 0;
}

void CtxSetControlCaptionId(DriverContext* ctx, const ControlRecord* control) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  // Cleared before the search, so a null control or one without a row does not keep the caption of
  // the control handled before it.
  wa->pendingCaptionId = 0;
  if (control == nullptr) return;
  for (const CaptionRow& r : kCaptions) {
    if (r.control == control->controlId) {
      wa->pendingCaptionId = r.stringId;
      return;
    }
  }
}

void CtxClearControlCaptionId(DriverContext* ctx) {
  if (WorkArea* wa = CtxWork(ctx)) wa->pendingCaptionId = 0;
}

// ---------------------------------------------------------------------------
// User paper.

int GeoIsFreeSizePaper(LONG paper) { return paper >= 384 && paper <= 393 ? 1 : 0; }

int GeoFreeSizeSlotCount(DriverContext*) { return kFreeSizeSlots; }

// The two extra entries are the custom sizes 256 and 448, which follow the free sizes in
// kUserPapers.
int GeoUserPaperCount(DriverContext* ctx) { return GeoFreeSizeSlotCount(ctx) + 2; }

LONG GeoUserPaperIdAt(int index, int count) {
  constexpr int rows = sizeof(kUserPapers) / sizeof(kUserPapers[0]);
  // Both the caller's count and the table length limit the index: index 10 gives 256 with a count
  // of 12, but 0 with a count of 10. No row holds 0, so 0 always means no paper.
  if (index < 0 || index > count || index >= count || index >= rows) return 0;
  return kUserPapers[index];
}

int GeoFindUserPaperIndex(LONG paper, DriverContext* ctx) {
  constexpr int rows = sizeof(kUserPapers) / sizeof(kUserPapers[0]);
  int n = GeoUserPaperCount(ctx);
  for (int i = 0; i < n && i < rows; ++i) {
    if (kUserPapers[i] == paper) return i;
  }
  return -1;
}

// An answer of 0 is ambiguous, since it is also the index of paper 384. Code that must tell the
// two apart needs GeoFindUserPaperIndex and its -1.
int GeoGetUserPaperIndex(LONG paper, DriverContext* ctx) {
  const int i = GeoFindUserPaperIndex(paper, ctx);
  return i < 0 ? 0 : i;
}

void GeoFillCustomPaperInfo(DriverContext* ctx, LONG paper, int slot) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || slot < 0 || slot >= kFreeSizeSlots) return;
  WORD first;
  UINT stringId;
  // Each custom size has four consecutive items in the order width, length, tray, orientation:
  // 340-343 for paper 256 and 344-347 for paper 448. Any other paper leaves the slot untouched.
  if (paper == 256) {
    first = 340;
    stringId = 752;
  } else if (paper == 448) {
    first = 344;
    stringId = 753;
  } else {
    return;
  }
  FreeSizeRecord& r = wa->freeSizes[slot];
  WCHAR name[33];
  ResLoadString(ctx, stringId, name, 33, 0);
  ResWideToAnsi(r.name, name, static_cast<int>(sizeof r.name));
  r.width = ItemGetShownById(ctx, first);
  r.length = ItemGetShownById(ctx, static_cast<WORD>(first + 1));
  r.tray = static_cast<WORD>(ItemGetById(ctx, static_cast<WORD>(first + 2)));
  r.orient = static_cast<WORD>(ItemGetById(ctx, static_cast<WORD>(first + 3)));
}

int ItemIsCustomPaperInch(DriverContext* ctx) {
  return ItemGetById(ctx, ItemId::dmPaperSize) == 256 && !ItemIsUnitMm(ctx) ? 1 : 0;
}

int ItemIsCustomPaperMm(DriverContext* ctx) {
  return ItemGetById(ctx, ItemId::dmPaperSize) == 256 && ItemIsUnitMm(ctx) ? 1 : 0;
}

DWORD GeoInchToMmUp(DWORD a) {
  // The product is formed in 64 bits and rounded down; the loop then raises r until GeoMmToInch(r)
  // gives back a. For a = 1, 254 / 100 is 2, which converts back to 0, so r becomes 3, which
  // converts back to 1. For a = 100 the result 254 is exact and no step is taken.
  DWORD r = static_cast<DWORD>(static_cast<uint64_t>(a) * 254u / 100u);
  // At most a couple of steps: r * 100 / 254 is within one of a.
  for (int i = 0; i < 4 && static_cast<uint64_t>(r) * 100u / 254u < a; ++i) ++r;
  return r;
}

// Rounds down, so 253 gives 99. The 64-bit product matters from 42949673 upwards, where a * 100 no
// longer fits a DWORD.
DWORD GeoMmToInch(DWORD a) { return static_cast<DWORD>(static_cast<uint64_t>(a) * 100u / 254u); }

// ---------------------------------------------------------------------------
// Item helpers.

void ItemSetBidiValue(int, WORD id, LONG value, DriverContext* ctx) {
  // The build switch that clears values on code 1 is off.
  ItemSetById(ctx, id, value);
}

LONG ItemGetCustomFunc(DriverContext* ctx, WORD id) {
  if (id < ItemId::wdmCustomFunc0 || id > ItemId::wdmCustomFunc31) return 0;
  return static_cast<LONG>(ItemGetById(ctx, id));
}

int CapsHasCollate(DriverContext* ctx) {
  const CtxSteps& steps = CtxStepTable();
  // The first call only counts. Zero values and the -1 for exhausted memory both end here as no
  // choice.
  int count = steps.availableValues(ctx, ItemId::zdmSortType, nullptr, 0);
  if (count <= 0) return 0;
  auto* values = static_cast<LONG*>(SysAllocZeroed(sizeof(LONG) * static_cast<SIZE_T>(count)));
  if (values == nullptr) return 0;
  // Gives 0 if the values no longer fit the buffer, and the answer is then 0 too.
  int got = steps.availableValues(ctx, ItemId::zdmSortType, values, count);
  // Two or more values are a choice in themselves; a single one counts only when it is not 0.
  int answer = (got > 1 || (got == 1 && values[0] != 0)) ? 1 : 0;
  SysFree(values);
  return answer;
}

void SysQueryPrintNotification(DriverContext* ctx, DWORD flags) {
  typedef DWORD (*CapabilityFn)(const char* printer, DWORD* word);
  typedef DWORD (*ValueFn)(DWORD* word);

  WCHAR path[kPathChars];
  UINT n = GetSystemDirectoryW(path, kPathChars);
  HMODULE lib = nullptr;
  // The appended name takes 16 characters and a terminator, so a margin of 20 leaves room for it.
  // A length of 0 means the call failed, and a length beyond the buffer means path was not filled.
  if (n > 0 && n < static_cast<UINT>(kPathChars) - 20) {
    ResWideAppend(path, kPathChars, u"\\norvanotify.dll");
    // With a full path, LoadLibraryW does not search other folders for this library.
    lib = LoadLibraryW(path);
  }
  auto capability = lib ? reinterpret_cast<CapabilityFn>(
                              GetProcAddress(lib, "NMGetPrintNotificationCapability"))
                        : nullptr;
  auto value = lib ? reinterpret_cast<ValueFn>(GetProcAddress(lib, "NMGetPrintNotificationValue"))
                   : nullptr;
  DWORD word = 0;
  bool supported = false;
  // A library that lacks either function counts as not supporting notifications.
  if (capability != nullptr && value != nullptr) {
    char printer[260];
    ResWideToAnsi(printer, CtxGetPrinterSection(ctx), sizeof printer);
    printer[sizeof printer - 1] = 0;  // a name of 260 bytes has no terminator of its own
    supported = capability(printer, &word) == 0;
  }
  if (supported) {
    // Bit 0 stands for job completion and bit 1 for job errors, so a word of 2 sets the first item
    // to 0 and the second to 1.
    ItemSetById(ctx, ItemId::zdmSupportFunc2SelectJobComplete, word & 1);
    ItemSetById(ctx, ItemId::zdmSupportFunc2SelectJobErr, (word >> 1) & 1);
    DWORD on = 0;
    // When flags bit 1 is set or the query fails, the two on/off items keep their present values.
    if (!(flags & 2) && value(&on) == 0) {
      ItemSetById(ctx, ItemId::zdmFunc2SelectJobComplete, on & 1);
      ItemSetById(ctx, ItemId::zdmFunc2SelectJobErr, (on >> 1) & 1);
    }
  } else {
    // Only the support items are cleared; the on/off items stay as they were.
    ItemSetById(ctx, ItemId::zdmSupportFunc2SelectJobComplete, 0);
    ItemSetById(ctx, ItemId::zdmSupportFunc2SelectJobErr, 0);
  }
  // Released last, because capability and value point into the library and must not be called
  // after this.
  if (lib != nullptr) FreeLibrary(lib);
}

LONG SysTsImportByFeature(int bit, DWORD, DriverContext* ctx) {
  // Bit 0 names the first import variant, which this system does not
  // build (and the feature bitmap leaves off); bit 7 the second.
  if (!SysIsFeatureBuilt(static_cast<unsigned>(bit))) return 0;
  // Bit 7 is the only one that leads to an import; any other built feature falls through to 0.
  if (bit == 7) return TsImportByConnectEx(ctx);
  return 0;
}
