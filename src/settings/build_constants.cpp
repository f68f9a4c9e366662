// The build's ModelRecord, model list, companion files and model codes.
#include "settings/build_constants.h"

#include <cstring>
#include <vector>

#include "settings/context.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"

namespace {

constexpr ModelListEntry kModels[] = {{u"TERVOX MODELC ZEMA", 0x00050003, 1, 1}};
// The count is written by hand, so it has to change together with the rows of kModels.
constexpr ModelList kModelList = {1, kModels};

// The initializer is positional and must follow the field order of ModelRecord. Neighbouring
// fields often share a type, so two swapped values can still compile and end up under the wrong
// names.
constexpr ModelRecord kModel = {
    0x0401, 0x0400, u"zemaprinter.ini", u"zemaport.dll", 0x7F03, 999, 1, 4, 90, 600, 0,
    // dmOrientation, dmPaperSize, dmPaperLength, dmPaperWidth, dmScale, dmCopies,
    // dmDefaultSource, dmPrintQuality, dmColor, dmDuplex, dmYResolution,
    // dmTTOption, dmCollate
    {1, 9, 0, 0, 100, 1, 7, 600, 1, 1, 600, 3, 0},
    u"A4", 1, 1, 1, 1, {1, 1000, 1, 999}, 0x76697270, 0, 322, 90, 0, 600, 600,
    0, 0, 0, 9, 0, 0, {16, 32}, u"01.00", u"01.00", u"JP", u"", u"zemadriver.ini",
    u"norvashared.dll", u"zemaexc.DLL", nullptr, u"zemamodelres.dll", u"", u"9.00", 322,
    3022, 14408, 6992, 59528, u"norvainst.ini", &kModelList};

// Both kinds list the same 15 files, though norvainst.dll comes second in one and last in the
// other. The table carries no count, so the zero row must stay last for a walker to know where to
// stop.
constexpr DriverFileRow kDriverFiles[] = {
    {2, u"norvamon.dll"},    {2, u"norvainst.dll"},   {2, u"zemamodelres.dll"},
    {2, u"norvadb.dll"},     {2, u"norvamfres.dll"},  {2, u"norvabidi.dll"},
    {2, u"norvatrkb64.dll"}, {2, u"norvatrkfmt.dll"}, {2, u"norvatrack.dll"},
    {2, u"zemaecl.dll"},     {2, u"norvadrvlog.dll"}, {2, u"norvadrvinf.dll"},
    {2, u"norvajobui.exe"},  {2, u"norvajc.dll"},     {2, u"norvaprint.dll"},
    {1, u"norvamon.dll"},    {1, u"zemamodelres.dll"}, {1, u"norvadb.dll"},
    {1, u"norvamfres.dll"},  {1, u"norvabidi.dll"},   {1, u"norvatrkb64.dll"},
    {1, u"norvatrkfmt.dll"}, {1, u"norvatrack.dll"},  {1, u"zemaecl.dll"},
    {1, u"norvadrvlog.dll"}, {1, u"norvadrvinf.dll"}, {1, u"norvajobui.exe"},
    {1, u"norvajc.dll"},     {1, u"norvaprint.dll"},  {1, u"norvainst.dll"},
    {0, nullptr}};

}  // namespace

const ModelRecord* TabGetModelRecord() { return &kModel; }

const DriverFileRow* TabGetDriverFiles() { return kDriverFiles; }

// The driver type is ignored, so every type gets the same text.
const char* TabGetDefaultModelCode(uint8_t) { return "a5f1060006c025"; }

// ---------------------------------------------------------------------------
// Model rules that set items of a context.

namespace {

// The printer's driver name as the context cached it, or null when the
// printer information gave none.
const WCHAR* DriverName(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  // A missing WorkArea and an empty name both become null, which leaves callers a single case to
  // test. The pointer refers into the WorkArea and is no copy.
  return (wa != nullptr && wa->driverName[0] != 0) ? wa->driverName : nullptr;
}

bool SameText(const WCHAR* a, const char16_t* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  // The loop stops at the first difference or at the end of a, so this holds only when both texts
  // end together. A mere prefix such as "NORVA" fails, and case matters.
  return *a == *b;
}

}  // namespace

void ItemSetModelCode(DriverContext* ctx) {
  ItemRecord* rec = nullptr;
  const uint8_t driverType = static_cast<uint8_t>(ItemGetById(ctx, ItemId::zdmDriverType));
  const char* text = TabGetDefaultModelCode(driverType);
  ItemGetById(ctx, ItemId::zdmOther, &rec);
  const WCHAR* driver = DriverName(ctx);
  // The record is needed for the size of the buffer, so without it nothing is stored either.
  if (rec == nullptr || driver == nullptr) return;
  // The item copies its whole size from the argument, so the text goes into
  // a zero-filled buffer of exactly that size.
  const size_t size = ItemDescSize(rec->desc);
  std::vector<char> buffer(size, 0);
  if (SameText(driver, u"NORVA MODELA ZEMA")) text = kModelACodeText;
  // Copying at most size - 1 characters keeps the last zero of the buffer as terminator: an item
  // of 8 bytes would get the first 7 characters.
  std::strncpy(buffer.data(), text, size > 0 ? size - 1 : 0);
  ItemSetById(ctx, ItemId::zdmOther, reinterpret_cast<ItemValue>(buffer.data()));
}

void ItemPickBalanceMacro(int32_t resolution, DriverContext* ctx) {
  // Only the value 1 counts as locked, whereas any non-zero user macro setting blocks the change.
  if (ItemGetById(ctx, ItemId::zdmLock000InfoBitResolution) == 1 || ItemGetById(ctx, ItemId::zdmUseUserMacro) != 0)
    return;
  const bool standard = resolution == 200 || resolution == 300 || resolution == 400 || resolution == 600;
  ItemSetById(ctx, ItemId::zdmBalanceMacro, standard ? 17 : 18);
}

void ItemSet1StepOptionNum(uint16_t optionItem, int32_t code, uint32_t* state, DriverContext* ctx) {
  if (optionItem != ItemId::zdmSourceOptionType1Step || (code != 105 && code != 106) || state == nullptr) return;
  const ItemValue address = ItemGetById(ctx, ItemId::zdmAddressType);
  const uint32_t s = *state;
  // 0 means that no rule matched, in which case the item and *state both stay untouched.
  uint32_t result = 0;
  if (address == 1) {
    if (code == 105 && s == 0) result = 1;
    else if (code == 106 && (s == 0 || s == 1)) result = 2;
  } else if (address == 0) {
    // With address type 0, code 105 takes state 0 to 3 and a following 106 takes it to 4. Another
    // 105 then matches nothing, so 4 stays.
    if (code == 105 && (s == 0 || s == 1)) result = 3;
    else if (code == 106 && (s == 0 || s == 1 || s == 3)) result = 4;
  }
  if (result == 0) return;
  ItemSetById(ctx, ItemId::zdm1StepOptionNum, result);
  *state = result;
}
