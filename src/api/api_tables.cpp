// The static tables of the status and capability interface: the id limits
// of each API version, the status and capability records, and the small
// tables the handlers read (on/off items, watermark kinds, colours, load
// share, tray slots).
#include "api/api_frame.h"

#include "api/sts_status.h"

#include <array>

namespace {

// Turns an id and the API version into a record. The version picks a limit row, the limits decide
// whether the id exists, and the id's distance from the start of its range is its index in the
// record table, so rows must stay in id order without gaps. The constant half of the records is
// compiled in; the tables that also carry handlers are built once, at the first lookup that needs
// them, and the enabled checks get by without them. Callers receive pointers into static storage
// and have nothing to free.
struct CountRow {
  uint32_t statusLow, statusHigh, capsLow, capsHigh;
};

// Rows for API versions 0..16: the highest low and high id of each kind.
constexpr std::array<CountRow, kApiNewestVersion + 1> kCounts = {{
    {0, 0, 0, 0},        {35, 35, 55, 55},    {35, 35, 56, 56},    {35, 35, 56, 56},
    {36, 36, 57, 57},    {36, 36, 57, 57},    {45, 264, 69, 275},  {46, 264, 70, 275},
    {47, 264, 71, 275},  {47, 264, 71, 275},  {54, 269, 83, 282},  {56, 269, 86, 282},
    {60, 269, 92, 282},  {67, 269, 100, 282}, {72, 269, 117, 282}, {78, 269, 123, 282},
    {126, 269, 127, 282},
}};

// A negative version has no row and gives null. A version past the newest is held to the newest
// row, so 20 reads row 16.
const CountRow* RowAt(int32_t version) {
  if (version < 0) return nullptr;
  return &kCounts[version > kApiNewestVersion ? kApiNewestVersion : static_cast<size_t>(version)];
}

constexpr StatusCommandRecord S(uint32_t id, uint32_t enabled, uint32_t version, uint32_t main,
                                std::array<uint16_t, 8> tracked) {
  // Fields not passed in, the handlers among them, start out empty; StatusTables fills the
  // handlers later.
  StatusCommandRecord r{};
  r.id = id;
  r.enabled = enabled;
  r.newestVersion = version;
  r.mainItem = main;
  // A shorter tracked list arrives padded with zeros: {8, 10, 9} is stored as those three and five
  // zeros.
  for (size_t i = 0; i < 8; ++i) r.tracked[i] = tracked[i];
  return r;
}

// The records without their handlers; StatusTable() joins the handlers of
// the ids that have them. A record without a set or get handler is refused
// by the status cores.
constexpr StatusCommandRecord kStatusAll[] = {
    S(1, 1, 1, 0, {}),
    S(2, 1, 1, 13, {13}),
    S(3, 1, 1, 54, {54}),
    S(4, 1, 1, 53, {53}),
    S(5, 1, 1, 15, {15}),
    S(6, 1, 1, 7, {7}),
    S(7, 1, 2, 8, {8, 10, 9}),
    S(8, 1, 3, 46, {46}),
    S(9, 1, 1, 12, {12}),
    S(10, 1, 3, 209, {209, 202, 207, 208, 204, 206, 205, 953}),
    S(11, 1, 2, 55, {55, 87, 89, 90}),
    S(12, 1, 1, 65, {65, 124, 125}),
    S(13, 1, 1, 64, {64, 122, 123}),
    S(14, 1, 2, 56, {56, 91, 92}),
    S(15, 1, 1, 58, {58, 94}),
    S(16, 1, 3, 117, {}),
    S(17, 1, 1, 60, {60, 118}),
    S(18, 1, 1, 67, {67, 95}),
    S(19, 1, 2, 61, {61, 119, 388, 411}),
    S(20, 1, 1, 63, {63, 121}),
    S(21, 1, 1, 62, {62, 120}),
    S(22, 1, 1, 183, {183}),
    S(23, 1, 1, 184, {184}),
    S(24, 1, 1, 187, {187}),
    S(25, 1, 1, 201, {201}),
    S(26, 1, 1, 202, {202}),
    S(27, 1, 1, 173, {173}),
    S(28, 1, 3, 194, {194, 602, 679, 680}),
    S(29, 1, 1, 215, {215}),
    S(30, 1, 1, 212, {212}),
    S(31, 1, 1, 211, {211}),
    S(32, 1, 1, 213, {213}),
    S(33, 1, 1, 217, {217}),
    S(34, 1, 1, 38, {38, 152}),
    S(35, 1, 1, 144, {144, 145, 146, 147}),
    S(36, 1, 1, 0, {}),
    S(37, 0, 1, 0, {}),
    S(38, 1, 1, 128, {128}),
    S(39, 1, 1, 134, {134}),
    S(40, 1, 1, 138, {138}),
    S(41, 1, 1, 139, {139}),
    S(42, 1, 1, 140, {140}),
    S(43, 1, 1, 141, {141, 142, 143}),
    S(44, 0, 1, 0, {}),
    S(45, 1, 1, 383, {383}),
    S(46, 1, 1, 163, {163}),
    S(47, 1, 2, 100, {100, 101, 102, 108, 110, 112, 103, 114}),
    S(48, 1, 1, 193, {193}),
    S(49, 1, 1, 174, {174}),
    S(50, 1, 1, 0, {}),
    S(51, 1, 1, 78, {78, 511}),
    S(52, 1, 1, 530, {530}),
    S(53, 1, 1, 531, {531}),
    S(54, 1, 1, 10354, {10354, 10355}),
    S(55, 1, 1, 79, {79}),
    S(56, 1, 2, 37, {37}),
    S(57, 1, 1, 601, {601}),
    S(58, 1, 1, 386, {386, 403}),
    S(59, 1, 1, 10354, {10354, 10355, 1112, 1113}),
    S(60, 1, 1, 10354, {10354, 10355, 1114}),
    S(61, 1, 1, 227, {227}),
    S(62, 1, 1, 197, {197, 195}),
    S(63, 1, 1, 0, {}),
    S(64, 1, 1, 66, {66, 126, 127}),
    S(65, 1, 1, 70, {70, 410, 408}),
    S(66, 1, 1, 0, {404, 405, 406, 407, 409}),
    S(67, 1, 2, 69, {69, 997, 998, 999, 1005, 1006, 1007, 1008}),
    S(68, 1, 1, 537, {537, 690}),
    S(69, 1, 1, 80, {80}),
    S(70, 1, 1, 81, {81, 82}),
    S(71, 1, 1, 691, {691, 692}),
    S(72, 1, 1, 393, {393}),
    S(73, 1, 1, 539, {539}),
    S(74, 1, 1, 394, {394}),
    S(75, 1, 1, 10358, {10358}),
    S(76, 1, 1, 218, {218}),
    S(77, 1, 1, 219, {219}),
    S(78, 1, 1, 220, {220}),
    S(79, 1, 1, 543, {543, 544, 545, 693, 694, 695, 696}),
    S(257, 1, 1, 129, {129}),
    S(258, 1, 1, 176, {}),
    S(259, 1, 1, 177, {}),
    S(260, 1, 1, 178, {}),
    S(261, 1, 1, 179, {}),
    S(262, 1, 1, 0, {176, 177, 178, 179}),
    S(263, 1, 1, 154, {154}),
    S(264, 1, 1, 68, {68, 200}),
    S(265, 1, 1, 130, {130}),
    S(266, 1, 1, 131, {131}),
    S(267, 1, 1, 132, {132}),
    S(268, 1, 1, 196, {196}),
    S(269, 1, 1, 133, {133}),
};
constexpr size_t kStatusAllCount = sizeof(kStatusAll) / sizeof(kStatusAll[0]);
// Only the number is checked: 79 low rows and 13 high ones make 92. The order is not, and two
// swapped rows would answer for each other's ids.
static_assert(kStatusAllCount == kStatusLowCount + (kStatusHighLast - kApiFirstHighId + 1));

struct StatusTables {
  StatusCommandRecord all[kStatusAllCount];
  StatusTables() {
    for (size_t i = 0; i < kStatusAllCount; ++i) {
      all[i] = kStatusAll[i];
      // An id without a handler row keeps the empty handlers it was copied with.
      if (const StsHandlerRow* h = StsFindHandlers(all[i].id)) {
        all[i].set = h->set;
        all[i].verify = h->verify;
        all[i].get = h->get;
      }
    }
  }
};

const StatusTables& Status() {
  // A local static is built at the first call, and the language makes other threads wait until it
  // is complete.
  static const StatusTables tables;
  return tables;
}

// Both ends belong to the range, hence the plus one: 257 to 282 is 26 ids.
constexpr uint32_t kCapsHighCount = kCapsHighLast - kApiFirstHighId + 1;

// The item whose availability gates a capability id (0: none).
uint32_t CapsGateItem(uint32_t id) {
  struct Gate {
    uint32_t id, item;
  };
  // Several ids may share an item, as 64, 262 and 263 share 140. An id may stand here once, since
  // the first match wins.
  static constexpr Gate kGates[] = {
      {8, 15},     {55, 144},   {61, 134},  {64, 140},  {65, 141},  {70, 163},  {72, 193},
      {75, 78},    {76, 388},   {77, 1081}, {78, 1098}, {79, 103},  {80, 530},  {81, 531},
      {82, 10354}, {84, 79},    {85, 37},   {101, 679}, {102, 680}, {126, 543}, {262, 140},
      {263, 140},  {264, 141},  {265, 141}, {266, 177}, {267, 177}, {268, 178}, {269, 178},
      {276, 130},  {277, 131},  {278, 132}, {279, 132}, {280, 196}, {281, 133}, {282, 133},
  };
  for (const Gate& g : kGates)
    if (g.id == id) return g.item;
  return 0;
}

// The closed ids keep their slots in the tables, because lookups find a record by its position.
// The rule needs no table, so ApiIsCapsRecordEnabled can ask it directly.
constexpr bool CapsEnabled(uint32_t id) { return id != 58 && id != 59 && id != 68; }

CapsRecord C(uint32_t id) {
  CapsRecord r{};
  r.id = id;
  r.enabled = CapsEnabled(id) ? 1 : 0;
  r.one = 1;
  r.gateItem = CapsGateItem(id);
  // A closed id gets no handler, and the search is not even made for it.
  if (r.enabled) r.handler = ApiFindCapsHandler(id);
  return r;
}

struct CapsTables {
  CapsRecord low[kCapsLowCount];
  CapsRecord high[kCapsHighCount];
  CapsRecord extra[1];
  CapsTables() {
    // Slot i holds id i + 1; ApiFindCapsRecord undoes this with id - 1.
    for (uint32_t i = 0; i < kCapsLowCount; ++i) low[i] = C(i + 1);
    for (uint32_t i = 0; i < kCapsHighCount; ++i) high[i] = C(kApiFirstHighId + i);
    extra[0] = C(kCapsExtraId);
  }
};

const CapsTables& Caps() {
  static const CapsTables tables;
  return tables;
}

// The rows are not in id order (262 and 264 stand before 51), so they are searched one by one.
// Each item equals the main item of the id's status record, except for 262, whose record has main
// item 0 and tracks 176 to 179.
const ApiOnOffRow kOnOff[] = {
    {11, 55, 0, 0, 0},  {12, 65, 0, 3, 0},  {13, 64, 0, 2, 0},  {14, 56, 0, 0, 0},
    {15, 58, 0, 0, 0},  {17, 60, 0, 0, 0},  {18, 67, 0, 0, 0},  {19, 61, 0, 0, 0},
    {20, 63, 0, 0, 0},  {21, 62, 0, 0, 0},  {262, 176, 0, 0, 0}, {264, 68, 0, 0, 0},
    {51, 78, 0, 0, 0},  {55, 79, 0, 0, 0},  {58, 386, 0, 0, 0}, {79, 543, 0, 0, 0},
};

const uint32_t kWatermarkKinds[] = {1, 2, 3, 128};

const ApiColorRow kColors[] = {
    {0, 0, 0, 0}, {1, 255, 0, 0}, {2, 0, 255, 0}, {3, 0, 0, 255}, {4, 0, 255, 255}, {5, 255, 0, 255}, {6, 255, 255, 0},
};

// The offered field is the process's own: set at each enable, never cleared.
ApiLoadShareRow g_loadShare[] = {
    {0, 0, 0}, {0, 16, 0}, {1, 1, 0}, {1, 17, 0}, {2, 2, 0}, {3, 18, 0},
};

const uint32_t kTraySlots[] = {1,   3,   2,   256, 261, 262, 263, 0,   0,   0,   0,
                               0,   0,   298, 295, 296, 287, 288, 289, 290, 0,   0,
                               0,   0,   0,   11,  0,   4,   4,   286, 0,   0};
// ApiGetTraySlotCount returns the same 32 as a literal, so a table of another length stops the
// build here.
static_assert(sizeof(kTraySlots) / sizeof(kTraySlots[0]) == 32);

}  // namespace

uint32_t ApiStatusLimitAt(int32_t version, int selector) {
  const CountRow* row = RowAt(version);
  if (!row) return 0;
  // Row 16 names 126 as its low limit while the table has 79 low rows. Without the clamp, id 80
  // would land on the record of id 257.
  if (selector == 0) return row->statusLow > kStatusLowCount ? kStatusLowCount : row->statusLow;
  return selector == 1 ? row->statusHigh : 0;
}

uint32_t ApiCapsLimitAt(int32_t version, int selector) {
  // Any other selector asks for the length of the extra table, which is one at every version, so
  // this comes before the version is looked at.
  if (selector != 0 && selector != 1) return 1;
  const CountRow* row = RowAt(version);
  if (!row) return 0;
  return selector == 0 ? row->capsLow : row->capsHigh;
}

uint32_t ApiGetStatusIdLimit(int selector) { return ApiStatusLimitAt(ApiGetVersion(), selector); }
uint32_t ApiGetCapsIdLimit(int selector) { return ApiCapsLimitAt(ApiGetVersion(), selector); }

const StatusCommandRecord* ApiStatusLowTable() { return Status().all; }
// The high records follow the low ones in the same array, so this pointer is the low table moved
// on by its length.
const StatusCommandRecord* ApiStatusHighTable() { return Status().all + kStatusLowCount; }
const CapsRecord* ApiCapsLowTable() { return Caps().low; }
const CapsRecord* ApiCapsHighTable() { return Caps().high; }
const CapsRecord* ApiGetExtraCapsTable() { return Caps().extra; }

namespace {

// Where an id's status record lies in the table of every status record
// (the low ids, then the high ones) at the current version; -1 for none.
long StatusIndexOf(uint32_t id) {
  if (id >= 1 && id <= ApiGetStatusIdLimit(0)) return static_cast<long>(id) - 1;
  const uint32_t high = ApiGetStatusIdLimit(1);
  // Before version 6 the high limit equals the low one, such as 35, so no high id passes. At
  // version 6 it is 264: id 264 gives 79 + 7 = 86, and 265 is refused. The last test keeps the
  // index inside the table whatever the limit row says.
  if (id >= kApiFirstHighId && id <= high && id <= kStatusHighLast)
    return static_cast<long>(kStatusLowCount + (id - kApiFirstHighId));
  return -1;
}

// Whether an id has a capability record of the low or high ids at the
// current version.
bool CapsInRange(uint32_t id) {
  if (id >= 1 && id <= ApiGetCapsIdLimit(0) && id <= kCapsLowCount) return true;
  // Versions 6 to 9 stop at 275, so ids 276 to 282 exist from version 10 on.
  return id >= kApiFirstHighId && id <= ApiGetCapsIdLimit(1) && id <= kCapsHighLast;
}

}  // namespace

const StatusCommandRecord* ApiFindStatusRecord(uint32_t id) {
  const long at = StatusIndexOf(id);
  // Null means out of range only. A disabled id such as 37 still yields its record, so callers
  // must look at its enabled field.
  return at < 0 ? nullptr : &Status().all[at];
}

// The support bitmaps ask these of every id a model offers, at each enable
// of a process: they read the records' constant part, so the tables with
// their handlers are built only when a status or capability call needs them.
bool ApiIsStatusRecordEnabled(uint32_t id) {
  const long at = StatusIndexOf(id);
  return at >= 0 && kStatusAll[at].enabled != 0;
}

bool ApiIsCapsRecordEnabled(uint32_t id) {
  if (CapsInRange(id)) return CapsEnabled(id);
  return id == kCapsExtraId && ApiCapsLimitAt(ApiGetVersion(), 2) > 0 && CapsEnabled(id);
}

const CapsRecord* ApiFindExtraCapsRecord(uint32_t id) {
  // Fetching the table builds all capability records if no call has done so yet, even when the id
  // matches nothing.
  const CapsRecord* extra = ApiGetExtraCapsTable();
  const uint32_t count = ApiCapsLimitAt(ApiGetVersion(), 2);
  for (uint32_t i = 0; i < count; ++i)
    if (extra[i].id == id) return &extra[i];
  return nullptr;
}

const CapsRecord* ApiFindCapsRecord(uint32_t id) {
  // The range check has already refused ids between the two ranges, so one comparison is enough to
  // choose the table.
  if (CapsInRange(id)) return id <= kCapsLowCount ? &ApiCapsLowTable()[id - 1] : &ApiCapsHighTable()[id - kApiFirstHighId];
  return ApiFindExtraCapsRecord(id);
}

const ApiOnOffRow* ApiGetOnOffTable() { return kOnOff; }
int ApiGetOnOffCount() { return static_cast<int>(sizeof(kOnOff) / sizeof(kOnOff[0])); }
// The row pointer is optional and is written on both outcomes. An id without a row gives item 0
// and a null row.
uint16_t ApiFindOnOffItem(uint32_t statusId, const ApiOnOffRow** row) {
  for (const ApiOnOffRow& r : kOnOff) {
    if (r.statusId != statusId) continue;
    if (row) *row = &r;
    return r.item;
  }
  if (row) *row = nullptr;
  return 0;
}
const uint32_t* ApiGetWatermarkKinds() { return kWatermarkKinds; }
// The counts of kinds, colours and load share rows are literals; a row added to one of those
// tables stays unseen until its count is raised too.
int ApiGetWatermarkKindCount() { return 4; }
const ApiColorRow* ApiGetColorTable() { return kColors; }
int ApiGetColorCount() { return 7; }
const ApiColorRow* ApiFindColor(uint32_t code) {
  // Only the low byte of the code counts: 0x0103 finds row 3, while 7 finds nothing.
  for (const ApiColorRow& c : kColors)
    if (c.code == (code & 0xFF)) return &c;
  return nullptr;
}
// Handed out writable, unlike the other tables, because its offered field changes while the
// process runs.
ApiLoadShareRow* ApiGetLoadShareTable() { return g_loadShare; }
int ApiGetLoadShareCount() { return 6; }
const uint32_t* ApiGetTraySlotTable() { return kTraySlots; }
int ApiGetTraySlotCount() { return 32; }
