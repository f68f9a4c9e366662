// The PJL-line handle's lists: the values a command variable may take, the
// installed options, a device value and the stamps' watermark lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "api/exc_handle.h"
#include "api/zemaexc_pjl.h"
#include "datafile/image_format.h"
#include "devmode/caps_values.h"
#include "rules/judge_computed.h"
#include "settings/context.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "storage/settings_kept.h"
#include "storage/user_lists.h"
#include "variants/export.h"

namespace {

constexpr const char* kForceFeedValues[] = {"SEF", "LEF", "ALL"};

// A list of NUL-ended texts; a name already listed is not repeated.
struct ValueList {
  PjlText text;
  bool Has(const char* name) const {
    for (const char* p = text.data(); p < text.data() + text.size(); p += strlen(p) + 1)
      if (strcmp(p, name) == 0) return true;
    return false;
  }
  void Add(const char* name) {
    if (name && *name && !Has(name)) text.Append(name, strlen(name) + 1);
  }
};

// The first FORCEFEED value the finisher's position allows.
const char* AllowedForceFeed(ExcHandle* h) {
  const LONG c = JudgeFinishPosClass(h->ctx);
  if (c == 1 || c == 3) return "SEF";
  if (c == 2) return "LEF";
  return "ALL";
}

void ListRows(ExcHandle* h, const PjlVariable* var, bool availOnly, bool aliasFilter, ValueList* out) {
  if (!var->values) return;
  for (int32_t i = 0; i < var->values->count; ++i) {
    const PjlValue& row = var->values->rows[i];
    const bool alias = (row.flags & kPjlValueAlias) != 0;
    if (availOnly) {
      if (alias && !row.conditions) continue;
      if (ExcTryValue(h, var, &row, nullptr)) out->Add(row.name);
      continue;
    }
    if (aliasFilter && alias) continue;
    if ((var->queryFlags & kPjlQueryOption) && !CapsEvalMappedConditions(h->ctx, row.conditions)) continue;
    out->Add(row.name);
  }
}

// The data-file record of a variable, or false.
bool RecordOf(ExcHandle* h, const PjlVariable* var, UiRecord* ui) {
  const DWORD off = ExcFindUiRecord(h->ctx, var->itemId);
  if (!off) return false;
  *ui = ImgRec<UiRecord>(h->ctx->image, off);
  return true;
}

void ListDataFileOptions(ExcHandle* h, const PjlVariable* var, bool availOnly, ValueList* out) {
  UiRecord ui{};
  if (!RecordOf(h, var, &ui)) return;
  const DataImage* image = h->ctx->image;
  for (DWORD off = ui.options, n = 0; off && n < 4096; ++n) {
    const OptionNode node = ImgRec<OptionNode>(image, off);
    const char* text = ImgStr(image, node.text);
    if (text && strlen(text) < kPjlTokenField && (!availOnly || ExcTryValue(h, var, nullptr, text)))
      out->Add(text);
    if (node.next == off) break;
    off = node.next;
  }
}

void ListDataFileBooleans(ExcHandle* h, const PjlVariable* var, bool availOnly, ValueList* out) {
  UiRecord ui{};
  if (!RecordOf(h, var, &ui) || !ui.options) return;
  const BooleanBlock b = ImgRec<BooleanBlock>(h->ctx->image, ui.options);
  for (DWORD off : {b.textFalse, b.textTrue}) {
    const char* text = ImgStr(h->ctx->image, off);
    if (text && strlen(text) < kPjlTokenField && (!availOnly || ExcTryValue(h, var, nullptr, text)))
      out->Add(text);
  }
}

// A number as the variable writes it, into the list (numbers may repeat).
void AddNumber(ValueList* out, LONG v) {
  char text[16];
  snprintf(text, sizeof(text), "%d", v);
  out->text.Append(text, strlen(text) + 1);
}

// The value the settings keep when the shown value is set, in PJL units.
LONG ClampTrial(ExcHandle* h, const PjlVariable* var, LONG pjlValue) {
  BYTE* dm = CtxGetDevmode(h->ctx);
  char text[16];
  snprintf(text, sizeof(text), "%d", pjlValue);
  if (!dm) return pjlValue;
  BYTE saved[1236];
  static_assert(sizeof(saved) >= 1236);
  memcpy(saved, dm, sizeof(saved));
  ExcHandle probe = *h;  // slots are not touched: only the item is written
  BYTE flags[kExcSlotCount + 1];
  LONG values[kExcSlotCount + 1];
  memcpy(flags, h->slotFlags, sizeof(flags));
  memcpy(values, h->slotValues, sizeof(values));
  probe.slotFlags = flags;
  probe.slotValues = values;
  ExcApplyLine(&probe, var, text, false);
  char out[kPjlTokenField];
  LONG result = pjlValue;
  if (ExcFormatUiValue(h, var, ItemGetShownById(h->ctx, static_cast<WORD>(var->itemId)), out))
    result = static_cast<LONG>(strtol(out, nullptr, 10));
  memcpy(dm, saved, sizeof(saved));
  return result;
}

void ListNumberRange(ExcHandle* h, const PjlVariable* var, bool availOnly, ValueList* out) {
  const PjlRange* range = var->range;
  if (availOnly && range && !CapsEvalConditions(h->ctx, range->conditions)) return;
  if (var->type & kPjlTypeDataFile) {
    UiRecord ui{};
    if (!RecordOf(h, var, &ui) || !ui.options || (ui.type & ~kUiIdentity) != kUiNumeric) return;
    const NumericBlock n = ImgRec<NumericBlock>(h->ctx->image, ui.options);
    char lo[kPjlTokenField], hi[kPjlTokenField];
    ExcFormatUiValue(h, var, n.minimum, lo);
    ExcFormatUiValue(h, var, n.maximum, hi);
    LONG minimum = static_cast<LONG>(strtol(lo, nullptr, 10));
    LONG maximum = static_cast<LONG>(strtol(hi, nullptr, 10));
    if (availOnly) {
      minimum = ClampTrial(h, var, minimum);
      maximum = ClampTrial(h, var, maximum);
    }
    AddNumber(out, minimum);
    AddNumber(out, maximum);
    AddNumber(out, n.param3);
    return;
  }
  if (!range) return;
  AddNumber(out, range->minimum);
  AddNumber(out, range->maximum);
  AddNumber(out, range->maximum);
}

// Ends a list with its extra NUL and hands it out.
int32_t Answer(ValueList* list, uint32_t size, char* buf, uint32_t* len) {
  if (list->text.size() > 0) list->text.AppendNul();
  if (list->text.failed()) {
    if (len) *len = 0;
    return -1;
  }
  return ExcCopyOut(list->text.data(), static_cast<uint32_t>(list->text.size()), size, buf, len);
}

}  // namespace

ZEMA_EXPORT int32_t ExcGetCommandValue(ExcHandle* h, const char* name, int32_t availOnly, uint32_t size,
                                       char* buf, uint32_t* len) {
  if (!h) return -1;
  if (len) *len = 0;
  const PjlVariable* var = ExcFindVariable(h, name, kPjlQueryCommand);
  if (!var || (availOnly && !ExcIsVariableActive(h, var))) return 0;
  ValueList list;
  const bool avail = availOnly != 0;
  if (var->type == kPjlTypeForceFeed) {
    if (avail) list.Add(AllowedForceFeed(h));
    else for (const char* v : kForceFeedValues) list.Add(v);
  } else if (var->format == kPjlFormatNames) {
    if (var->type & kPjlTypeDataFile) ListDataFileOptions(h, var, avail, &list);
    else ListRows(h, var, avail, true, &list);
  } else if (var->format == kPjlFormatBoolean) {
    if (var->type & kPjlTypeDataFile) ListDataFileBooleans(h, var, avail, &list);
    else ListRows(h, var, avail, false, &list);
  } else if (var->format == kPjlFormatNumber) {
    ListNumberRange(h, var, avail, &list);
  }
  return Answer(&list, size, buf, len);
}

ZEMA_EXPORT int32_t ExcGetPrinterOption(ExcHandle* h, const char* name, uint32_t size, char* buf,
                                        uint32_t* len) {
  if (!h) return -1;
  if (len) *len = 0;
  const PjlVariable* var = ExcFindVariable(h, name, kPjlQueryOption);
  if (!var || !var->values) return 0;
  ValueList list;
  for (int32_t i = 0; i < var->values->count; ++i) {
    const PjlValue& row = var->values->rows[i];
    if (ExcIsValueAvailable(h, var, &row)) list.Add(row.name);
  }
  return Answer(&list, size, buf, len);
}

ZEMA_EXPORT int32_t ExcGetPrinterValue(ExcHandle* h, const char* name, uint32_t size, char* buf,
                                       uint32_t* len) {
  if (!h) return -1;
  if (len) *len = 0;
  const PjlVariable* var = ExcFindVariable(h, name, kPjlQueryValue);
  if (!var || !CapsEvalConditions(h->ctx, var->actions)) return 0;
  char text[kPjlTokenField];
  if (!ExcFormatValue(h, var, text)) return 0;
  return ExcCopyOut(text, static_cast<uint32_t>(strlen(text) + 1), size, buf, len);
}

namespace {

// One line of a stamp in the watermark list: the kind of stamp it belongs
// to (0 text, 1 image, 16 both), the rows skipped after it (the page range
// after the page choice), how the value is written and the item.
struct WatermarkRow {
  BYTE kind;
  BYTE skip;
  WORD format;
  WORD item;
};
constexpr BYTE kWatermarkBoth = 16;
constexpr WORD kWatermarkFixed = 256;  // the fixed line WMKORDER = PAPER
constexpr WORD kWatermarkPageItem = ItemId::wdmWmPage;

// In the order the printer takes them; the item's data-file record gives
// the line's command text.
constexpr WatermarkRow kWatermarkRows[] = {
    {0, 0, kPjlFormatString, ItemId::wdmWmChar},     {1, 0, kPjlFormatString, ItemId::wdmWmImage},
    {16, 2, kPjlFormatBoolean, ItemId::wdmWmPage},   {16, 0, kPjlFormatNumber, ItemId::wdmWmStartPage},
    {16, 0, kPjlFormatNumber, ItemId::wdmWmEndPage}, {16, 0, kWatermarkFixed, 0},
    {16, 0, kPjlFormatNames, ItemId::wdmWmPosi},     {16, 0, kPjlFormatBoolean, ItemId::wdmWmOpaque},
    {0, 0, kPjlFormatNumber, ItemId::wdmWmDensity},  {1, 0, kPjlFormatNumber, ItemId::wdmWmFontScale},
    {0, 0, kPjlFormatNames, ItemId::wdmWmEffect},    {0, 0, kPjlFormatNumber, ItemId::wdmWmAngle},
    {0, 0, kPjlFormatString, ItemId::wdmWmFontName}, {0, 0, kPjlFormatNumber, ItemId::wdmWmFontPoint},
    {0, 0, kPjlFormatNames, ItemId::wdmWmFontStyle}, {0, 0, kPjlFormatNumber, ItemId::wdmWmColorR},
    {0, 0, kPjlFormatNumber, ItemId::wdmWmColorG},   {0, 0, kPjlFormatNumber, ItemId::wdmWmColorB},
};
static_assert(std::size(kWatermarkRows) == 18);

// The value text of a row's item: a number as its shown value, a choice as
// its option's text (a two-valued choice of the data file may be a pick
// list), a text quoted. False when it formats to nothing.
bool WatermarkValue(ExcHandle* h, const WatermarkRow& row, const UiRecord& ui, char out[kPjlTokenField]) {
  const LONG shown = ItemGetShownById(h->ctx, row.item);
  if (row.format == kPjlFormatNumber) {
    snprintf(out, kPjlTokenField, "%d", static_cast<int>(shown));
    return true;
  }
  PjlVariable var{};
  var.itemId = row.item;
  var.format = row.format;
  if (row.format == kPjlFormatBoolean && (ui.type & kUiPickOne)) var.format = kPjlFormatNames;
  if (row.format == kPjlFormatNames && (ui.type & kUiBoolean)) var.format = kPjlFormatBoolean;
  return ExcFormatUiValue(h, &var, shown, out);
}

// A stamp's lines: every row of its kind or of both kinds. A row's line is
// its command prefix (without the quote that ends it), the value and the
// suffix (without the quote that starts it); a row without a data-file
// record, or whose value formats to nothing, writes nothing and skips
// nothing.
void ExcWriteWatermarks(ExcHandle* h, int32_t kind, PjlText* out) {
  const DataImage* image = h->ctx->image;
  const BYTE wanted = kind != 0 ? 1 : 0;
  for (size_t i = 0; i < std::size(kWatermarkRows); ++i) {
    const WatermarkRow& row = kWatermarkRows[i];
    if (row.kind != wanted && row.kind != kWatermarkBoth) continue;
    if (row.format == kWatermarkFixed) {
      out->AppendSetLine("WMKORDER", "PAPER");
      continue;
    }
    const DWORD off = ExcFindUiRecord(h->ctx, row.item);
    if (off == 0) continue;
    const UiRecord ui = ImgRec<UiRecord>(image, off);
    char value[kPjlTokenField];
    if (!WatermarkValue(h, row, ui, value) || value[0] == 0) continue;
    const CommandPair pair = ui.commands ? ImgRec<CommandPair>(image, ui.commands) : CommandPair{};
    const char* prefix = ImgStr(image, pair.prefix);
    const char* suffix = ImgStr(image, pair.suffix);
    if (prefix != nullptr) {
      size_t n = strlen(prefix);
      if (n > 0 && prefix[n - 1] == '"') --n;
      out->Append(prefix, n);
    }
    out->Append(value);
    if (suffix != nullptr) out->Append(suffix[0] == '"' ? suffix + 1 : suffix);
    // The page range follows only a stamp on chosen pages (the page
    // choice's stored value 1; its shown value is a value id, never 0).
    if (row.skip != 0 && !(row.item == kWatermarkPageItem && ItemGetById(h->ctx, row.item) != 0)) i += row.skip;
  }
}

}  // namespace

// The stored stamps of a kind, each loaded on a copy of the settings that
// is put back afterwards: one NUL-ended block of lines per stamp, and a NUL
// after the last block; nothing at all without a stamp of that kind.
ZEMA_EXPORT int32_t ExcGetWaterMarkList(ExcHandle* h, int32_t kind, uint32_t size, char* buf,
                                        uint32_t* len) {
  if (!h) return -1;
  if (len) *len = 0;
  if (!h->ctx || !h->ctx->image) return ExcCopyOut("", 0, size, buf, len);
  PjlText text;
  {
    SettingsKept kept(h->ctx);
    const int count = ListGetStampCount(h->ctx);
    for (int n = 0; n < count; ++n) {
      if (!ListLoadStamp(h->ctx, n)) continue;
      const LONG stampKind = static_cast<LONG>(ItemGetById(h->ctx, ItemId::zdmWmKind));
      if (!((stampKind == 1 && kind == 0) || (stampKind == 2 && kind != 0))) continue;
      ExcWriteWatermarks(h, kind, &text);
      text.AppendNul();
    }
  }
  if (text.size() > 0) text.AppendNul();
  if (text.failed()) return -1;
  return ExcCopyOut(text.data(), static_cast<uint32_t>(text.size()), size, buf, len);
}
