// The three PJL variable tables of the models. Action and condition rows are
// chained through next; a chain is written as one array whose rows point at
// their successor, so every list is a single static object.
#include "devmode/model_pjl_tables.h"

#include <cstddef>
#include <iterator>

#include "settings/context.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"

namespace {

// Builds the constant tables from the bottom up: condition and action chains, value rows, counted
// value lists, variable rows and finally three tables. Each level points at the one before, so
// everything is static, callers free nothing and the pointers stay good for the whole run. The
// functions at the end choose a table by driver name, and separately give a row count by model
// type or the length of a known value list. List takes its count from the array, while the table
// counts are written by hand and guarded by assertions.
template <typename T, size_t N>
constexpr PjlValueList List(const T (&rows)[N]) {
  // N is deduced from the array, so adding a value row needs no count to be changed.
  return {static_cast<int32_t>(N), rows};
}

// ---- Conditions and actions shared by several values.
const PjlCondition kWhenDuplex[] = {{nullptr, 0, ItemId::zdmFuncSelectDuplex, 1}};
// The opposite of kWhenDuplex, so a value with one of these conditions is never offered together
// with a value that has the other.
const PjlCondition kWhenSimplex[] = {{nullptr, 0, ItemId::zdmFuncSelectDuplex, 0}};
// Ties the enclosure values to the switch that the kNup action chains below turn on or off.
const PjlCondition kWhenNupOn[] = {{nullptr, 0, ItemId::zdmFuncSelectNup, 1}};
// One-step feed unit installed with a given unit count.
const PjlCondition kOneStep1[] = {{&kOneStep1[1], 1, ItemId::zdmSourceOptionType1Step, 1},
                                  {nullptr, 0, ItemId::zdm1StepOptionNum, 1}};
// Flag 1 on the first row joins it to the second: the unit must be installed and its count must be
// exactly 2. A count of 3 does not satisfy it, so a value valid for several counts needs a row for
// each.
const PjlCondition kOneStep2[] = {{&kOneStep2[1], 1, ItemId::zdmSourceOptionType1Step, 1},
                                  {nullptr, 0, ItemId::zdm1StepOptionNum, 2}};
// Used by the model C tray list only, for TRAY3 with three units.
const PjlCondition kOneStep3[] = {{&kOneStep3[1], 1, ItemId::zdmSourceOptionType1Step, 1},
                                  {nullptr, 0, ItemId::zdm1StepOptionNum, 3}};
// Used by the model C tray list only, by both its TRAY3 alias row and its TRAY4 row.
const PjlCondition kOneStep4[] = {{&kOneStep4[1], 1, ItemId::zdmSourceOptionType1Step, 1},
                                  {nullptr, 0, ItemId::zdm1StepOptionNum, 4}};
// Sorting needs the hard disk or one of three memory sizes.
const PjlCondition kSortDefault[] = {{&kSortDefault[1], 0, ItemId::zdmOutputOptionTypeHDD, 1},
                                     {&kSortDefault[2], 0, ItemId::zdmPrinterMemory, 160},
                                     {&kSortDefault[3], 0, ItemId::zdmPrinterMemory, 224},
                                     {nullptr, 0, ItemId::zdmPrinterMemory, 352}};
// All flags are 0, so one matching row is enough. Without a hard disk, a memory value of 256
// passes here through the third row but fails kSortDefault, which looks for 160, 224 or 352. The
// comparison is for equality, not for a minimum.
const PjlCondition kSortLarge[] = {{&kSortLarge[1], 0, ItemId::zdmOutputOptionTypeHDD, 1},
                                   {&kSortLarge[2], 0, ItemId::zdmPrinterMemory, 192},
                                   {&kSortLarge[3], 0, ItemId::zdmPrinterMemory, 256},
                                   {nullptr, 0, ItemId::zdmPrinterMemory, 384}};
// The scale ranges: a row for item 0 that never holds, then a one-step
// feed unit installed with four units.
const PjlCondition kScaleRange[] = {{&kScaleRange[1], 0, 0, 1},
                                    {&kScaleRange[2], 1, ItemId::zdmSourceOptionType1Step, 1},
                                    {nullptr, 0, ItemId::zdm1StepOptionNum, 4}};

// Actions move a second item along with the variable's own: COLLATE = SORT puts 1 in zdmSortType
// and, through this chain, 1 in zdmFuncSelectSort.
const PjlAction kSortOn[] = {{nullptr, 0, ItemId::zdmFuncSelectSort, 1}};
// Goes with a row flagged kPjlValueOff, so the switch is cleared while zdmSortType keeps its last
// value.
const PjlAction kSortOff[] = {{nullptr, 0, ItemId::zdmFuncSelectSort, 0}};
// Shared by both scaling kinds; the kind itself is the value of the row that uses this chain.
const PjlAction kScaleOn[] = {{nullptr, 0, ItemId::zdmFuncSelectScale, 1}};
const PjlAction kScaleOff[] = {{nullptr, 0, ItemId::zdmFuncSelectScale, 0}};
// Clears only the switch; zdmNUPPOSTKind keeps what an earlier N-up value left there.
const PjlAction kNupOff[] = {{nullptr, 0, ItemId::zdmFuncSelectNup, 0}};
// Two linked steps: the kind number, then the switch. The kinds run 1, 2, 3, 4 for 2, 4, 9 and 16
// pages, so the number is a position in that series and not the page count.
const PjlAction kNup2[] = {{&kNup2[1], 0, ItemId::zdmNUPPOSTKind, 1},
                           {nullptr, 0, ItemId::zdmFuncSelectNup, 1}};
const PjlAction kNup4[] = {{&kNup4[1], 0, ItemId::zdmNUPPOSTKind, 2},
                           {nullptr, 0, ItemId::zdmFuncSelectNup, 1}};
const PjlAction kNup9[] = {{&kNup9[1], 0, ItemId::zdmNUPPOSTKind, 3},
                           {nullptr, 0, ItemId::zdmFuncSelectNup, 1}};
const PjlAction kNup16[] = {{&kNup16[1], 0, ItemId::zdmNUPPOSTKind, 4},
                            {nullptr, 0, ItemId::zdmFuncSelectNup, 1}};
// Besides choosing macro 17, this clears zdmUseUserMacro, so picking a resolution also drops a
// user macro setting. kRes1200 does the same with 18.
const PjlAction kRes600[] = {{&kRes600[1], 0, ItemId::zdmBalanceMacro, 17},
                             {nullptr, 0, ItemId::zdmUseUserMacro, 0}};
const PjlAction kRes1200[] = {{&kRes1200[1], 0, ItemId::zdmBalanceMacro, 18},
                              {nullptr, 0, ItemId::zdmUseUserMacro, 0}};
// Stands in the actions column of the USERCODE variable, not of a value, because a user code is
// free text and has no value rows.
const PjlAction kUserCodeReported[] = {{nullptr, 0, ItemId::zdmLogCodeUse, 1}};

// Value rows: {flags, value, name, variable name, actions, conditions, extra}.
#define V(value, name) {0, value, name, nullptr, nullptr, nullptr, nullptr}
// The variable-name column stays null in both V and VA; a row that needs it, as in kForceFeed, is
// written out in braces.
#define VA(flags, value, name, actions, conditions) {flags, value, name, nullptr, actions, conditions, nullptr}

// Only SORT depends on the hardware. OFF has no conditions, so it does not vanish on a printer
// without disk or memory.
const PjlValue kCollateDefault[] = {VA(0, 1, "SORT", kSortOn, kSortDefault),
                                    VA(kPjlValueOff, 0, "OFF", kSortOff, nullptr)};
const PjlValue kCollateLarge[] = {VA(0, 1, "SORT", kSortOn, kSortLarge),
                                  VA(kPjlValueOff, 0, "OFF", kSortOff, nullptr)};
// The single row is an alias with value 0.
const PjlValue kOutbin[] = {VA(kPjlValueAlias, 0, "MANUAL", nullptr, nullptr)};
// The item numbers do not follow the tray names: TRAY2 is 3 and TRAY3 is 2. TRAY2 appears twice
// with the same number because each condition chain names one unit count. With one unit the first
// row applies; with two, the alias row does and TRAY3 joins it.
const PjlValue kTray[] = {V(7, "ALL"), V(1, "TRAY1"), VA(0, 3, "TRAY2", nullptr, kOneStep1),
                          VA(kPjlValueAlias, 3, "TRAY2", nullptr, kOneStep2),
                          VA(0, 2, "TRAY3", nullptr, kOneStep2), V(4, "MULTI")};
// Here TRAY2 needs no unit. TRAY3 needs three or four units, hence its alias row, and TRAY4,
// stored as 256, needs four.
const PjlValue kTrayC[] = {V(7, "ALL"), V(1, "TRAY1"), V(3, "TRAY2"),
                           VA(0, 2, "TRAY3", nullptr, kOneStep3),
                           VA(kPjlValueAlias, 2, "TRAY3", nullptr, kOneStep4),
                           VA(0, 256, "TRAY4", nullptr, kOneStep4), V(4, "MULTI")};
const PjlValue kOnOff[] = {V(1, "ON"), V(0, "OFF")};
// Fourteen choices. Here CUSTOM is 256, while the PAPER variable stores 448 for the same word, so
// the two lists cannot be exchanged.
const PjlValue kTrayPaper1[] = {V(0, "NONE"), V(8, "A3"), V(9, "A4"), V(11, "A5"), V(70, "A6"),
                                V(43, "JPOST"), V(82, "JPOSTD"), V(12, "JISB4"), V(13, "JISB5"),
                                V(6, "HALFLETTER"), V(1, "LETTER"), V(5, "LEGAL"), V(3, "LEDGER"),
                                V(256, "CUSTOM")};
// Lacks the A6, JPOST, JPOSTD and HALFLETTER rows of tray 1.
const PjlValue kTrayPaper2[] = {V(0, "NONE"), V(8, "A3"), V(9, "A4"), V(11, "A5"), V(12, "JISB4"),
                                V(13, "JISB5"), V(1, "LETTER"), V(5, "LEGAL"), V(3, "LEDGER"),
                                V(256, "CUSTOM")};
// Holds the same fourteen sizes as tray 1, which is why model C cannot use kTrayPaper2.
const PjlValue kTrayPaper2C[] = {V(0, "NONE"), V(8, "A3"), V(9, "A4"), V(11, "A5"), V(70, "A6"),
                                 V(43, "JPOST"), V(82, "JPOSTD"), V(12, "JISB4"), V(13, "JISB5"),
                                 V(6, "HALFLETTER"), V(1, "LETTER"), V(5, "LEGAL"), V(3, "LEDGER"),
                                 V(256, "CUSTOM")};
// Repeats the ten rows of kTrayPaper2 as an array of its own, so tray 3 can change without
// touching tray 2.
const PjlValue kTrayPaper3[] = {V(0, "NONE"), V(8, "A3"), V(9, "A4"), V(11, "A5"), V(12, "JISB4"),
                                V(13, "JISB5"), V(1, "LETTER"), V(5, "LEGAL"), V(3, "LEDGER"),
                                V(256, "CUSTOM")};
const PjlValue kTrayPaper4[] = {V(0, "NONE"), V(8, "A3"), V(9, "A4"), V(11, "A5"), V(12, "JISB4"),
                                V(13, "JISB5"), V(1, "LETTER"), V(5, "LEGAL"), V(3, "LEDGER"),
                                V(256, "CUSTOM")};
// The tray 1 sizes plus JISB6, fifteen in all.
const PjlValue kMultiPaper[] = {V(0, "NONE"), V(8, "A3"), V(9, "A4"), V(11, "A5"), V(70, "A6"),
                                V(43, "JPOST"), V(82, "JPOSTD"), V(12, "JISB4"), V(13, "JISB5"),
                                V(88, "JISB6"), V(6, "HALFLETTER"), V(1, "LETTER"), V(5, "LEGAL"),
                                V(3, "LEDGER"), V(256, "CUSTOM")};
// Counts from 0, while kAplPageLayout uses 1 and 2 for the same two words. Swapping the lists
// would turn a stored 1 from LANDSCAPE into PORTRAIT.
const PjlValue kFeedOrient[] = {V(0, "PORTRAIT"), V(1, "LANDSCAPE")};
// Serves the tray media variables and MEDIATYPE alike, so a row added here shows up in all of
// them. CUSTOM1 to CUSTOM8 are 1024 plus their number, for example 1027 for CUSTOM3.
const PjlValue kMedia[] = {V(300, "PLAINORRECYCLED"), V(301, "AUTO"), V(1, "PLAIN"),
                           V(260, "RECYCLED"), V(258, "SPECIAL"), V(264, "COLOR"),
                           V(276, "ENVELOPE"), V(265, "LETTERHEAD"), V(262, "LABELS"),
                           V(2, "TRANSPARENCY"), V(292, "THICK"), V(293, "THICK2"),
                           V(1025, "CUSTOM1"), V(1026, "CUSTOM2"), V(1027, "CUSTOM3"),
                           V(1028, "CUSTOM4"), V(1029, "CUSTOM5"), V(1030, "CUSTOM6"),
                           V(1031, "CUSTOM7"), V(1032, "CUSTOM8")};
// The page size of the application, which may be larger than the sheet: A0 to A2 and JISB1 to
// JISB3 are here but not in kPaper.
const PjlValue kAplPageSize[] = {V(267, "A0"), V(268, "A1"), V(66, "A2"), V(8, "A3"), V(9, "A4"),
                                 V(11, "A5"), V(70, "A6"), V(43, "JPOST"), V(82, "JPOSTD"),
                                 V(270, "JISB1"), V(271, "JISB2"), V(269, "JISB3"), V(12, "JISB4"),
                                 V(13, "JISB5"), V(88, "JISB6"), V(6, "HALFLETTER"), V(1, "LETTER"),
                                 V(5, "LEGAL"), V(3, "LEDGER"), V(256, "CUSTOM")};
// These are the dmOrientation values of the Windows DEVMODE, 1 for portrait and 2 for landscape.
const PjlValue kAplPageLayout[] = {V(1, "PORTRAIT"), V(2, "LANDSCAPE")};
// Lives only for the next array and expands through VA, so it must stay above the point where VA
// is undefined.
#define CUSTOM_ALIAS(v) VA(kPjlValueAlias, v, "CUSTOM", nullptr, nullptr)
// CUSTOM stands for eleven item values: 448 in the plain row and 384 to 393 in the alias rows. An
// item holding 387 thus still has the text CUSTOM, while the unflagged row ties the word to 448.
// SAME has its own number, 1024, outside that group.
const PjlValue kPaper[] = {V(1024, "SAME"), V(8, "A3"), V(9, "A4"), V(11, "A5"), V(70, "A6"),
                           V(43, "JPOST"), V(82, "JPOSTD"), V(12, "JISB4"), V(13, "JISB5"),
                           V(88, "JISB6"), V(1, "LETTER"), V(5, "LEGAL"), V(6, "HALFLETTER"),
                           V(3, "LEDGER"), V(448, "CUSTOM"), CUSTOM_ALIAS(384), CUSTOM_ALIAS(385),
                           CUSTOM_ALIAS(386), CUSTOM_ALIAS(387), CUSTOM_ALIAS(388),
                           CUSTOM_ALIAS(389), CUSTOM_ALIAS(390), CUSTOM_ALIAS(391),
                           CUSTOM_ALIAS(392), CUSTOM_ALIAS(393)};
#undef CUSTOM_ALIAS
// Both scaling rows turn the scale switch on. OFF carries kPjlValueOff, so it clears the switch
// and leaves the last scaling kind in zdmScaleType.
const PjlValue kScaleType[] = {VA(0, 2, "PAPERDEFSCALE", kScaleOn, nullptr),
                               VA(0, 1, "PAPERSCALE", kScaleOn, nullptr),
                               VA(kPjlValueOff, 0, "OFF", kScaleOff, nullptr)};
// Each edge has three item values, one plain and two aliases, at distances of 16 and 19: LEFT is
// 3, 19 and 22, RIGHT is 2, 18 and 21, TOP is 1, 17 and 20. Every row needs duplex, so in simplex
// this variable offers nothing and SIMPLEXBINDING takes over.
const PjlValue kBinding[] = {
    VA(0, 3, "LEFT", nullptr, kWhenDuplex),  VA(0, 2, "RIGHT", nullptr, kWhenDuplex),
    VA(0, 1, "TOP", nullptr, kWhenDuplex),
    VA(kPjlValueAlias, 19, "LEFT", nullptr, kWhenDuplex), VA(kPjlValueAlias, 18, "RIGHT", nullptr, kWhenDuplex),
    VA(kPjlValueAlias, 17, "TOP", nullptr, kWhenDuplex),  VA(kPjlValueAlias, 22, "LEFT", nullptr, kWhenDuplex),
    VA(kPjlValueAlias, 21, "RIGHT", nullptr, kWhenDuplex), VA(kPjlValueAlias, 20, "TOP", nullptr, kWhenDuplex)};
// The 4, 9 and 16 page groups start from 32, 64 and 96 and add 1, 5, 2 and 6 for P1 to P4, so
// 9IN1P3 is 64 + 2 = 66. Choosing it stores 66 in zdmNUPType, 3 in zdmNUPPOSTKind and 1 in
// zdmFuncSelectNup. Value 3 is a second number for 2IN1P1.
const PjlValue kNup[] = {
    VA(0, 1, "2IN1P1", kNup2, nullptr),   VA(0, 2, "2IN1P2", kNup2, nullptr),
    VA(kPjlValueAlias, 3, "2IN1P1", kNup2, nullptr),
    VA(0, 33, "4IN1P1", kNup4, nullptr),  VA(0, 37, "4IN1P2", kNup4, nullptr),
    VA(0, 34, "4IN1P3", kNup4, nullptr),  VA(0, 38, "4IN1P4", kNup4, nullptr),
    VA(0, 65, "9IN1P1", kNup9, nullptr),  VA(0, 69, "9IN1P2", kNup9, nullptr),
    VA(0, 66, "9IN1P3", kNup9, nullptr),  VA(0, 70, "9IN1P4", kNup9, nullptr),
    VA(0, 97, "16IN1P1", kNup16, nullptr), VA(0, 101, "16IN1P2", kNup16, nullptr),
    VA(0, 98, "16IN1P3", kNup16, nullptr), VA(0, 102, "16IN1P4", kNup16, nullptr),
    VA(kPjlValueOff, 0, "OFF", kNupOff, nullptr)};
// OFF here has no kPjlValueOff flag: it is an ordinary value, and 0 is stored in zdmNUPLine.
// Neither row is offered while N-up is off.
const PjlValue kNupEnclosure[] = {VA(0, 1, "CHAINSTITCH", nullptr, kWhenNupOn),
                                  VA(0, 0, "OFF", nullptr, kWhenNupOn)};
// Four variables share this list, the source and destination resolutions in both directions, and
// each carries the macro actions. The one set last therefore decides zdmBalanceMacro: 600 for one
// followed by 1200 for another leaves 18.
const PjlValue kResolution[] = {VA(0, 600, "600", kRes600, nullptr), VA(0, 1200, "1200", kRes1200, nullptr)};
// One row only, so these tables offer no colour choice.
const PjlValue kColorSelect[] = {V(1, "MONO")};
// LEFT, RIGHT and TOP have the same numbers as in kBinding, but they go to zdmShiftDir and need
// simplex. The PJL generator reads that item for the signs of the shift margins: 2 or 4 negates
// attribute 9, and 3 or 4 negates attribute 10. Renumbering a row would move the printed image.
const PjlValue kSimplexBinding[] = {VA(0, 3, "LEFT", nullptr, kWhenSimplex), VA(0, 2, "RIGHT", nullptr, kWhenSimplex),
                                    VA(0, 1, "TOP", nullptr, kWhenSimplex), VA(0, 4, "BOTTOM", nullptr, kWhenSimplex)};
// These rows fill the variable-name column themselves. Their variable has item 0, so 0, 1 and 2
// are not values of a catalogue item.
const PjlValue kForceFeed[] = {{0, 0, "SEF", "FORCEFEED", nullptr, nullptr, nullptr},
                               {0, 1, "LEF", "FORCEFEED", nullptr, nullptr, nullptr},
                               {0, 2, "ALL", "FORCEFEED", nullptr, nullptr, nullptr}};
// OFF uses V and so has no condition, which keeps it available in simplex when both booklet kinds
// are not.
const PjlValue kBooklet[] = {VA(0, 2, "BOOKLETF", nullptr, kWhenDuplex), VA(0, 1, "BOOKLETC", nullptr, kWhenDuplex),
                             V(0, "OFF")};
#undef V
#undef VA

// Variables refer to these list objects and not to the arrays. CapsGetValueListLength recognises a
// list by its address, so a new list must also be entered in kAllLists or its length is reported
// as 0.
constexpr PjlValueList kCollateDefaultList = List(kCollateDefault);
constexpr PjlValueList kCollateLargeList = List(kCollateLarge);
constexpr PjlValueList kOutbinList = List(kOutbin);
constexpr PjlValueList kTrayList = List(kTray);
constexpr PjlValueList kTrayCList = List(kTrayC);
constexpr PjlValueList kOnOffList = List(kOnOff);
constexpr PjlValueList kTrayPaper1List = List(kTrayPaper1);
constexpr PjlValueList kTrayPaper2List = List(kTrayPaper2);
// Used by model C alone; the other two tables point at kTrayPaper2List.
constexpr PjlValueList kTrayPaper2CList = List(kTrayPaper2C);
constexpr PjlValueList kTrayPaper3List = List(kTrayPaper3);
constexpr PjlValueList kTrayPaper4List = List(kTrayPaper4);
constexpr PjlValueList kMultiPaperList = List(kMultiPaper);
constexpr PjlValueList kFeedOrientList = List(kFeedOrient);
constexpr PjlValueList kMediaList = List(kMedia);
constexpr PjlValueList kAplPageSizeList = List(kAplPageSize);
constexpr PjlValueList kAplPageLayoutList = List(kAplPageLayout);
constexpr PjlValueList kPaperList = List(kPaper);
constexpr PjlValueList kScaleTypeList = List(kScaleType);
constexpr PjlValueList kBindingList = List(kBinding);
constexpr PjlValueList kNupList = List(kNup);
constexpr PjlValueList kNupEnclosureList = List(kNupEnclosure);
constexpr PjlValueList kResolutionList = List(kResolution);
constexpr PjlValueList kColorSelectList = List(kColorSelect);
constexpr PjlValueList kSimplexBindingList = List(kSimplexBinding);
constexpr PjlValueList kForceFeedList = List(kForceFeed);
constexpr PjlValueList kBookletList = List(kBooklet);

// Only the conditions are filled in; the limits and factors are all 0. Both paper scale variables
// share this record.
const PjlRange kScaleRangeRecord = {0, 0, 0, 0, 0, 0, kScaleRange};

// Rows: {item, variant, type, query flags, format, name, actions, values, range, conditions}.
#define ROW(item, type, flags, fmt, name, values) {item, 0, type, flags, fmt, name, nullptr, values, nullptr, nullptr}
// Type 2 is kPjlTypeDataFile: the text is rendered through the data file, so there is no value
// list to point at.
#define NUM(item, flags, name) {item, 0, 2, flags, kPjlFormatNumber, name, nullptr, nullptr, nullptr, nullptr}

// The rows common to all tables, written once as a macro per section so the
// model C table can slip its fourth-tray rows in between.
#define HEAD(collate, tray)                                         \
  ROW(ItemId::zdmSortType, 1, 3, 1, "COLLATE", &collate),           \
  ROW(ItemId::zdmOutputTrayID, 1, 3, 1, "OUTBIN", &kOutbinList),    \
  ROW(ItemId::dmDefaultSource, 1, 3, 1, "TRAY", &tray),             \
  ROW(ItemId::zdmFuncSelectDuplex, 1, 3, 1, "DUPLEX", &kOnOffList), \
  ROW(ItemId::zdmPrinterMemory, 2, 4, 1, "MEMORYSIZE", nullptr),    \
  {ItemId::zdmLogCode, 0, 2, 4, kPjlFormatString, "USERCODE", kUserCodeReported, nullptr, nullptr, nullptr}
// These 21 rows close every table. PAPERSCALEH takes zdmScaleV and PAPERSCALEW takes zdmScaleH, so
// the letters of name and item do not match. SRCRESOLUTIONW reads dmPrintQuality, where a Windows
// DEVMODE keeps the horizontal resolution once dmYResolution is set. A line comment inside the
// macro would swallow the rows after it, because the backslashes join the lines first.
#define TAIL                                                                                                    \
  ROW(ItemId::dmPaperSize, 1, 1, 1, "APLPAGESIZE", &kAplPageSizeList),                                          \
  ROW(ItemId::dmOrientation, 1, 1, 1, "APLPAGELAYOUT", &kAplPageLayoutList),                                    \
  ROW(ItemId::zdmOutPaperSize, 1, 3, 1, "PAPER", &kPaperList),                                                  \
  NUM(ItemId::dmCopies, 1, "COPIES"),                                                                           \
  ROW(ItemId::zdmScaleType, 1, 1, 1, "SCALETYPE", &kScaleTypeList),                                             \
  {ItemId::zdmScaleV, 0, 2, 1, kPjlFormatNumber, "PAPERSCALEH", nullptr, nullptr, &kScaleRangeRecord, nullptr}, \
  {ItemId::zdmScaleH, 0, 2, 1, kPjlFormatNumber, "PAPERSCALEW", nullptr, nullptr, &kScaleRangeRecord, nullptr}, \
  ROW(ItemId::zdmDuplexType, kPjlTypeBinding, 1, 1, "BINDING", &kBindingList),                                  \
  NUM(ItemId::zdmMarginOdd, 1, "MARGINODD"),                                                                    \
  NUM(ItemId::zdmMarginEven, 1, "MARGINEVEN"),                                                                  \
  ROW(ItemId::zdmNUPType, 1, 1, 1, "NUP", &kNupList),                                                           \
  ROW(ItemId::zdmNUPLine, 1, 1, 1, "NUPENCLOSURE", &kNupEnclosureList),                                         \
  ROW(ItemId::zdmMediaType, 1, 1, 1, "MEDIATYPE", &kMediaList),                                                 \
  ROW(ItemId::zdmDstResolutionH, 1, 1, 1, "DSTRESOLUTIONH", &kResolutionList),                                  \
  ROW(ItemId::zdmDstResolutionW, 1, 1, 1, "DSTRESOLUTIONW", &kResolutionList),                                  \
  ROW(ItemId::dmYResolution, 1, 1, 1, "SRCRESOLUTIONH", &kResolutionList),                                      \
  ROW(ItemId::dmPrintQuality, 1, 1, 1, "SRCRESOLUTIONW", &kResolutionList),                                     \
  ROW(ItemId::dmColor, 1, 1, 1, "COLORSELECT", &kColorSelectList),                                              \
  ROW(ItemId::zdmShiftDir, 1, 1, 1, "SIMPLEXBINDING", &kSimplexBindingList),                                    \
  ROW(0, kPjlTypeForceFeed, 1, 1, "FORCEFEED", &kForceFeedList),                                                \
  ROW(724, kPjlTypeBooklet, 1, 1, "BOOKLET", &kBookletList)  /* item 724: no catalogue or feature name */

// Puts twelve rows between HEAD and TAIL: paper, orientation and media for three trays and the
// multi tray, 6 + 12 + 21 = 39. The orientation items count from 0, so TRAYPAPERORIENT1 reads
// zdmTrayOrient0, while the paper and media items count from 1. Query flag 4 marks them as values
// to read, unlike the 3 of TRAY or PAPER, which stands for command and option.
#define THREE_TRAYS(collate)                                                   \
  HEAD(collate, kTrayList),                                                    \
  ROW(ItemId::zdmTray1Paper, 1, 4, 1, "TRAYPAPER1", &kTrayPaper1List),         \
  ROW(ItemId::zdmTray2Paper, 1, 4, 1, "TRAYPAPER2", &kTrayPaper2List),         \
  ROW(ItemId::zdmTray3Paper, 1, 4, 1, "TRAYPAPER3", &kTrayPaper3List),         \
  ROW(ItemId::zdmTray29PaperMulti, 1, 4, 1, "MULTIPAPER", &kMultiPaperList),   \
  ROW(ItemId::zdmTrayOrient0, 1, 4, 1, "TRAYPAPERORIENT1", &kFeedOrientList),  \
  ROW(ItemId::zdmTrayOrient1, 1, 4, 1, "TRAYPAPERORIENT2", &kFeedOrientList),  \
  ROW(ItemId::zdmTrayOrient2, 1, 4, 1, "TRAYPAPERORIENT3", &kFeedOrientList),  \
  ROW(ItemId::zdmTrayOrient28, 1, 4, 1, "MULTIPAPERORIENT", &kFeedOrientList), \
  ROW(ItemId::zdmTray1Media, 1, 4, 1, "TRAYPAPERMEDIA1", &kMediaList),         \
  ROW(ItemId::zdmTray2Media, 1, 4, 1, "TRAYPAPERMEDIA2", &kMediaList),         \
  ROW(ItemId::zdmTray3Media, 1, 4, 1, "TRAYPAPERMEDIA3", &kMediaList),         \
  ROW(ItemId::zdmTray29MediaMulti, 1, 4, 1, "MULTIPAPERMEDIA", &kMediaList),   \
  TAIL

// Differs from model B only in the memory sizes that its COLLATE row accepts.
const PjlVariable kDefaultRows[] = {THREE_TRAYS(kCollateDefaultList)};
const PjlVariable kModelBRows[] = {THREE_TRAYS(kCollateLargeList)};
// Written out because the fourth tray adds a row to each of the three groups, 39 + 3 = 42. It also
// takes its own TRAY list and tray 2 paper list, but shares the sorting sizes of model B.
const PjlVariable kModelCRows[] = {
    HEAD(kCollateLargeList, kTrayCList),
    ROW(ItemId::zdmTray1Paper, 1, 4, 1, "TRAYPAPER1", &kTrayPaper1List),
    ROW(ItemId::zdmTray2Paper, 1, 4, 1, "TRAYPAPER2", &kTrayPaper2CList),
    ROW(ItemId::zdmTray3Paper, 1, 4, 1, "TRAYPAPER3", &kTrayPaper3List),
    ROW(ItemId::zdmTray4Paper, 1, 4, 1, "TRAYPAPER4", &kTrayPaper4List),
    ROW(ItemId::zdmTray29PaperMulti, 1, 4, 1, "MULTIPAPER", &kMultiPaperList),
    ROW(ItemId::zdmTrayOrient0, 1, 4, 1, "TRAYPAPERORIENT1", &kFeedOrientList),
    ROW(ItemId::zdmTrayOrient1, 1, 4, 1, "TRAYPAPERORIENT2", &kFeedOrientList),
    ROW(ItemId::zdmTrayOrient2, 1, 4, 1, "TRAYPAPERORIENT3", &kFeedOrientList),
    ROW(ItemId::zdmTrayOrient3, 1, 4, 1, "TRAYPAPERORIENT4", &kFeedOrientList),
    ROW(ItemId::zdmTrayOrient28, 1, 4, 1, "MULTIPAPERORIENT", &kFeedOrientList),
    ROW(ItemId::zdmTray1Media, 1, 4, 1, "TRAYPAPERMEDIA1", &kMediaList),
    ROW(ItemId::zdmTray2Media, 1, 4, 1, "TRAYPAPERMEDIA2", &kMediaList),
    ROW(ItemId::zdmTray3Media, 1, 4, 1, "TRAYPAPERMEDIA3", &kMediaList),
    ROW(ItemId::zdmTray4Media, 1, 4, 1, "TRAYPAPERMEDIA4", &kMediaList),
    ROW(ItemId::zdmTray29MediaMulti, 1, 4, 1, "MULTIPAPERMEDIA", &kMediaList),
    TAIL};
#undef THREE_TRAYS
#undef TAIL
#undef HEAD
#undef NUM
#undef ROW

// A row added to HEAD or TAIL changes all three sizes and stops the build here. The same numbers
// then have to be changed in the tables below and in CapsPjlCountForModelType, which these checks
// do not cover.
static_assert(std::size(kDefaultRows) == 39);
static_assert(std::size(kModelBRows) == 39);
static_assert(std::size(kModelCRows) == 42);

// The count is what a reader of the table has to go by, since the rows end without a closing
// marker.
const PjlTable kDefaultTable = {39, kDefaultRows};
const PjlTable kModelBTable = {39, kModelBRows};
const PjlTable kModelCTable = {42, kModelCRows};

// Every list defined above appears here once, the model-specific ones included.
const PjlValueList* const kAllLists[] = {
    &kCollateDefaultList, &kCollateLargeList, &kOutbinList, &kTrayList, &kTrayCList,
    &kOnOffList, &kTrayPaper1List, &kTrayPaper2List, &kTrayPaper2CList, &kTrayPaper3List,
    &kTrayPaper4List, &kMultiPaperList, &kFeedOrientList, &kMediaList, &kAplPageSizeList,
    &kAplPageLayoutList, &kPaperList, &kScaleTypeList, &kBindingList, &kNupList,
    &kNupEnclosureList, &kResolutionList, &kColorSelectList, &kSimplexBindingList,
    &kForceFeedList, &kBookletList};

// Compares exactly, with case and spaces counting. Neither argument may be null; the one caller
// tests the driver name first.
bool SameText(const WCHAR* a, const char16_t* b) {
  // Stops at the first difference or at the end of a. It cannot run past the end of b, because a
  // terminator there differs from any character still left in a.
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  // True only when both texts ended together. "TERVOX MODELC" against the full name stops with 0
  // against a space, so a mere beginning does not match.
  return *a == *b;
}

}  // namespace

// Never answers null, so callers can use the result without a test; an unknown driver gets the
// default rows.
const PjlTable* CapsGetModelPjlTableFor(const WCHAR* driverName) {
  if (driverName == nullptr) return &kDefaultTable;
  if (SameText(driverName, u"NORVA MODELB ZEMA")) return &kModelBTable;
  if (SameText(driverName, u"TERVOX MODELC ZEMA")) return &kModelCTable;
  return &kDefaultTable;
}

int32_t CapsPjlCountForModelType(uint32_t modelType) {
  // Only the low byte counts: 0x0104 is treated as 4 and gives 42.
  switch (modelType & 0xFF) {
    case 1:
    case 2:
      return 39;
    case 4:
      return 42;
    // An unknown type gives 0 here, whereas an unknown driver name still gets a table of 39 rows.
    default:
      return 0;
  }
}

// Compares addresses and never reads through the argument, so null or a foreign pointer simply
// gives 0. A copy of a known list also gives 0, even with the same rows.
int32_t CapsGetValueListLength(const PjlValueList* list) {
  for (const PjlValueList* known : kAllLists) {
    if (known == list) return known->count;
  }
  return 0;
}

// ---- Context forms of the table look-ups.

const PjlTable* CapsGetModelPjlTable(DriverContext* ctx) {
  // The printer's driver name as the context cached it; none when the
  // printer information gave none.
  const WorkArea* wa = ctx != nullptr ? CtxWork(ctx) : nullptr;
  // An empty cached name is turned into null, and both lead to the default table.
  return CapsGetModelPjlTableFor(wa != nullptr && wa->driverName[0] != 0 ? wa->driverName : nullptr);
}

// Follows the model type item, not the driver name. With type 4 and a driver name that selects the
// default table this answers 42 while the table has 39 rows, so it must not be used as the bound
// for walking those rows.
int32_t CapsGetModelPjlCount(DriverContext* ctx) {
  return CapsPjlCountForModelType(static_cast<uint32_t>(ItemGetById(ctx, ItemId::wdmModelType)));
}
