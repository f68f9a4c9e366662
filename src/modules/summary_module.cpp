// The settings-summary module: the candidate lines of the four status edits,
// the condition tables that choose among them, and the builder that writes
// the chosen lines through one bounded writer.
#include "modules/summary_module.h"

#include <iterator>

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "modules/chapter_module.h"
#include "modules/option_module.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "settings/geo.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "storage/store_access.h"

// Turns a status edit's fixed candidate list into text that follows the current settings.
// SummaryFindLines maps a page and control to a list and its count, and SummaryBuildLines walks
// that list in order. Each candidate goes through the condition tables held by Tests, and a
// survivor's label and value are appended through Writer, which never passes the buffer's end.
// Repeated labels are told apart by how often they have been tested in the build, so the order of
// a list is part of its meaning and one Tests object must serve exactly one build. A nearly full
// text stops early with the marker below.
const WCHAR kSummaryEtc[] = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";

namespace {

// ---------------------------------------------------------------------------
// Candidate lines: label string id, item of key 1, item of key 2. Lines
// 13401 and 13402 name a key no item has: they are their labels alone.

// Page 1020, edit 2248.
constexpr SummaryLineEntry kStatusLines[] = {
    {240, 0, 38}, {388, 0, 182}, {241, 0, 181}, {1101, 135, 0}, {13182, 164, 0}, {242, 0, 180},
    {1105, 174, 0}, {1106, 175, 0}, {1149, 68, 200}, {13041, 167, 0}, {1202, 0, 0}, {1112, 0, 0},
    {244, 0, 137}, {1114, 0, 138}, {1115, 0, 139}, {1121, 0, 0}, {1122, 0, 0}, {244, 0, 967}, {1114, 0, 970},
    {1115, 0, 973}, {1123, 0, 0}, {244, 0, 968}, {1114, 0, 971}, {1115, 0, 974}, {1124, 0, 0}, {244, 0, 969},
    {1114, 0, 972}, {1115, 0, 975},
};
// Pages 1025 and 4027, edit 3086.
constexpr SummaryLineEntry kVersionLines[] = {
    {13331, 0, 0}, {13332, 0, 1250}, {1202, 0, 0}, {13001, 0, 0}, {13002, 0, 0}, {1202, 0, 0}, {1202, 0, 0},
    {13333, 0, 10271}, {13334, 0, 10272}, {13335, 0, 203},
};
// Page 1007, edit 2148.
constexpr SummaryLineEntry kPresetLines[] = {
    {1001, 0, 13}, {1002, 0, 54}, {1004, 0, 209}, {253, 55, 87}, {1006, 0, 90}, {1007, 0, 89}, {1008, 0, 89},
    {1009, 65, 0}, {1010, 0, 125}, {1011, 0, 124}, {1145, 0, 404}, {1015, 64, 0}, {1016, 0, 123},
    {1017, 0, 122}, {1145, 0, 406}, {254, 56, 0}, {1201, 0, 91}, {1201, 0, 954}, {1020, 93, 0},
    {255, 58, 955}, {256, 60, 0}, {1021, 0, 118}, {1022, 0, 929}, {1023, 0, 945}, {1024, 0, 951},
    {1025, 0, 938}, {1026, 0, 947}, {1027, 0, 937}, {1028, 0, 946}, {1029, 0, 944}, {1030, 0, 939},
    {1031, 940, 0}, {1032, 935, 0}, {1033, 941, 0}, {13075, 1098, 0}, {1021, 0, 118}, {1030, 0, 939},
    {1034, 0, 952}, {1031, 940, 0}, {1032, 935, 0}, {1033, 941, 0}, {13076, 1098, 0}, {1035, 0, 118},
    {1036, 935, 0}, {1033, 941, 0}, {258, 67, 0}, {1037, 0, 0}, {1038, 0, 115}, {1039, 0, 116},
    {1040, 100, 0}, {1043, 0, 108}, {1044, 0, 109}, {1041, 101, 0}, {1043, 0, 110}, {1044, 0, 111},
    {1042, 102, 0}, {1043, 0, 112}, {1044, 0, 113}, {1045, 0, 0}, {1046, 0, 95}, {1047, 0, 96}, {1048, 0, 96},
    {1049, 0, 97}, {1050, 0, 97}, {1051, 0, 0}, {1052, 0, 98}, {1053, 0, 99}, {13077, 103, 0}, {13163, 79, 0},
    {13164, 0, 513}, {13167, 516, 1110}, {13166, 514, 0}, {13179, 515, 0}, {13168, 0, 524}, {13169, 0, 525},
    {13170, 0, 526}, {13173, 0, 523}, {13171, 0, 527}, {13172, 0, 528}, {13178, 0, 529}, {13176, 519, 0},
    {13177, 520, 0}, {13174, 517, 0}, {13175, 518, 0}, {257, 61, 0}, {1054, 183, 0}, {1055, 184, 0},
    {1056, 187, 0}, {13040, 389, 0}, {1057, 193, 0}, {1058, 0, 201},
};
// Page 4032, edit 3164.
constexpr SummaryLineEntry kLockStatusLines[] = {
    {1001, 0, 13}, {1002, 0, 54}, {13377, 0, 7}, {13378, 0, 8}, {13379, 0, 0}, {13380, 0, 342},
    {13381, 0, 343}, {13382, 0, 46}, {13383, 0, 0}, {13384, 0, 346}, {13385, 0, 347}, {1147, 0, 12},
    {1004, 0, 209}, {13400, 0, 205}, {13386, 0, 202}, {13387, 0, 202}, {13396, 0, 207}, {13391, 0, 204},
    {13392, 0, 206}, {13397, 0, 208}, {13388, 0, 202}, {13393, 0, 206}, {13389, 0, 202}, {13394, 0, 206},
    {13398, 0, 208}, {13401, 0, 0},  /* key 1067, which has no item */
    {13390, 0, 202}, {13395, 0, 206},
    {13399, 0, 208}, {13402, 0, 0},  /* key 1067 */
    {253, 55, 87}, {13403, 0, 89}, {1009, 65, 0},
    {1010, 0, 125}, {1011, 0, 124}, {1145, 0, 404}, {1015, 64, 0}, {1016, 0, 123}, {1017, 0, 122},
    {1145, 0, 406}, {254, 56, 0}, {1201, 0, 91}, {1201, 0, 954}, {1020, 93, 0}, {255, 58, 955}, {256, 60, 0},
    {1021, 0, 118}, {1022, 0, 929}, {1023, 0, 945}, {1024, 0, 951}, {1025, 0, 938}, {1027, 0, 937},
    {1028, 0, 946}, {1029, 0, 944}, {1030, 0, 939}, {1031, 940, 0}, {1032, 935, 0}, {1033, 941, 0},
    {13405, 1098, 0}, {1021, 0, 118}, {13406, 0, 930}, {1030, 0, 939}, {1034, 0, 952}, {1031, 940, 0},
    {1032, 935, 0}, {1033, 941, 0}, {1035, 0, 118}, {1036, 935, 0}, {1033, 941, 0}, {258, 67, 0},
    {1037, 0, 0}, {1038, 0, 115}, {1039, 0, 116}, {1040, 100, 0}, {1043, 0, 108}, {1044, 0, 109},
    {1041, 101, 0}, {1043, 0, 110}, {1044, 0, 111}, {1042, 102, 0}, {1043, 0, 112}, {1044, 0, 113},
    {1045, 0, 0}, {1046, 0, 95}, {1047, 0, 96}, {1048, 0, 96}, {1049, 0, 97}, {1050, 0, 97}, {1051, 0, 0},
    {1052, 0, 98}, {1053, 0, 99}, {13405, 103, 0}, {13163, 79, 0}, {13164, 0, 513}, {13167, 516, 1110},
    {13166, 514, 0}, {13179, 515, 0}, {13168, 0, 524}, {13169, 0, 525}, {13170, 0, 526}, {13173, 0, 523},
    {13171, 0, 527}, {13172, 0, 528}, {13178, 0, 529}, {13176, 519, 0}, {13177, 520, 0}, {13174, 517, 0},
    {13175, 518, 0}, {257, 61, 0}, {1054, 183, 0}, {1055, 184, 0}, {1056, 187, 0}, {13040, 389, 0},
    {1057, 193, 0}, {1058, 0, 201}, {1202, 0, 0}, {13410, 0, 36}, {13411, 0, 202}, {13414, 0, 1162},
    {13415, 194, 0}, {13416, 0, 679}, {13417, 0, 680}, {13418, 0, 227}, {13419, 0, 0}, {13420, 215, 0},
    {13421, 212, 0}, {13422, 211, 0}, {13424, 217, 0}, {13425, 218, 0}, {13426, 219, 0}, {13427, 220, 0},
    {13439, 386, 403}, {13441, 0, 173}, {13619, 394, 0}, {13442, 0, 0}, {13443, 0, 10012}, {13449, 530, 0},
    {13450, 531, 0}, {13455, 601, 0}, {1202, 0, 0}, {13459, 0, 177}, {13460, 0, 178}, {13461, 0, 927},
};
// These counts pin the list lengths at compile time, so a line added or dropped by accident fails
// the build. The order is not checked here: moving a repeated label also changes which occurrence
// row decides it.
static_assert(std::size(kStatusLines) == 28);
static_assert(std::size(kVersionLines) == 10);
static_assert(std::size(kPresetLines) == 91);
// The lock status list ends with the 28 lines of the print-quality status.
static_assert(std::size(kLockStatusLines) == 143);

// A list is found by page and control together, because control 3086 exists on two pages. count
// covers the array alone; SummaryFindLines adds the appended status lines for page 4032.
struct LineList {
  WORD page, control;
  const SummaryLineEntry* lines;
  int count;
};
constexpr LineList kLineLists[] = {
    {1020, 2248, kStatusLines, static_cast<int>(std::size(kStatusLines))},
    {1025, 3086, kVersionLines, static_cast<int>(std::size(kVersionLines))},
    {4027, 3086, kVersionLines, static_cast<int>(std::size(kVersionLines))},
    {1007, 2148, kPresetLines, static_cast<int>(std::size(kPresetLines))},
    {4032, 3164, kLockStatusLines, static_cast<int>(std::size(kLockStatusLines))},
};

// ---------------------------------------------------------------------------
// Condition tables. "item = value" compares the item's stored value.

struct Cond {
  WORD item;
  LONG value;
};
// A: one condition for the labels first..last.
struct OneRow {
  WORD first, last;
  Cond c;
};
// FindRange returns the first row that covers a label, so ranges must not overlap. A label without
// a row passes. Rows also pick one of several labels for the same value: 1007 and 1008 both print
// item 89, 1007 when item 87 is 3 and 1008 when it is 1. In the same way item 209 chooses among
// 13386 to 13390, which all print item 202.
constexpr OneRow kTableA[] = {
    {1006, 1007, {87, 3}},     {1008, 1008, {87, 1}},     {1010, 1011, {65, 1}},     {1127, 1128, {66, 1}},
    {13097, 13097, {66, 1}},   {1016, 1017, {64, 1}},     {1140, 1142, {70, 1}},     {1020, 1020, {56, 1}},
    {1037, 1042, {67, 1}},     {1045, 1046, {67, 1}},     {1051, 1053, {67, 1}},     {13077, 13077, {67, 1}},
    {1147, 1147, {388, 1}},    {13123, 13128, {72, 0}},   {13363, 13363, {72, 0}},   {13567, 13567, {72, 0}},
    {13164, 13179, {79, 1}},   {13379, 13381, {8, 256}},  {13383, 13385, {46, 448}}, {13400, 13400, {209, 5}},
    {13386, 13386, {209, 2}},  {13387, 13387, {209, 1}},  {13396, 13396, {209, 1}},  {13391, 13392, {209, 3}},
    {13397, 13397, {209, 3}},  {13388, 13388, {209, 8}},  {13393, 13393, {209, 8}},  {13389, 13389, {209, 9}},
    {13394, 13394, {209, 9}},  {13398, 13398, {209, 9}},  {13401, 13401, {209, 9}},  {13390, 13390, {209, 10}},
    {13395, 13395, {209, 10}}, {13399, 13399, {209, 10}}, {13402, 13402, {209, 10}}, {13452, 13454, {1159, 1}},
    {13657, 13658, {543, 1}},
};
// B: two conditions.
struct TwoRow {
  WORD first, last;
  Cond a, b;
};
// Both conditions must hold. Item 117 selects the group: with item 60 at 1, a value of 1 admits
// 1022 to 1029, 2 admits 1034, and 3 admits 1035 and 1036.
constexpr TwoRow kTableB[] = {
    {1104, 1104, {130, 1}, {131, 0}},   {1022, 1029, {60, 1}, {117, 1}},    {13075, 13075, {60, 1}, {117, 1}},
    {1034, 1034, {60, 1}, {117, 2}},    {13076, 13076, {60, 1}, {117, 2}},  {1035, 1036, {60, 1}, {117, 3}},
    {13287, 13289, {68, 1}, {603, 256}}, {13654, 13654, {543, 1}, {693, 5}}, {13655, 13655, {543, 1}, {693, 6}},
    {13656, 13656, {543, 1}, {693, 7}},
};
// C to O: tables whose k-th test of a label uses its row of occurrence k;
// each table counts its own occurrences within one build.
struct OccurrenceRow {
  BYTE table;
  WORD label;
  BYTE occurrence;
  Cond a, b;  // b.item 0: one condition
};
// kOccurrenceTables must stay last: it is the number of tables, 12, and serves as both the loop
// bound in Pass and the size of the counter array.
enum : BYTE { kC, kD, kE, kF, kG, kI, kJ, kK, kL, kM, kN, kO, kOccurrenceTables };
// Rows of one label must follow the order in which the lists repeat it. Label 1043 comes after
// 1040, 1041 and 1042 in turn, so its occurrences 0, 1 and 2 test items 100, 101 and 102. Each
// table holds a single label, which is why one counter per table is enough.
constexpr OccurrenceRow kOccurrenceRows[] = {
    {kC, 1125, 0, {130, 1}, {131, 1}}, {kC, 1125, 1, {130, 1}, {131, 1}}, {kC, 1125, 2, {130, 1}, {131, 1}},
    {kC, 1125, 3, {130, 1}, {131, 1}}, {kD, 1021, 0, {60, 1}, {117, 1}},  {kD, 1021, 1, {60, 1}, {117, 2}},
    {kE, 1030, 0, {60, 1}, {117, 1}},  {kE, 1030, 1, {60, 1}, {117, 2}},  {kF, 1031, 0, {60, 1}, {117, 1}},
    {kF, 1031, 1, {60, 1}, {117, 2}},  {kG, 1032, 0, {60, 1}, {117, 1}},  {kG, 1032, 1, {60, 1}, {117, 2}},
    {kI, 1033, 0, {60, 1}, {117, 1}},  {kI, 1033, 1, {60, 1}, {117, 2}},  {kI, 1033, 2, {60, 1}, {117, 3}},
    {kJ, 1203, 0, {60, 1}, {117, 1}},  {kK, 243, 0, {130, 0}, {0, 0}},    {kK, 243, 1, {130, 0}, {0, 0}},
    {kK, 243, 2, {130, 0}, {0, 0}},    {kK, 243, 3, {130, 0}, {0, 0}},    {kL, 1113, 0, {130, 1}, {0, 0}},
    {kL, 1113, 1, {130, 1}, {0, 0}},   {kL, 1113, 2, {130, 1}, {0, 0}},   {kL, 1113, 3, {130, 1}, {0, 0}},
    {kM, 1043, 0, {67, 1}, {100, 1}},  {kM, 1043, 1, {67, 1}, {101, 1}},  {kM, 1043, 2, {67, 1}, {102, 1}},
    {kN, 1044, 0, {67, 1}, {100, 1}},  {kN, 1044, 1, {67, 1}, {101, 1}},  {kN, 1044, 2, {67, 1}, {102, 1}},
    {kO, 1201, 0, {56, 1}, {0, 0}},    {kO, 1201, 1, {56, 1}, {0, 0}},
};
// P: item 67 on and item 95 one of two values.
struct EitherRow {
  WORD label;
  LONG first, second;
};
// Two labels share each value item, and item 95 picks between them. At 3, for example, 1047 prints
// item 96 and 1050 prints item 97, while 1048 and 1049 are dropped.
constexpr EitherRow kTableP[] = {{1047, 1, 3}, {1048, 2, 4}, {1049, 1, 2}, {1050, 3, 4}};
// Q: label 1145 by the media combo whose key its key 2 is.
struct ControlRow {
  WORD page, control;
  Cond c;
};
constexpr WORD kMediaLabel = 1145;
// Label 1145 occurs twice in a list with different value items, so the label cannot tell which
// condition applies. PassByControl compares feature keys instead.
constexpr ControlRow kTableQ[] = {
    {1030, 2861, {65, 1}}, {1031, 2863, {64, 1}}, {1043, 2865, {66, 1}}, {4014, 2855, {70, 1}}};
// R: the environment flag 707 one of a set.
constexpr WORD kEnvFlagItem = 707;
// Lines that need flag 707 to be 1 or 2; those in the next set need 2 or 3. At 2 both sets pass
// this test.
constexpr WORD kR12[] = {1057, 1148, 13182};
constexpr WORD kR23[] = {1103, 1104, 1113, 1125, 13455};
// S: lines replaced by an empty line while their text item is empty.
struct TextRow {
  WORD label, item;
};
// The blank line keeps the place of the missing text, so the lines after it do not move up.
constexpr TextRow kTableS[] = {{13333, 10271}, {13334, 10272}, {13335, 203}};
// T: the line of the companion tool.
constexpr WORD kCompanionLine = 13420;
// U: tint-block lines (with FeatureBitmap bit 8 and build switch 3).
constexpr WORD kTableU[] = {13420, 13423, 13424};
constexpr WORD kTintBlockItem = 540;
// V: hidden while the item's feature is disabled as a whole.
constexpr TextRow kTableV[] = {{1058, 201},   {13422, 211}, {13421, 212}, {13423, 213},
                               {13420, 215},  {13424, 217}, {13425, 218}, {13426, 219},
                               {13427, 220},  {13451, 1159}, {13460, 178}};
// Special and fit lines.
constexpr WORD kOptionsLine = 13442;
constexpr WORD kTraysLine = 13444;
constexpr WORD kTrayPaperLabel = 13446;
constexpr WORD kTrayMediaLabel = 13447;
constexpr WORD kTrayLockLabel = 13448;
constexpr WORD kStringOn = 370;
constexpr WORD kStringOff = 371;
// The three bases are added to the tray number, which starts at 1 because PutTrays skips 0. Tray 2
// therefore reads paper from item 10177, media from 10209 and lock from 10241. The bases lie 32
// apart, so the ranges stay separate for tray numbers up to 32.
constexpr WORD kTrayPaperFirst = 10175;
constexpr WORD kTrayMediaFirst = 10207;
constexpr WORD kTrayLockFirst = 10239;
constexpr WORD kSourceItem = 13;
constexpr WORD kFitLineMetric = 13440;
constexpr WORD kFitLineInch = 13628;

// ---------------------------------------------------------------------------
// The bounded writer: every append stops at the buffer's last character.

class Writer {
 public:
  // Writes the terminator at once, so out must be non-null and chars at least 1; SummaryBuildLines
  // checks both first.
  Writer(WCHAR* out, int chars) : out_(out), cap_(chars) { out_[0] = 0; }
  // Text that does not fit is cut, and the result stays terminated because one place is kept for
  // the zero. A null text appends nothing.
  void Put(const WCHAR* text) {
    while (text != nullptr && *text != 0 && len_ < cap_ - 1) out_[len_++] = *text++;
    out_[len_] = 0;
  }
  void NewLine() { Put(u"\r\n"); }
  // Characters that can still be appended, not counting the terminator: an empty 10240-character
  // buffer has room for 10239.
  int Room() const { return cap_ - 1 - len_; }
  int Length() const { return len_; }

 private:
  WCHAR* out_;
  int cap_;
  int len_ = 0;
};

// Item 0 means no condition and holds, which lets occurrence rows with one condition leave b as
// {0, 0}. The cast makes the comparison with the table's LONG value a signed one.
bool Holds(DriverContext* ctx, const Cond& c) {
  return c.item == 0 || static_cast<LONG>(ItemGetById(ctx, c.item)) == c.value;
}

// Gives 0 both for item 0 and for an item that is not found; callers treat 0 as no key.
WORD KeyOf(DriverContext* ctx, WORD item) {
  const ItemRecord* rec = item ? ItemFindById(ctx, item) : nullptr;
  return rec ? rec->key : 0;
}

template <typename Row, size_t N>
const Row* FindRange(const Row (&rows)[N], WORD label) {
  for (const Row& r : rows) {
    if (label >= r.first && label <= r.last) return &r;
  }
  return nullptr;
}

template <size_t N>
bool In(const WORD (&ids)[N], WORD id) {
  for (WORD x : ids) {
    if (x == id) return true;
  }
  return false;
}

// The tests of one line in their order; false at the first that fails.
class Tests {
 public:
  explicit Tests(DriverContext* ctx) : ctx_(ctx) {}
  // Tables A and B run before the occurrence counters, so a line they reject would not count as an
  // occurrence. No label of the occurrence tables has a row in A or B, and that must stay so for
  // the counts to match the lists.
  bool Pass(const SummaryLineEntry& e) {
    if (const OneRow* r = FindRange(kTableA, e.labelId); r && !Holds(ctx_, r->c)) return false;
    if (const TwoRow* r = FindRange(kTableB, e.labelId); r && !(Holds(ctx_, r->a) && Holds(ctx_, r->b))) return false;
    // Each table is asked about each label; one that has no row for the label passes and leaves
    // its counter alone.
    for (BYTE t = 0; t < kOccurrenceTables; ++t) {
      if (!PassOccurrence(t, e.labelId)) return false;
    }
    for (const EitherRow& r : kTableP) {
      if (r.label != e.labelId) continue;
      const LONG shift = static_cast<LONG>(ItemGetById(ctx_, 95));
      if (ItemGetById(ctx_, 67) != 1 || (shift != r.first && shift != r.second)) return false;
      break;
    }
    if (e.labelId == kMediaLabel && !PassByControl(e)) return false;
    const LONG env = static_cast<LONG>(ItemGetById(ctx_, kEnvFlagItem));
    if (In(kR12, e.labelId) && env != 1 && env != 2) return false;
    if (In(kR23, e.labelId) && env != 2 && env != 3) return false;
    return true;
  }
  // T, U and V, after the special and fit lines.
  bool PassLate(const SummaryLineEntry& e) {
    if (e.labelId == kCompanionLine && RegIsCompanionInstalled(2) != 1) return false;
    // The item is read last, after both feature switches and the label have matched. A nonzero
    // value then hides the line.
    if (SysIsFeatureBuilt(8) && SysIsFeatureOn(ctx_, 3) && In(kTableU, e.labelId) &&
        ItemGetById(ctx_, kTintBlockItem) != 0)
      return false;
    for (const TextRow& r : kTableV) {
      if (r.label != e.labelId) continue;
      const DWORD ui = ImgGetUiRecord(r.item, ctx_);
      if (ui != 0 && RuleIsValueDisabled(ui, 0, ctx_) != 0) return false;
      break;
    }
    return true;
  }

 private:
  // Finds the row whose occurrence equals the table's counter and tests its conditions. With item
  // 60 at 1 and item 117 at 2, the first 1021 is tested against 117 = 1 and dropped, and the
  // second against 117 = 2 and kept.
  bool PassOccurrence(BYTE table, WORD label) {
    bool reached = false;
    for (const OccurrenceRow& r : kOccurrenceRows) {
      if (r.table != table || r.label != label) continue;
      reached = true;
      if (r.occurrence != counters_[table]) continue;
      // Counted before the conditions are tested, so a rejected line uses up its occurrence too.
      // Otherwise the next line with this label would be tested against the same row again.
      ++counters_[table];
      return Holds(ctx_, r.a) && Holds(ctx_, r.b);
    }
    (void)reached;  // no row of this occurrence: the table passes
    return true;
  }
  bool PassByControl(const SummaryLineEntry& e) {
    // The first control found whose feature key equals that of the line's second item decides.
    // Missing pages and controls are passed over, and a line that matches none of them is kept.
    const WORD key2 = KeyOf(ctx_, e.item2);
    for (const ControlRow& r : kTableQ) {
      PageRecord* page = CtxFindPageById(ctx_, r.page);
      ControlRecord* c = page ? CtxFindControlById(ctx_, page, r.control) : nullptr;
      if (c == nullptr || key2 == 0 || c->featureKey != key2) continue;
      return Holds(ctx_, r.c);
    }
    return true;
  }
  DriverContext* ctx_;
  // Zeroed with the object. Counts carried into another build would run past the rows, and the
  // repeated labels would then pass untested.
  BYTE counters_[kOccurrenceTables] = {};
};

// Labels whose ids the model's value texts hold (paper sizes 256, 388 and
// 1024-1028) are read from ids of their own.
struct LabelRemap {
  WORD from, to;
};
// The change is made only when a string is loaded; the condition tables and lists keep the ids on
// the left. Label 1024 is thus still found in the range 1022 to 1029 but is read from 41024.
constexpr LabelRemap kLabelRemap[] = {{256, 40256},   {388, 40388},   {1024, 41024}, {1025, 41025},
                                      {1026, 41026}, {1027, 41027}, {1028, 41028}};

void PutString(DriverContext* ctx, Writer& w, UINT id) {
  for (const LabelRemap& r : kLabelRemap) {
    // The loop needs no break, because no id on the right also appears on the left and so a
    // changed id cannot be changed again.
    if (r.from == id) id = r.to;
  }
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, id, text, kScratchChars, 1);
  w.Put(text);
}

// Writes nothing when the item has no key, so the label then stands alone.
void PutValue(DriverContext* ctx, Writer& w, WORD item) {
  const WORD key = KeyOf(ctx, item);
  if (key == 0) return;
  WCHAR text[kScratchChars] = {};
  ItemFormatValue(ctx, key, text, kScratchChars);
  w.Put(text);
}

// The installed options that are on: the text of each row's key.
void PutOptions(DriverContext* ctx, Writer& w) {
  // The row table ends at a row with key 0. Room is not tested between rows: Writer cuts what does
  // not fit, and SummaryBuildLines tests the room once after the whole block.
  for (const OptionRow* row = TabGetOptionRows(); row->key != 0; ++row) {
    if (!OptionRowIsOn(ctx, row)) continue;
    PutString(ctx, w, static_cast<WORD>(row->key));
    w.NewLine();
  }
}

// Every paper source the rules leave enabled that is a tray of the tray
// number table: its name, paper, media and lock.
void PutTrays(DriverContext* ctx, Writer& w) {
  const DataImage* image = ctx->image;
  const DWORD record = ImgLookupUiRecord(image, kSourceItem);
  // Without a UI record for the paper source item the block is left empty, and its heading has
  // already been written.
  if (record == 0) return;
  const int options = ImgGetOptionCount(image, kSourceItem);
  DWORD off = ImgGetOptionList(image, kSourceItem, nullptr);
  // The walk ends at the option count or at a zero offset, whichever comes first.
  for (int i = 0; i < options && off != 0; ++i) {
    const OptionNode o = ImgRec<OptionNode>(image, off);
    // Taken before the skip below, so that a source left out still moves the walk to the next
    // option.
    off = o.next;
    const DWORD n = TrayGetNumber(o.valueId);
    // Sources with tray number 0 have no tray items to read. For the others, the rules are asked
    // about this one value, not about the item as a whole.
    if (n == 0 || RuleIsValueDisabled(record, o.valueId, ctx) != 0) continue;
    PutString(ctx, w, o.valueId);
    w.NewLine();
    PutString(ctx, w, kTrayPaperLabel);
    PutValue(ctx, w, static_cast<WORD>(kTrayPaperFirst + n));
    w.NewLine();
    PutString(ctx, w, kTrayMediaLabel);
    PutValue(ctx, w, static_cast<WORD>(kTrayMediaFirst + n));
    w.NewLine();
    PutString(ctx, w, kTrayLockLabel);
    PutString(ctx, w, ItemGetById(ctx, static_cast<WORD>(kTrayLockFirst + n)) ? kStringOn : kStringOff);
    w.NewLine();
  }
}

bool TextEmpty(DriverContext* ctx, WORD item) {
  WCHAR text[kScratchChars] = {};
  ItemGetString(ctx, ItemFindById(ctx, item), text, kScratchChars);
  return text[0] == 0;
}

}  // namespace

// Returns null and a count of 0 for an edit without a list; count itself may be null.
const SummaryLineEntry* SummaryFindLines(WORD pageId, WORD controlId, int* count) {
  for (const LineList& l : kLineLists) {
    if (l.page != pageId || l.control != controlId) continue;
    // For page 4032 the count is 143 + 28 = 171, but the returned array holds just the first 143
    // lines. Pass pointer and count on to SummaryBuildLines, which finds the rest; do not index
    // the array up to this count.
    if (count) *count = l.count + (pageId == 4032 ? static_cast<int>(std::size(kStatusLines)) : 0);
    return l.lines;
  }
  if (count) *count = 0;
  return nullptr;
}

// count must not exceed what SummaryFindLines gave for the list, since it is the loop's only bound
// on reading lines.
int SummaryBuildLines(DriverContext* ctx, const SummaryLineEntry* lines, int count, WCHAR* out, int chars) {
  if (out == nullptr || chars < 1) return 0;
  // Created before the remaining arguments are checked, so a null context or an empty list still
  // leaves an empty, terminated string in out.
  Writer w(out, chars < kSummaryTextChars ? chars : kSummaryTextChars);
  if (ctx == nullptr || lines == nullptr || count <= 0) return 0;
  Tests tests(ctx);
  // The lock status list is recognised by its address, so a copy of it would not get the status
  // lines appended. For other lists own equals count and the switch to kStatusLines does not
  // happen.
  const int own = lines == kLockStatusLines ? static_cast<int>(std::size(kLockStatusLines)) : count;
  for (int t = 0; t < count; ++t) {
    // Index 143 of the lock status list is kStatusLines[0], and index 170 is kStatusLines[27].
    const SummaryLineEntry& e = t < own ? lines[t] : kStatusLines[t - own];
    if (!tests.Pass(e)) continue;
    bool empty = false;
    for (const TextRow& r : kTableS) {
      if (r.label == e.labelId && TextEmpty(ctx, r.item)) empty = true;
    }
    if (empty) {
      w.NewLine();
      continue;
    }
    // These candidates write a heading and then a block of their own lines. Each block line ends
    // in CR LF, so none is added afterwards.
    if (e.labelId == kOptionsLine || e.labelId == kTraysLine) {
      PutString(ctx, w, e.labelId);
      w.NewLine();
      if (e.labelId == kOptionsLine)
        PutOptions(ctx, w);
      else
        PutTrays(ctx, w);
      // In a full-size buffer this is reached once 9984 characters are written, as 10239 - 9984 =
      // 255. The margin leaves space for the marker, which a buffer nearly used up could not hold
      // whole.
      if (w.Room() < kSummaryRoomChars) {
        w.Put(kSummaryEtc);
        break;
      }
      continue;
    }
    if (!tests.PassLate(e)) continue;
    WORD label = e.labelId;
    // Either fit label in a list stands for both; the user's preferred paper sizes decide which
    // one is printed.
    if (label == kFitLineMetric || label == kFitLineInch) label = ItemPrefersLetterSizes(ctx) ? kFitLineInch : kFitLineMetric;
    PutString(ctx, w, label);
    // The second item is the detail of the first and is printed when the first shows 1. For {253,
    // 55, 87}, item 55 showing 1 prints the value of item 87, and anything else prints that of
    // item 55. For {1009, 65, 0} there is no detail, so a shown 1 leaves the label alone.
    if (e.item1 == 0 || ItemGetShownById(ctx, e.item1) == 1) {
      if (e.item2 != 0) PutValue(ctx, w, e.item2);
    } else {
      PutValue(ctx, w, e.item1);
    }
    // The last candidate gets no CR LF after it, and no marker either, since nothing follows that
    // could be cut off.
    if (t == count - 1) break;
    w.NewLine();
    if (w.Room() < kSummaryRoomChars) {
      w.Put(kSummaryEtc);
      break;
    }
  }
  // The length excludes the terminating zero and includes the marker if one was written.
  return w.Length();
}
