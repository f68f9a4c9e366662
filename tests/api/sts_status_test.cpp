// Status writes and reads through a handle of the built-in printer: the
// order of the set request's refusals, the struct-version modes, each id's
// set, verify and read-back, the change bitmap the rules' consequences
// fill, the exact rollback of a refused request (devmode, user region,
// chapter list, every stored file, a zero bitmap), the store writes kept
// back until a request holds, and two processes writing one printer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <iterator>
#include <vector>

#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/sts_status.h"
#include "api/zemaexc_api.h"
#include "datafile/image_cache.h"
#include "devmode/dm_build.h"
#include "plat/plat.h"
#include "rules/judge_computed.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/altered_model.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "modules/chapter_module.h"
#include "modules/color_module.h"
#include "support/api_printer.h"
#include "support/context_fixture.h"
#include "support/status_record.h"
#include "support/test_printer.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

constexpr const char* kPrinter = "Status printer";
constexpr const WCHAR* kPrinterW = u"Status printer";
using Record = zematest::StatusRecord;
using Field = zematest::StatusField;
constexpr auto Rec = zematest::StatusRec;
constexpr auto At = zematest::StatusAt;

std::vector<uint32_t> Bits(const BYTE* bits, uint32_t bytes) {
  std::vector<uint32_t> ids;
  for (uint32_t id = 1; id <= bytes * 8; ++id)
    if (bits[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) ids.push_back(id);
  return ids;
}

// Every file under the platform's root, by path, with its bytes.
std::map<std::string, std::string> StoredFiles() {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(PlatRoot())) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    files[e.path().string()] = s.str();
  }
  return files;
}

class StatusOnPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    WCHAR printerIni[kPathChars] = {};
    printer_ = zematest::InstallApiPrinter(kPrinterW, printerIni, ini_);
    ASSERT_NE(printer_, nullptr);
    h_ = Open(16);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    for (ZemaApiHandle h : handles_) ZEMADrvDisable(h);
    ImgFreeProcessCache();
    CloseTestPrinter(printer_);
    ApiResetProcessState();
    zematest::ResetEngine();
  }
  ZemaApiHandle Open(int32_t version) {
    ZemaApiHandle h = ZEMADrvEnable(kPrinter);
    if (!h) return nullptr;
    handles_.push_back(h);
    const ZemaApiInitRecord init{0, version};
    ZEMADrvInit(h, &init);
    return h;
  }
  DriverContext* Ctx() const { return static_cast<DriverContext*>(h_); }
  int32_t Set(uint32_t id, Record& r, BYTE* bitmap = nullptr, uint32_t mode = 0) {
    return ZEMADrvSetStatus(h_, id, r.data(), bitmap, mode);
  }
  Record Read(uint32_t id, uint32_t version = 0) {
    Record r{};
    EXPECT_GT(ZEMADrvGetStatus(h_, id, r.data(), version), 0) << "id " << id;
    return r;
  }
  int32_t LastError() const { return ZEMADrvGetLastError(h_); }
  // One set of a table of cases: what it asks, how it ends, what the id's
  // record holds afterwards.
  struct SetCase {
    const char* what;
    uint32_t id;
    Record record;
    int32_t result;
    int32_t error;                // the last error of a refusal
    std::vector<Field> readBack;  // fields of the id's record afterwards
  };
  // Runs the cases in order, each from the settings the ones above left. A
  // success keeps the last error of the request before it, so only a
  // refusal's is compared.
  void RunSetCases(const SetCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const SetCase& c = cases[i];
      SCOPED_TRACE(c.what);
      Record r = c.record;
      EXPECT_EQ(Set(c.id, r), c.result);
      if (c.result == -1) {
        EXPECT_EQ(LastError(), c.error);
      }
      if (c.readBack.empty()) continue;
      const Record got = Read(c.id);
      for (const Field& f : c.readBack) EXPECT_EQ(At(got, f.offset), f.value) << "offset " << f.offset;
    }
  }
  std::vector<BYTE> Devmode() {
    std::vector<BYTE> dm(ZEMA_DEVMODEW_TOTAL);
    EXPECT_EQ(ZEMADrvGetDevmode(h_, ZEMA_DEVMODE_CURRENT, reinterpret_cast<ZemaDevmodeW*>(dm.data())),
              static_cast<int32_t>(ZEMA_DEVMODEW_TOTAL));
    return dm;
  }
  std::vector<BYTE> UserRegion() const {
    const BYTE* s = CtxGetDevmode(Ctx());
    return std::vector<BYTE>(s + kDmRegion3Start, s + kDmRegion3Start + kDmUserRegionSize);
  }
  std::vector<BYTE> Chapters() const {
    const ApiState* st = ApiGetState(Ctx());
    const BYTE* list = static_cast<const BYTE*>(CtxWork(Ctx())->chapterList);
    return list ? std::vector<BYTE>(list, list + st->chapterBytes) : std::vector<BYTE>{};
  }
  // What a refused request must leave exactly as it was.
  struct State {
    std::vector<BYTE> devmode, user, chapters;
    std::map<std::string, std::string> files;
    bool operator==(const State&) const = default;
  };
  State Take() { return State{Devmode(), UserRegion(), Chapters(), StoredFiles()}; }

  HANDLE printer_ = nullptr;
  WCHAR ini_[kPathChars] = {};
  ZemaApiHandle h_ = nullptr;
  std::vector<ZemaApiHandle> handles_;
};

// ---------------------------------------------------------------------------
// The order of the refusals.

TEST_F(StatusOnPrinter, RefusalsComeInTheirOrder) {
  struct Case {
    uint32_t id;
    bool record;
    int32_t error;
  };
  const Case cases[] = {
      {80, true, 100},                                   // no status record
      {37, true, 2},  {44, true, 2},                     // disabled ids
      {37, false, 2},                                    // disabled before the record is looked at
      {9, false, 5},  {15, false, 5},                    // no argument record
      {36, true, 100}, {54, true, 100}, {63, true, 100}, {75, true, 100},  // no set handler
      {258, true, 100}, {259, true, 100}, {260, true, 100}, {261, true, 100},
  };
  for (const Case& c : cases) {
    Record r = Rec(1, {{4, 1}, {28, 1}});
    const State before = Take();
    EXPECT_EQ(StsSetDispatch(Ctx(), c.id, c.record ? r.data() : nullptr, nullptr, 0), -1) << c.id;
    EXPECT_EQ(LastError(), c.error) << c.id;
    EXPECT_TRUE(Take() == before) << c.id;
  }
  // Through the export, the disabled ids are outside the supported set.
  Record r = Rec(1, {{4, 1}});
  for (uint32_t id : {37u, 44u, 263u}) {
    EXPECT_EQ(Set(id, r), -1);
    EXPECT_EQ(LastError(), 2) << id;
  }
}

TEST_F(StatusOnPrinter, ANewerRecordIsLeftAloneInMode2AndCarriedOutOtherwise) {
  Record r = Rec(2, {{4, 2}});  // orientation: newest version 1
  BYTE bitmap[64];
  memset(bitmap, 0x5A, sizeof bitmap);
  const State before = Take();
  EXPECT_EQ(Set(6, r, bitmap, 2), 1);
  EXPECT_TRUE(Take() == before);
  for (BYTE b : bitmap) EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(Set(6, r, bitmap, 1), 1);
  EXPECT_EQ(At(Read(6), 4), 2);
  Record current = Rec(1, {{4, 1}});
  EXPECT_EQ(Set(6, current, bitmap, 2), 0);
  EXPECT_EQ(At(Read(6), 4), 1);
}

// ---------------------------------------------------------------------------
// Each id: what it accepts, what it refuses, what it reads back.

TEST_F(StatusOnPrinter, EachIdSetsVerifiesAndReadsBack) {
  // In order: each case starts from the settings the cases above left.
  const SetCase cases[] = {
      {"copies", 9, Rec(1, {{4, 12}}), 0, 0, {{4, 12}}},
      {"copies beyond the model's maximum", 9, Rec(1, {{4, 1000}}), -1, 7, {{4, 12}}},
      {"duplex short edge", 15, Rec(1, {{4, 3}, {28, 1}}), 0, 0, {{4, 3}, {28, 1}}},
      {"duplex type not listed", 15, Rec(1, {{4, 5}, {28, 1}}), -1, 7, {{4, 3}, {28, 1}}},
      {"duplex off ignores the type", 15, Rec(1, {{4, 5}, {28, 0}}), 0, 0, {{28, 0}}},
      {"N-up 2 pages with the line", 14, Rec(2, {{4, 1}, {8, 0}, {28, 1}}), 0, 0, {{4, 1}, {28, 1}}},
      {"N-up type the model does not list", 14, Rec(1, {{4, 129}, {28, 1}}), -1, 7, {{4, 1}, {28, 1}}},
      {"scale 100 percent of width", 11, Rec(1, {{4, 1}, {8, 100}, {28, 1}}), 0, 0, {{4, 1}, {8, 100}, {28, 1}}},
      {"scale out of range", 11, Rec(1, {{4, 1}, {8, 900}, {28, 1}}), -1, 7, {{4, 1}, {8, 100}}},
      {"scale off", 11, Rec(1, {{4, 3}, {28, 0}}), 0, 0, {{28, 0}}},
      {"media transparency", 3, Rec(1, {{4, 2}}), 0, 0, {{4, 2}}},
      {"duplex on transparencies", 15, Rec(1, {{4, 1}, {28, 1}}), -1, 7, {{28, 0}}},
      {"colour planes all off", 35, Rec(1, {}), -1, 2, {}},
      {"rotation with a version-0 record", 28, Rec(0, {{4, 1}}), 0, 0, {}},
      {"index rotation 3", 62, Rec(1, {{4, 3}}), -1, 7, {{4, 0}}},
      {"index rotation off index media", 62, Rec(1, {{4, 1}}), -1, 15, {{4, 0}}},
      {"user id", 26, Rec(1, {{12, 0x34333231}}), 0, 0, {{8, 1}, {12, 0x34333231}}},
      {"user id not alphanumeric", 26, Rec(1, {{12, 0x2A2A2A2A}}), -1, 7, {{8, 1}, {12, 0x34333231}}},
      {"page separation without its switch", 73, Rec(1, {{4, 1}}), -1, 7, {}},
      {"brightness while a user quality macro governs", 40, Rec(1, {{8, 30}}), -1, 1000, {{8, 0}}},
      {"resolution while a user quality macro governs", 34, Rec(1, {{4, 3}}), -1, 1000, {}},
      {"paper A5", 7, Rec(1, {{4, 11}}), 0, 0, {{4, 11}, {8, 1480}, {12, 2100}}},
      {"paper not listed", 7, Rec(1, {{4, 12345}}), -1, 7, {{4, 11}}},
      {"custom paper without a width", 7, Rec(1, {{4, 256}, {12, 2000}}), -1, 7, {{4, 11}}},
      {"custom paper", 7, Rec(1, {{4, 256}, {8, 2000}, {12, 2500}}), 0, 0, {{4, 256}, {8, 2000}, {12, 2500}}},
      {"orientation not a value", 6, Rec(1, {{4, 7}}), -1, 7, {{4, 1}}},
      {"job action proof", 30, Rec(1, {{4, 1}}), 0, 0, {{4, 1}}},
      {"job action security beside it", 31, Rec(1, {{4, 1}}), 0, 0, {{4, 1}}},
      {"folding type 255 switches folding off, whatever the flags", 79, Rec(1, {{4, 255}, {12, 3}}), 0, 0, {}},
  };
  RunSetCases(cases, std::size(cases));
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmFunc2SelectFolding), 0);
}

TEST_F(StatusOnPrinter, FunctionRecordsSetVerifyAndReadBack) {
  // In order, as above. Trays: 1 tray 1, 3 tray 2, 4 the bypass. The
  // model's rules offer a cover type only while the front cover is on (the
  // back and reverse covers' types too), and slip sheets only while sorting.
  const SetCase cases[] = {
      {"front cover type 1 while covers are off", 12, Rec(1, {{4, 1}, {8, 3}, {28, 1}}), -1, 7, {{28, 0}}},
      {"back cover type 2 while covers are off", 64, Rec(1, {{4, 2}, {8, 3}}), -1, 7, {{4, 0}}},
      {"front cover on with type 0", 12, Rec(1, {{4, 0}, {8, 1}, {28, 1}}), 0, 0, {{4, 0}, {8, 1}, {28, 1}}},
      {"front cover from tray 2", 12, Rec(1, {{4, 1}, {8, 3}, {28, 1}}), 0, 0, {{4, 1}, {8, 3}, {28, 1}}},
      {"front cover from a tray the model lacks", 12, Rec(1, {{4, 2}, {8, 99}, {28, 1}}), -1, 7, {{4, 1}, {8, 3}}},
      {"front cover type not listed", 12, Rec(1, {{4, 9}, {8, 1}, {28, 1}}), -1, 7, {{4, 1}}},
      {"slip sheets without sorting", 13, Rec(1, {{4, 2}, {8, 4}, {28, 1}}), -1, 7, {{28, 0}}},
      {"sorting on", 19, Rec(1, {{4, 0}, {28, 1}}), 0, 0, {{4, 0}, {28, 1}}},
      {"slip sheet type 2 while sorting", 13, Rec(1, {{4, 2}, {8, 4}, {28, 1}}), 0, 0, {{4, 2}, {8, 4}, {28, 1}}},
      {"slip sheets from the bypass", 13, Rec(1, {{4, 1}, {8, 4}, {28, 1}}), 0, 0, {{4, 1}, {8, 4}, {28, 1}}},
      {"slip sheet type not listed", 13, Rec(1, {{4, 3}, {8, 4}, {28, 1}}), -1, 7, {{4, 1}}},
      {"back cover printed on one side", 64, Rec(1, {{4, 2}, {8, 3}}), 0, 0, {{4, 2}, {8, 3}}},
      {"back cover kind 1 is type 0", 64, Rec(1, {{4, 1}, {8, 1}}), 0, 0, {{4, 1}, {8, 1}}},
      {"back cover on both sides without duplex", 64, Rec(1, {{4, 3}, {8, 1}}), -1, 15, {{4, 1}}},
      {"back cover kind out of range", 64, Rec(1, {{4, 4}, {8, 1}}), -1, 7, {{4, 1}}},
      {"back cover off", 64, Rec(1, {{4, 0}, {8, 77}}), 0, 0, {{4, 0}}},
      {"reverse cover kind 2", 65, Rec(1, {{4, 2}, {8, 1}}), 0, 0, {{4, 2}, {8, 1}}},
      {"reverse cover kind 3 does not exist", 65, Rec(1, {{4, 3}, {8, 1}}), -1, 7, {{4, 2}}},
      {"front cover off: the type is not read, the rules reset it", 12, Rec(1, {{4, 9}, {28, 0}}), 0, 0,
       {{4, 0}, {28, 0}}},
      {"the handle's own watermark", 17, Rec(1, {{4, 256}, {28, 1}}), 0, 0, {{4, 256}, {28, 1}}},
      {"a stored watermark that is not there", 17, Rec(1, {{4, 3}, {28, 1}}), -1, 7, {{4, 256}}},
      {"watermark off", 17, Rec(1, {{4, 3}, {28, 0}}), 0, 0, {{4, 256}, {28, 0}}},
      {"output paper A5", 8, Rec(1, {{4, 11}}), 0, 0, {{4, 11}}},
      {"output paper not listed", 8, Rec(1, {{4, 12345}}), -1, 7, {{4, 11}}},
      {"custom output paper needs version 2", 8, Rec(1, {{4, 448}, {8, 2000}, {12, 2500}}), -1, 7, {{4, 11}}},
      {"a preset record of version 1", 56, Rec(1, {{816, 1}}), -1, 7, {}},
      {"a preset number beyond the list", 56, Rec(2, {{816, 1}}), -1, 7, {}},
      {"a load-share code no row offers", 61, Rec(1, {{4, 1}}), -1, 7, {}},
      {"toner save on, light saving", 264, Rec(1, {{4, 1}, {28, 1}}), 0, 0, {{4, 1}, {28, 1}}},
      {"the handle's own quality set as user macro", 262, Rec(1, {{12, 160}, {28, 1}}), 0, 0, {{12, 160}, {28, 1}}},
      {"a user macro the model does not list", 262, Rec(1, {{12, 99}, {28, 1}}), -1, 7, {{12, 160}, {28, 1}}},
      {"user macro off, with a balance macro the rules do not keep", 262, Rec(1, {{4, 0}, {8, 16}, {28, 0}}), -1, 7,
       {{12, 160}, {28, 1}}},
      {"user macro off", 262, Rec(1, {{4, 0}, {8, 17}, {28, 0}}), 0, 0, {{4, 0}, {8, 17}, {28, 0}}},
  };
  RunSetCases(cases, std::size(cases));
}

TEST_F(StatusOnPrinter, ColourValuesUnderTheCustomQualityMacro) {
  ItemSetById(Ctx(), ItemId::zdmUseUserMacro, 1);
  ItemSetById(Ctx(), ItemId::zdmUserPrintMacro, 160);
  struct Case {
    uint32_t id;
    int16_t value;
    int32_t result;
  };
  const Case cases[] = {{40, 30, 0}, {40, 300, -1}, {41, -20, 0}, {40, -100, 0}};
  for (const Case& c : cases) {
    Record r{};
    r[0] = 1;
    memcpy(r.data() + 8, &c.value, 2);
    EXPECT_EQ(Set(c.id, r), c.result) << c.id << " " << c.value;
    if (c.result == 0) {
      const Record got = Read(c.id);
      int16_t v = 0;
      memcpy(&v, got.data() + 8, 2);
      EXPECT_EQ(v, c.value) << c.id;
    }
  }
}

TEST_F(StatusOnPrinter, ResolutionUnderTheCustomQualityMacro) {
  ItemSetById(Ctx(), ItemId::zdmUseUserMacro, 1);
  ItemSetById(Ctx(), ItemId::zdmUserPrintMacro, 160);
  struct Case {
    int32_t id;  // a resolution value id
    int32_t result, error;
  };
  const Case cases[] = {{3, 0, 0}, {4, 0, 0}, {2, -1, 7}, {9999, -1, 100}, {1, 0, 0}};
  int32_t now = At(Read(34), 4);
  for (const Case& c : cases) {
    Record r = Rec(1, {{4, c.id}});
    EXPECT_EQ(Set(34, r), c.result) << c.id;
    if (c.result == 0) now = c.id;
    if (c.result == -1) {
      EXPECT_EQ(LastError(), c.error) << c.id;
    }
    EXPECT_EQ(At(Read(34), 4), now) << c.id;
  }
}

TEST_F(StatusOnPrinter, ACustomPaperLongerThanWideIsTurnedInTheCallersRecord) {
  Record r = Rec(1, {{4, 256}, {8, 2970}, {12, 2100}});
  Set(7, r);
  EXPECT_EQ(At(r, 8), 2100);
  EXPECT_EQ(At(r, 12), 2970);
  Record other = Rec(1, {{4, 256}, {8, 2500}, {12, 2000}});
  ASSERT_EQ(Set(7, other), 0);
  const Record got = Read(7);
  EXPECT_EQ(At(got, 4), 256);
  EXPECT_EQ(At(got, 8), 2000);
  EXPECT_EQ(At(got, 12), 2500);
}

// A custom paper is measured against the model's custom-size capabilities
// (640-3050 by 1480-12600 tenths of a millimetre). The size items then hold
// it only within their own data-file range (1000-4500 each), and a size they
// cannot hold fails its verification. Below interface version 16 the short
// capabilities give the same range.
TEST_F(StatusOnPrinter, ACustomPaperMustFitTheCustomSizeCapabilities) {
  struct Case {
    int32_t width, length, result;
  };
  const Case cases[] = {
      {1000, 1480, 0}, {3050, 4500, 0}, {2100, 2970, 0},
      {1000, 1479, -1}, {3051, 4500, -1},  // the size items would hold these; the capabilities refuse them
      {999, 1480, -1}, {2100, 4501, -1},   // within the capabilities, beyond the size items
      {0, 2970, -1},   {2100, 0, -1},      {-2100, 2970, -1},
  };
  ZemaApiHandle old = Open(15);
  ASSERT_NE(old, nullptr);
  for (ZemaApiHandle h : {h_, old}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
      Record r = Rec(1, {{4, 256}, {8, c.width}, {12, c.length}});
      EXPECT_EQ(ZEMADrvSetStatus(h, 7, r.data(), nullptr, 0), c.result);
      if (c.result == 0) {
        Record got{};
        ASSERT_GT(ZEMADrvGetStatus(h, 7, got.data(), 0), 0);
        EXPECT_EQ(At(got, 4), 256);
        EXPECT_EQ(At(got, 8), c.width);
        EXPECT_EQ(At(got, 12), c.length);
      }
    }
  }
}

// Under inches a custom size is given in hundredths of an inch; the devmode
// keeps it in tenths of a millimetre, and the set verifies.
TEST_F(StatusOnPrinter, ACustomPaperInInchesIsKeptInTenthsOfAMillimetre) {
  struct Case {
    int32_t width, length, result, dmWidth, dmLength;
  };
  const Case cases[] = {
      {850, 1100, 0, 2159, 2794},   // letter
      {827, 1169, 0, 2101, 2969},   // A4 to the hundredth
      {250, 1100, -1, 0, 0},        // narrower than the smallest custom width
      {1201, 1100, -1, 0, 0},       // wider than the largest
  };
  ItemSetById(Ctx(), ItemId::zdmDspUnit, 1);
  ASSERT_TRUE(StoreSaveItems(printer_, Ctx(), ItemRegion::kUser, kStoreSaveIniMode));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
    Record r = Rec(1, {{4, 256}, {8, c.width}, {12, c.length}});
    EXPECT_EQ(Set(7, r), c.result) << "error " << LastError();
    if (c.result == 0) {
      Record got = Read(7);
      EXPECT_EQ(At(got, 4), 256);
      EXPECT_EQ(At(got, 8), c.dmWidth);
      EXPECT_EQ(At(got, 12), c.dmLength);
    }
  }
}

// The settings lock refuses a paper only through the rules' alert 10205 on
// a locked setting. No alert message of the vocabulary has that text, and a
// data file's alerts can name only those messages (so no fixture can raise
// it either): with a setting locked every paper the model offers is still
// taken, and the alert test leaves the paper as it found it.
TEST_F(StatusOnPrinter, ALockedSettingRefusesNoPaperWithoutItsAlert) {
  ItemSetById(Ctx(), ItemId::zdmLock000InfoBitTray, 1);
  ASSERT_TRUE(ItemAnyLockBitSet(Ctx()));
  for (int32_t code : {9, 8, 256, 9}) {
    SCOPED_TRACE(code);
    const LONG before = static_cast<LONG>(ItemGetById(Ctx(), ItemId::dmPaperSize));
    EXPECT_EQ(ApiTestAlertMessage(Ctx(), ItemId::dmPaperSize, 10205, code, true), 0);
    EXPECT_EQ(ItemGetById(Ctx(), ItemId::dmPaperSize), before);
    Record r = Rec(1, {{4, code}, {8, 2100}, {12, 2970}});
    EXPECT_EQ(Set(7, r), 0);
    EXPECT_EQ(At(Read(7), 4), code);
  }
}

// The paper-fitting condition: while custom medium 13 has a special type of
// paper (the device query writes these types as the printer reports them),
// a custom paper and a load share are refused with last error 15 and leave
// every setting as it was; a standard paper, whose set does not ask the
// condition, is still taken. Without the condition the same requests are
// taken.
TEST_F(StatusOnPrinter, ThePaperFittingConditionRefusesACustomPaperAndLoadShare) {
  // Load share needs the disk, offered from the next handle's enable.
  ItemSetById(Ctx(), ItemId::zdmOutputOptionTypeHDD, 1);
  ASSERT_TRUE(StoreSaveItem(printer_, Ctx(), ItemFindById(Ctx(), ItemId::zdmOutputOptionTypeHDD), nullptr));
  h_ = Open(16);
  ASSERT_NE(h_, nullptr);
  struct Case {
    const char* what;
    uint32_t id;
    Record record;
  };
  const Case cases[] = {
      {"custom paper", 7, Rec(2, {{4, 256}, {8, 2000}, {12, 2500}, {16, 1}})},
      {"load share", 61, Rec(1, {{4, 1}})},
  };
  ASSERT_EQ(JudgeComputedItem(Ctx(), ItemId::CustomMedia13QuotCheck), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r = c.record;
    EXPECT_EQ(Set(c.id, r), 0) << "error " << LastError();
  }
  // Back to A4 and the local kind, then the condition holds.
  Record a4 = Rec(1, {{4, 9}});
  ASSERT_EQ(Set(7, a4), 0);
  Record local = Rec(1, {{4, 0}});
  ASSERT_EQ(Set(61, local), 0);
  const LONG share = static_cast<LONG>(ItemGetById(Ctx(), ItemId::zdmLoadShare));
  ItemSetById(Ctx(), ItemId::wdmCustomMedia13Quot, 264);  // colour paper
  ASSERT_TRUE(StoreSaveItem(printer_, Ctx(), ItemFindById(Ctx(), ItemId::wdmCustomMedia13Quot), nullptr));
  ASSERT_EQ(JudgeComputedItem(Ctx(), ItemId::CustomMedia13QuotCheck), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const State before = Take();
    Record r = c.record;
    EXPECT_EQ(Set(c.id, r), -1);
    EXPECT_EQ(LastError(), 15);
    EXPECT_TRUE(Take() == before);
    EXPECT_EQ(At(Read(7), 4), 9);
    EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmLoadShare), share);
  }
  Record a5 = Rec(1, {{4, 11}});
  EXPECT_EQ(Set(7, a5), 0);
  EXPECT_EQ(At(Read(7), 4), 11);
}

// The same condition on a custom output paper, whose sizes go back with
// it. The built-in model offers no custom output paper (448 is not among
// its papers, which the output paper's list repeats), so this case runs on
// its data file with that paper added to the list.
TEST_F(StatusOnPrinter, ThePaperFittingConditionRefusesACustomOutputPaper) {
  HANDLE altered = storagetest::AddAlteredModelPrinter(
      u"Output paper printer", u"Output paper driver", u"OUTPAPER.ZPD",
      {{"*ZPD_dmPaperSize IDS_PAPERSIZE_CUSTOM: \"CUSTOM\"\n",
        "*ZPD_dmPaperSize IDS_PAPERSIZE_CUSTOM: \"CUSTOM\"\n*ZPD_dmPaperSize IDS_PAPERSIZE_POSTCARD4: \"POST4\"\n"}});
  ASSERT_NE(altered, nullptr);
  DirCreateMachineDataFor(altered);
  WCHAR printerIni[kPathChars] = {};
  WCHAR apiIni[kPathChars] = {};
  ASSERT_TRUE(PathGetPrinterIniFor(printerIni, 0, 0, altered));
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMA", u"DrvInstType", u"1", printerIni));
  ASSERT_TRUE(PathGetApiIni(altered, apiIni, kPathChars));
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIVer", u"16", apiIni));
  ZemaApiHandle h = ZEMADrvEnable("Output paper printer");
  ASSERT_NE(h, nullptr);
  const ZemaApiInitRecord init{0, 16};
  ZEMADrvInit(h, &init);
  h_ = h;
  const auto sizes = [&] {
    return std::array<LONG, 2>{static_cast<LONG>(ItemGetById(Ctx(), ItemId::zdmPrintFreeSizeWidth)),
                               static_cast<LONG>(ItemGetById(Ctx(), ItemId::zdmPrintFreeSizeLength))};
  };
  Record custom = Rec(2, {{4, 448}, {8, 2000}, {12, 2500}});
  EXPECT_EQ(Set(8, custom), 0) << "error " << LastError();
  EXPECT_EQ(At(Read(8), 4), 448);
  Record a4 = Rec(1, {{4, 9}});
  ASSERT_EQ(Set(8, a4), 0);
  ItemSetById(Ctx(), ItemId::wdmCustomMedia13Quot, 276);  // envelopes
  ASSERT_TRUE(StoreSaveItem(altered, Ctx(), ItemFindById(Ctx(), ItemId::wdmCustomMedia13Quot), nullptr));
  const State before = Take();
  const std::array<LONG, 2> kept = sizes();
  Record other = Rec(2, {{4, 448}, {8, 2100}, {12, 2970}});
  EXPECT_EQ(Set(8, other), -1);
  EXPECT_EQ(LastError(), 15);
  EXPECT_TRUE(Take() == before);
  EXPECT_EQ(At(Read(8), 4), 9);
  EXPECT_EQ(sizes(), kept);
  // A standard output paper does not ask the condition.
  Record a5 = Rec(1, {{4, 11}});
  EXPECT_EQ(Set(8, a5), 0);
  ZEMADrvDisable(h);
  h_ = nullptr;
  CloseTestPrinter(altered);
}

TEST_F(StatusOnPrinter, AUserIdLongerThanEightCharactersIsRefused) {
  Record r{};
  r[0] = 1;
  // Twenty letters from offset 12 to the end of the 32-byte record and
  // beyond: the id is never read past the record, and it does not fit.
  memset(r.data() + 12, 'A', 40);
  EXPECT_EQ(Set(26, r), -1);
  memset(r.data() + 12, 0, 40);
  memset(r.data() + 12, 'B', 9);
  EXPECT_EQ(Set(26, r), -1);
  memset(r.data() + 12, 0, 40);
  memset(r.data() + 12, 'C', 8);
  EXPECT_EQ(Set(26, r), 0);
  const Record got = Read(26);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data() + 12)), "CCCCCCCC");
}

TEST_F(StatusOnPrinter, ANullRecordAsksTheSizeAndChangesNothing) {
  const State before = Take();
  int count = 0;
  const StsHandlerRow* rows = StsHandlerTable(&count);
  for (int i = 0; i < count; ++i) {
    if (!rows[i].get || !ApiIsIdSupported(1, rows[i].id)) continue;
    const int32_t size = ZEMADrvGetStatus(h_, rows[i].id, nullptr, 0);
    if (size == -1) continue;  // a gate the built-in model keeps closed
    const std::map<uint32_t, int32_t> sizes = {{1, 824},  {10, 484}, {16, 420}, {26, 392}, {47, 108}, {50, 300},
                                               {55, 172},  {56, 824}, {59, 524}, {60, 44},  {63, 56},
                                               {67, 40}};
    const auto known = sizes.find(rows[i].id);
    EXPECT_EQ(size, known == sizes.end() ? 32 : known->second) << rows[i].id;
  }
  EXPECT_TRUE(Take() == before);
}

// ---------------------------------------------------------------------------
// The larger records.

// A settings file of the printer's data folder, by its ANSI path.
std::string DataFolderFile(const WCHAR* ini, const char* name) {
  std::string path;
  for (const WCHAR* p = ini; *p; ++p) path += static_cast<char>(*p);
  return path.substr(0, path.rfind('\\') + 1) + name;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST_F(StatusOnPrinter, ASettingsFileShowsItsNameAndCommentOnlyWhenItLoads) {
  const std::string good = DataFolderFile(ini_, "shared.zst");
  const std::u16string goodW = Wide(good);
  // Saved as the sheets save one, with its name and comment; the settings
  // themselves stay as they were.
  const std::vector<BYTE> kept(CtxGetDevmode(Ctx()), CtxGetDevmode(Ctx()) + kDmSettingsBufferSize);
  ItemSetString(Ctx(), ItemFindById(Ctx(), ItemId::wdmPresetName), u"Draft");
  ItemSetString(Ctx(), ItemFindById(Ctx(), ItemId::wdmPresetComment), u"two\\nlines");
  ASSERT_EQ(StoreSaveSettingsFile(printer_, goodW.c_str(), 0, Ctx()), 1);
  memcpy(CtxGetDevmode(Ctx()), kept.data(), kept.size());
  // A file of another kind: no settings in it.
  const std::string bad = DataFolderFile(ini_, "broken.zst");
  ASSERT_TRUE(WritePrivateProfileStringW(u"nothing", u"here", u"1", Wide(bad).c_str()));
  struct Case {
    std::string path;
    int32_t result, error;
  };
  const Case cases[] = {
      {"relative\\shared.zst", -1, 10},
      {DataFolderFile(ini_, "missing.zst"), -1, 10},
      {bad, -1, 1001},
      {good, 824, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Record r{};
    memcpy(r.data() + 4, c.path.c_str(), c.path.size());
    const State before = Take();
    EXPECT_EQ(ZEMADrvGetStatus(h_, 1, r.data(), 0), c.result);
    EXPECT_TRUE(Take() == before);
    if (c.result == -1) {
      EXPECT_EQ(LastError(), c.error);
      continue;
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 264), "Draft");
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 301), "two\r\nlines");
  }
}

TEST_F(StatusOnPrinter, StoredWatermarksAndPresetsAreChosenByNumber) {
  // Two stored stamps: capability 32 lists the own stamp and both.
  ASSERT_EQ(ListAppendStamp(Ctx()), 0);
  ASSERT_EQ(ListAppendStamp(Ctx()), 1);
  std::vector<int32_t> stamps(3, 0);
  ASSERT_EQ(ZEMADrvGetCaps(h_, 32, stamps.data()), 3);
  EXPECT_EQ(stamps, (std::vector<int32_t>{256, 1, 2}));
  Record wm = Rec(1, {{4, 2}, {28, 1}});
  ASSERT_EQ(Set(17, wm), 0);
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmWmID), 1);
  EXPECT_EQ(At(Read(17), 4), 2);
  Record wm3 = Rec(1, {{4, 3}, {28, 1}});
  EXPECT_EQ(Set(17, wm3), -1);

  // One stored preset with a comment of two lines.
  WCHAR file[kPathChars] = {};
  ASSERT_EQ(PresetMakeUserFileName(Ctx(), file), 1);
  ASSERT_EQ(StoreSaveSettingsFile(printer_, file, 0, Ctx()), 1);
  ASSERT_EQ(PresetAppendToList(Ctx(), file, u"Office", u"two\\nlines"), 1);
  EXPECT_EQ(ZEMADrvGetCaps(h_, 85, nullptr), 1);
  Record preset = Rec(2, {{816, 1}});
  ASSERT_EQ(Set(56, preset), 0);
  // The preset stays current: only a preset's own set keeps the number.
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmPresetNo), 0);
  Record current = Rec(2, {{816, 0}});
  ASSERT_EQ(ZEMADrvGetStatus(h_, 56, current.data(), 0), 824);
  EXPECT_STREQ(reinterpret_cast<const char*>(current.data() + 264), "Office");
  EXPECT_STREQ(reinterpret_cast<const char*>(current.data() + 301), "two\r\nlines");
  Record beyond = Rec(2, {{816, 2}});
  EXPECT_EQ(ZEMADrvGetStatus(h_, 56, beyond.data(), 0), -1);
  EXPECT_EQ(LastError(), 7);
  Record orientation = Rec(1, {{4, 2}});
  ASSERT_EQ(Set(6, orientation), 0);
  Record none = Rec(2, {{816, 0}, {264, 0x5A5A5A5A}});
  ASSERT_EQ(ZEMADrvGetStatus(h_, 56, none.data(), 0), 824);
  EXPECT_EQ(At(none, 264), 0x5A5A5A5A);  // no preset is current: nothing filled
}

TEST_F(StatusOnPrinter, LoadShareTakesTheKindsTheRulesOfferAtEnable) {
  // Without a disk no kind is offered.
  Record one = Rec(1, {{4, 1}});
  EXPECT_EQ(Set(61, one), -1);
  // With a disk installed, the next handle's enable offers every kind that
  // has a rule row (all but "off").
  ItemSetById(Ctx(), ItemId::zdmOutputOptionTypeHDD, 1);
  ASSERT_TRUE(StoreSaveItem(printer_, Ctx(), ItemFindById(Ctx(), ItemId::zdmOutputOptionTypeHDD), nullptr));
  h_ = Open(16);
  ASSERT_NE(h_, nullptr);
  struct Case {
    int32_t code, result, kind;
  };
  const Case cases[] = {{1, 0, 1}, {3, 0, 18}, {0, 0, 16}, {7, -1, 16}};
  for (const Case& c : cases) {
    Record r = Rec(1, {{4, c.code}});
    EXPECT_EQ(Set(61, r), c.result) << c.code;
    EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmLoadShare), c.kind) << c.code;
    if (c.result == 0) {
      EXPECT_EQ(At(Read(61), 4), c.code);
    }
  }
}

TEST_F(StatusOnPrinter, HeaderFooterAndCopyProtectReadTheirItems) {
  ItemSetById(Ctx(), ItemId::zdmHFFuncSelectPage, 1);
  ItemSetById(Ctx(), ItemId::zdmHFPagePosi, 2);
  ItemSetString(Ctx(), ItemFindById(Ctx(), ItemId::zdmHFString), u"Internal");
  Record hf{};
  ASSERT_EQ(ZEMADrvGetStatus(h_, 47, hf.data(), 0), 108);
  EXPECT_EQ(At(hf, 0), 2);
  EXPECT_EQ(At(hf, 4), 2);
  EXPECT_EQ(At(hf, 52), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(hf.data() + 68), "Internal");
  ItemSetById(Ctx(), ItemId::zdmFuncSelectCopyProtect, 1);
  ItemSetById(Ctx(), ItemId::zdmCopyProtectFuncSelectCopyGuard, 1);
  ItemSetById(Ctx(), ItemId::zdmCopyProtectFuncSelectRepeat, 1);
  Record cp{};
  ASSERT_EQ(ZEMADrvGetStatus(h_, 55, cp.data(), 0), 172);
  EXPECT_EQ(At(cp, 4), 1);    // the guard alone
  EXPECT_EQ(At(cp, 136), 64);  // repeated over the page
  ItemSetString(Ctx(), ItemFindById(Ctx(), ItemId::zdmCopyProtectChar), u"COPY");
  ASSERT_EQ(ZEMADrvGetStatus(h_, 55, cp.data(), 0), 172);
  EXPECT_EQ(At(cp, 4), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(cp.data() + 24), "COPY");
}

TEST_F(StatusOnPrinter, TheChapterReadTakesTheStoredList) {
  // A printer whose list holds ten chapters; a chapter break at page 4,
  // stored as the chapter page stores its list. The read loads the list
  // from storage again.
  ASSERT_TRUE(WritePrivateProfileStringW(kPrinterW, u"ChapterMax", u"10", PathGetPrinterIni(Ctx())));
  h_ = Open(16);
  ASSERT_NE(h_, nullptr);
  ItemSetById(Ctx(), ItemId::wdmChapterKind, 1);
  ASSERT_EQ(ChapterPageAddText(Ctx(), u"4"), 0);
  ChapterPageSaveList(Ctx(), nullptr);
  ASSERT_TRUE(StoreSaveItems(printer_, Ctx(), ItemRegion::kUser, kStoreSaveIniMode));
  ChapterPageClearList(Ctx());
  Record r = Rec(2, {{16, 1}});
  int got = ZEMADrvGetStatus(h_, 67, r.data(), 0);
  ASSERT_EQ(got, 40);
  EXPECT_EQ(At(r, 12), 1);
  EXPECT_EQ(At(r, 20), 4);
  EXPECT_EQ(At(r, 24), 1);
  EXPECT_EQ(At(r, 36), 4);  // not a range: the last page is the page
  Record beyond = Rec(2, {{16, 2}});
  EXPECT_EQ(ZEMADrvGetStatus(h_, 67, beyond.data(), 0), -1);
  EXPECT_EQ(LastError(), 7);
}

TEST_F(StatusOnPrinter, MiscKeysTrayInfoAndTheOwnWatermark) {
  struct Case {
    const char* what;
    uint32_t id;
    Record record;
    int32_t result, error;
  };
  const Case cases[] = {
      {"key 247 is gone from API version 12", 50, Rec(1, {{4, 247}}), -1, 13},
      {"an unknown key fills nothing", 50, Rec(1, {{4, 9999}, {24, 77}}), 300, 0},
      {"a tray the model does not list", 63, Rec(1, {{4, 99}}), -1, 7},
      {"tray 1", 63, Rec(1, {{4, 1}}), 56, 0},
      {"the handle's own watermark, made at enable", 16, Rec(3, {}), 420, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r = c.record;
    EXPECT_EQ(ZEMADrvGetStatus(h_, c.id, r.data(), 0), c.result);
    if (c.result == -1) {
      EXPECT_EQ(LastError(), c.error);
    }
  }
  Record version = Rec(1, {{4, 0}});
  ASSERT_EQ(ZEMADrvGetStatus(h_, 50, version.data(), 0), 300);
  EXPECT_STREQ(reinterpret_cast<const char*>(version.data() + 8), "9.00");
  EXPECT_STREQ(reinterpret_cast<const char*>(version.data() + 40), "6.654");
  // The track id: up to 20 characters, a text of 20 without a terminator.
  ItemSetString(Ctx(), ItemFindById(Ctx(), ItemId::zdmTrackID), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  Record track = Rec(1, {{4, 256}});
  memset(track.data() + 60, 'x', 4);
  ASSERT_EQ(ZEMADrvGetStatus(h_, 50, track.data(), 0), 300);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(track.data() + 40), 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(track[60], 'x');
}

TEST_F(StatusOnPrinter, MiscKeysOfTheUserCodeAndThePunchNames) {
  // The user code, refreshed from the job-control service (none answers
  // here, so the item keeps its value). The model's user-code edit (page
  // 1008) is shown, so the read reports it usable, as the set accepts a
  // code; with the edit gone from the page both refuse it.
  ItemSetString(Ctx(), ItemFindById(Ctx(), ItemId::zdmUserCode), u"4711");
  Record code = Rec(1, {{4, 246}, {24, 9}});
  ASSERT_EQ(ZEMADrvGetStatus(h_, 50, code.data(), 0), 300);
  EXPECT_EQ(At(code, 24), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(code.data() + 40), "4711");
  {
    PageRecord* page = CtxFindPageById(Ctx(), 1008);
    ASSERT_NE(page, nullptr);
    ControlRecord* edit = CtxFindControlById(Ctx(), page, 2571);
    ASSERT_NE(edit, nullptr);
    const WORD id = edit->controlId;
    edit->controlId = 0;  // no other page of the model has the edit
    Record gone = Rec(1, {{4, 246}, {24, 9}});
    EXPECT_EQ(ZEMADrvGetStatus(h_, 50, gone.data(), 0), 300);
    EXPECT_EQ(At(gone, 24), 0);
    Record set = Rec(1, {{4, 246}});
    memcpy(set.data() + 40, "1234", 4);
    EXPECT_EQ(ZEMADrvSetStatus(h_, 50, set.data(), nullptr, 0), -1);
    edit->controlId = id;
  }

  // The punch names: a mode other than 0 and 1, or a copy without an
  // address, is refused; the model's PJL table has no punch variable, so
  // the size query fills nothing.
  struct Case {
    const char* what;
    int32_t mode, address, result, error;
  };
  const Case cases[] = {
      {"mode 2", 2, 0, -1, 7},
      {"a copy without an address", 1, 0, -1, 7},
      {"no punch variable: the size field is left", 0, 0x1234, 300, 0},
      {"no punch variable: nothing is copied", 1, 0x1234, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r = Rec(1, {{4, 248}, {24, c.mode}, {28, c.address}});
    const Record sent = r;
    EXPECT_EQ(ZEMADrvGetStatus(h_, 50, r.data(), 0), c.result);
    if (c.result == -1) {
      EXPECT_EQ(LastError(), c.error);
    }
    EXPECT_TRUE(std::equal(r.begin() + 4, r.end(), sent.begin() + 4));
  }

  // Below their API versions both keys fill nothing.
  ZEMADrvDisable(h_);
  std::erase(handles_, h_);
  h_ = Open(11);
  ASSERT_NE(h_, nullptr);
  for (int32_t key : {246, 248}) {
    Record r = Rec(1, {{4, key}, {24, 5}, {28, 0}});
    EXPECT_EQ(ZEMADrvGetStatus(h_, 50, r.data(), 0), 300) << key;
    EXPECT_EQ(At(r, 24), 5) << key;
    EXPECT_EQ(r[40], 0) << key;
  }
}

TEST_F(StatusOnPrinter, PjlValueNamesListWhatIsOfferedAndNeverOverrun) {
  // The orientation variable of the model's PJL table: two names.
  static const char kNames[] = "PORTRAIT\0LANDSCAPE\0";  // and the final NUL
  DWORD length = 0;
  EXPECT_EQ(ApiListPjlValueNames(Ctx(), ItemId::dmOrientation, 0, nullptr, &length), 1);
  ASSERT_EQ(length, sizeof kNames);
  std::vector<char> small(length - 1, 'x');
  EXPECT_EQ(ApiListPjlValueNames(Ctx(), ItemId::dmOrientation, static_cast<DWORD>(small.size()), small.data(),
                                 nullptr),
            1);
  EXPECT_EQ(std::count(small.begin(), small.end(), 'x'), static_cast<long>(small.size()));
  std::vector<char> names(length + 4, 'x');
  EXPECT_EQ(ApiListPjlValueNames(Ctx(), ItemId::dmOrientation, static_cast<DWORD>(names.size()), names.data(),
                                 &length),
            2);
  EXPECT_EQ(memcmp(names.data(), kNames, sizeof kNames), 0);
  EXPECT_EQ(names[length], 'x');
  // An item without a variable: nothing.
  length = 77;
  EXPECT_EQ(ApiListPjlValueNames(Ctx(), ItemId::zdmFuncSelectPunch, 0, nullptr, &length), 0);
  EXPECT_EQ(length, 0u);
}

TEST_F(StatusOnPrinter, ReadsRefuseWhatTheirVersionCannotCarry) {
  // The custom output size needs the sizes of version 2.
  ItemSetById(Ctx(), ItemId::zdmOutPaperSize, 448);
  Record out = Rec(0, {});
  EXPECT_EQ(ZEMADrvGetStatus(h_, 8, out.data(), 1), -1);
  EXPECT_EQ(LastError(), 6);
  EXPECT_EQ(ZEMADrvGetStatus(h_, 8, out.data(), 2), 32);
  EXPECT_EQ(At(out, 4), 448);

  // The own watermark: a kind-128 stamp needs version 2; without a stored
  // own stamp there is nothing to read.
  WCHAR section[kListKeyChars];
  ListFormatStampSection(section, kScratchStamp, IniGetLanguageCode(Ctx()));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"zdmWmKind", u"128", PathGetPrinterIni(Ctx())));
  Record stamp{};
  EXPECT_EQ(ZEMADrvGetStatus(h_, 16, stamp.data(), 1), -1);
  EXPECT_EQ(LastError(), 6);
  EXPECT_EQ(At(stamp, 4), 128);
  EXPECT_EQ(ZEMADrvGetStatus(h_, 16, stamp.data(), 3), 420);
  EXPECT_EQ(At(stamp, 4), 128);
  ASSERT_TRUE(WritePrivateProfileStringW(section, nullptr, nullptr, PathGetPrinterIni(Ctx())));
  EXPECT_EQ(ZEMADrvGetStatus(h_, 16, stamp.data(), 3), -1);
  EXPECT_EQ(LastError(), 9);
}

// A read asking for a struct version newer than the handle's API version
// allows is refused with error 6, as a set of it would be; the version
// before it still reads.
TEST_F(StatusOnPrinter, ReadsOfAVersionNeedItsApiVersion) {
  const struct {
    uint32_t id, version;
    int32_t api;  // the lowest API version that reads it
  } cases[] = {{7, 2, 12}, {8, 2, 10}, {14, 2, 10}, {19, 2, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    ZemaApiHandle older = Open(c.api - 1);
    ASSERT_NE(older, nullptr);
    Record r{};
    EXPECT_EQ(ZEMADrvGetStatus(older, c.id, r.data(), c.version), -1);
    EXPECT_EQ(ZEMADrvGetLastError(older), 6);
    EXPECT_EQ(ZEMADrvGetStatus(older, c.id, r.data(), c.version - 1), 32);
    ZemaApiHandle enough = Open(c.api);
    ASSERT_NE(enough, nullptr);
    EXPECT_EQ(ZEMADrvGetStatus(enough, c.id, r.data(), c.version), 32);
  }
}

TEST_F(StatusOnPrinter, TheManualFeedSlotAnswersForCode4UnlessTheRuleNamesTheMultiPurposeTray) {
  // Slot 27 (manual feed) and slot 28 (multi-purpose tray) both carry code
  // 4; they differ in their paper items here.
  ItemSetById(Ctx(), static_cast<WORD>(ItemId::zdmTray1Paper + 27), 9);
  ItemSetById(Ctx(), static_cast<WORD>(ItemId::zdmTray1Paper + 28), 11);
  Record r = Rec(1, {{4, 4}});
  ASSERT_EQ(ZEMADrvGetStatus(h_, 63, r.data(), 0), 56);
  const bool multi = ApiTestValueRule(Ctx(), ItemId::dmDefaultSource, 8) == 0;
  EXPECT_EQ(At(r, 8), multi ? 11 : 9);
}

TEST_F(StatusOnPrinter, AGetOfANewerVersionIsRefusedAndClosesThePrinter) {
  Record r{};
  EXPECT_EQ(ZEMADrvGetStatus(h_, 9, r.data(), 2), -1);
  EXPECT_EQ(LastError(), 6);
  EXPECT_EQ(Ctx()->printer, nullptr);
  EXPECT_EQ(ZEMADrvGetStatus(h_, 7, r.data(), 1), 32);
  EXPECT_EQ(At(r, 0), 1);
  EXPECT_EQ(ZEMADrvGetStatus(h_, 7, r.data(), 0), 32);
  EXPECT_EQ(At(r, 0), 2);
  EXPECT_EQ(Ctx()->printer, nullptr);
}

// ---------------------------------------------------------------------------
// The change bitmap.

TEST_F(StatusOnPrinter, TheBitmapLeavesOutWhatTheRulesNowForbid) {
  BYTE bitmap[64];
  Record duplex = Rec(1, {{4, 1}, {28, 1}});
  ASSERT_EQ(Set(15, duplex, bitmap), 0);
  // Transparencies cannot be printed on both sides: the rules switch
  // duplex off and disable it. A change of a feature the rules now disable
  // is not reported; the id being set never reports itself.
  Record media = Rec(1, {{4, 2}});
  memset(bitmap, 0xFF, sizeof bitmap);
  ASSERT_EQ(Set(3, media, bitmap), 0);
  const std::vector<uint32_t> bits = Bits(bitmap, 64);
  EXPECT_EQ(std::find(bits.begin(), bits.end(), 15u), bits.end());
  EXPECT_EQ(std::find(bits.begin(), bits.end(), 3u), bits.end());
  EXPECT_EQ(At(Read(15), 28), 0);
  // Setting a value that changes nothing else leaves the bitmap empty.
  Record orientation = Rec(1, {{4, 1}});
  ASSERT_EQ(Set(6, orientation, bitmap), 0);
  EXPECT_TRUE(Bits(bitmap, 64).empty());
}

TEST_F(StatusOnPrinter, TheIdBeingSetReportsItselfOnlyForTheListedPairs) {
  // On small paper the model's rules turn six pages a side into two and a
  // right-bound booklet into a left-bound one.
  Record a5 = Rec(1, {{4, 11}});
  ASSERT_EQ(Set(7, a5), 0);
  struct Case {
    const char* what;
    uint32_t id;
    Record record;
    int32_t result;  // the type the settings hold afterwards
    bool bit;
  };
  const Case cases[] = {
      {"booklet right becomes booklet: (17, 19)", 15, Rec(1, {{4, 19}, {28, 1}}), 17, true},
      {"booklet stays booklet", 15, Rec(1, {{4, 17}, {28, 1}}), 17, false},
      {"four pages stay four", 14, Rec(1, {{4, 33}, {28, 1}}), 33, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r = c.record;
    BYTE bitmap[64];
    memset(bitmap, 0xFF, sizeof bitmap);
    ASSERT_EQ(Set(c.id, r, bitmap), 0);
    EXPECT_EQ(At(Read(c.id), 4), c.result);
    const std::vector<uint32_t> bits = Bits(bitmap, 64);
    EXPECT_EQ(std::find(bits.begin(), bits.end(), c.id) != bits.end(), c.bit);
  }
}

TEST_F(StatusOnPrinter, NupThatSwitchesTheMarginOffZeroesTheMarginItems) {
  // Duplex with binding margins switches the margin function on.
  Record duplex = Rec(1, {{4, 1}, {8, 50}, {12, 30}, {28, 1}});
  ASSERT_EQ(Set(15, duplex), 0);
  ASSERT_NE(ItemGetById(Ctx(), ItemId::zdmFuncSelectMargin), 0);
  ASSERT_NE(ItemGetById(Ctx(), ItemId::zdmMarginOdd), 0);
  ItemSetById(Ctx(), ItemId::zdmFunc2SelectEdgeCorner, 1);
  // The model's rules allow no margin shift on N-up pages.
  Record nup = Rec(1, {{4, 1}, {28, 1}});
  ASSERT_EQ(Set(14, nup), 0);
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmFuncSelectMargin), 0);
  for (WORD item : {ItemId::zdmShiftMarginX, ItemId::zdmShiftMarginY, ItemId::zdmMarginOdd, ItemId::zdmMarginEven,
                    ItemId::zdmHFFuncSelectDate, ItemId::zdmHFFuncSelectPage, ItemId::zdmHFFuncSelectString,
                    ItemId::zdmFunc2SelectEdgeCorner, ItemId::zdmFuncSelectCrops, ItemId::zdmFuncSelectCropsFirst,
                    ItemId::zdmCreepMarginInside, ItemId::zdmCreepMarginOutside})
    EXPECT_EQ(ItemGetById(Ctx(), item), 0) << item;
}

TEST_F(StatusOnPrinter, DuplexIsRefusedWhileTheMediaForbidsIt) {
  Record media = Rec(1, {{4, 2}});
  ASSERT_EQ(Set(3, media), 0);
  Record duplex = Rec(1, {{4, 1}, {28, 1}});
  const State before = Take();
  EXPECT_EQ(Set(15, duplex), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_TRUE(Take() == before);
}

TEST_F(StatusOnPrinter, AtVersion5TheBitmapIs32Bytes) {
  ZEMADrvDisable(h_);
  std::erase(handles_, h_);
  h_ = Open(5);
  ASSERT_NE(h_, nullptr);
  BYTE bitmap[64];
  memset(bitmap, 0xEE, sizeof bitmap);
  Record duplex = Rec(1, {{4, 1}, {28, 1}});
  ASSERT_EQ(Set(15, duplex, bitmap), 0);
  for (int i = 32; i < 64; ++i) EXPECT_EQ(bitmap[i], 0xEE) << i;
  for (uint32_t id : Bits(bitmap, 32)) EXPECT_LE(id, 256u);
}

TEST_F(StatusOnPrinter, TheDefaultsKeepWhatTheSettingsLockHolds) {
  // The interface's defaults keep a locked item's value; an unlocked one
  // takes the data file's default.
  struct Case {
    WORD item, lockBit;
    LONG value;
  };
  const Case cases[] = {
      {ItemId::dmDefaultSource, ItemId::zdmLock000InfoBitTray, 3},
      {ItemId::zdmMediaType, ItemId::zdmLock000InfoBitMedia, 2},
      {ItemId::zdmFuncSelectDuplex, ItemId::zdmLock000InfoBitDuplex, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ItemSetById(Ctx(), c.item, c.value);
    ItemSetById(Ctx(), c.lockBit, 0);
    DmSetItemDefaults(Ctx());
    const LONG fallback = static_cast<LONG>(ItemGetById(Ctx(), c.item));
    ASSERT_NE(fallback, c.value);
    ItemSetById(Ctx(), c.item, c.value);
    ItemSetById(Ctx(), c.lockBit, 1);
    DmSetItemDefaults(Ctx());
    EXPECT_EQ(ItemGetById(Ctx(), c.item), c.value);
  }
}

TEST_F(StatusOnPrinter, TheEnvironmentFlagsLeaveTheCompanionsOut) {
  const DWORD count = 1;
  ASSERT_TRUE(RegWriteMachineValue(u"Software\\NORVA\\Tandema\\Kavelo", u"INSTALL_COUNT", &count, sizeof count,
                                   REG_DWORD));
  ASSERT_TRUE(RegWriteMachineValue(u"Software\\NORVA\\Tandema\\Preview", u"VERSION", &count, sizeof count,
                                   REG_DWORD));
  ASSERT_EQ(RegIsCompanionInstalled(2), 1);
  ASSERT_EQ(RegIsCompanionInstalled(8), 1);
  DmSetEnvironmentFlags(Ctx());
  EXPECT_EQ(DmGetEnvFlag(CtxGetDevmode(Ctx()), EnvFlag::kKaveloInstalled), 0);
  EXPECT_EQ(DmGetEnvFlag(CtxGetDevmode(Ctx()), EnvFlag::kPreviewInstalled), 0);
  EXPECT_EQ(DmGetEnvFlag(CtxGetDevmode(Ctx()), EnvFlag::kUserDefault), 1);
}

TEST_F(StatusOnPrinter, ASetLeavesThePresetNumberShowingNone) {
  ItemSetById(Ctx(), ItemId::zdmPresetNo, 1);
  Record r = Rec(1, {{4, 2}});
  ASSERT_EQ(Set(6, r), 0);
  // Stored as -1: no preset is current.
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmPresetNo), -1);
}

// ---------------------------------------------------------------------------
// Rollback.

TEST_F(StatusOnPrinter, EveryRefusedValueLeavesEverythingAsItWas) {
  // A printer whose chapter list holds a chapter, stored, so that the
  // list's rollback has something to put back.
  ASSERT_TRUE(WritePrivateProfileStringW(kPrinterW, u"ChapterMax", u"10", PathGetPrinterIni(Ctx())));
  h_ = Open(16);
  ASSERT_NE(h_, nullptr);
  ItemSetById(Ctx(), ItemId::wdmChapterKind, 1);
  ASSERT_EQ(ChapterPageAddText(Ctx(), u"4"), 0);
  ChapterPageSaveList(Ctx(), nullptr);
  ASSERT_TRUE(StoreSaveItems(printer_, Ctx(), ItemRegion::kUser, kStoreSaveIniMode));
  const std::vector<BYTE> chapters = Chapters();
  ASSERT_FALSE(chapters.empty());
  ASSERT_NE(std::count(chapters.begin(), chapters.end(), 0), static_cast<long>(chapters.size()));
  // Values no feature lists, in every field a record has.
  Record bad = Rec(1, {{4, 0x5A5A5}, {8, 0x5A5A5}, {12, 0x5A5A5}, {16, 0x5A5A5}, {20, 0x5A5A5}, {24, 0x5A5A5},
                       {28, 1}});
  int count = 0;
  const StsHandlerRow* rows = StsHandlerTable(&count);
  for (int i = 0; i < count; ++i) {
    const uint32_t id = rows[i].id;
    if (!rows[i].set || !ApiIsIdSupported(1, id)) continue;
    SCOPED_TRACE(id);
    Record r = bad;
    // The misc id takes a key it does not know as done; key 250 it refuses.
    if (id == 50) r = Rec(1, {{4, 250}});
    BYTE bitmap[64];
    memset(bitmap, 0xFF, sizeof bitmap);
    const State before = Take();
    EXPECT_EQ(Set(id, r, bitmap), -1);
    EXPECT_TRUE(Take() == before);
    EXPECT_TRUE(Bits(bitmap, 64).empty());
  }
}

TEST_F(StatusOnPrinter, ARefusalAfterTheRulesRanPutsBackMemoryAndStore) {
  Record nup = Rec(2, {{4, 1}, {28, 1}});
  ASSERT_EQ(Set(14, nup), 0);
  // Percent scaling with N-up on: the set is accepted, then the rules put
  // the scale type back, so the verify refuses it. By then the print
  // method's store write has been asked for; it must not have happened.
  Record scale = Rec(1, {{4, 2}, {8, 150}, {12, 150}, {28, 1}});
  ItemSetById(Ctx(), ItemId::zdmPrnMethod, 3);
  BYTE bitmap[64];
  memset(bitmap, 0xFF, sizeof bitmap);
  const State before = Take();
  EXPECT_EQ(Set(11, scale, bitmap), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_TRUE(Take() == before);
  EXPECT_TRUE(Bits(bitmap, 64).empty());
}

TEST_F(StatusOnPrinter, ARequestWithoutRoomForItsSnapshotsChangesNothing) {
  for (LONG allowed : {0, 1, 2}) {
    Record r = Rec(1, {{4, 2}});
    const State before = Take();
    BYTE bitmap[64];
    memset(bitmap, 0xFF, sizeof bitmap);
    PlatFailGlobalAllocAfter(allowed);
    const int32_t result = Set(6, r, bitmap);
    PlatFailGlobalAllocAfter(-1);
    EXPECT_EQ(result, -1) << allowed;
    EXPECT_EQ(LastError(), 100) << allowed;
    EXPECT_TRUE(Take() == before) << allowed;
    EXPECT_TRUE(Bits(bitmap, 64).empty());
  }
}

TEST_F(StatusOnPrinter, ARefusedRequestWithoutBitmapIsFine) {
  Record r = Rec(1, {{4, 7}});
  EXPECT_EQ(Set(6, r, nullptr), -1);
  EXPECT_EQ(LastError(), 7);
}

// ---------------------------------------------------------------------------
// Stored job actions and two processes.

TEST_F(StatusOnPrinter, TwoProcessesSettingJobActionsKeepBothWrites) {
  constexpr int kRounds = 20;
  const uint32_t ids[2] = {30, 31};
  pid_t children[2] = {};
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      ZemaApiHandle h = ZEMADrvEnable(kPrinter);
      int bad = h ? 0 : 1;
      for (int i = 0; i < kRounds && !bad; ++i) {
        Record r = Rec(1, {{4, 1}});
        if (ZEMADrvSetStatus(h, ids[k], r.data(), nullptr, 0) != 0) bad = 1;
      }
      if (h) ZEMADrvDisable(h);
      _exit(bad);
    }
  }
  for (pid_t p : children) {
    int status = 0;
    ASSERT_EQ(waitpid(p, &status, 0), p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ZemaApiHandle fresh = Open(16);
  ASSERT_NE(fresh, nullptr);
  for (uint32_t id : ids) {
    Record r{};
    ASSERT_EQ(ZEMADrvGetStatus(fresh, id, r.data(), 0), 32);
    EXPECT_EQ(At(r, 4), 1) << id;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Capability answers against the built-in model's data file.

namespace {

std::vector<int32_t> CapsValues(ZemaApiHandle h, uint32_t id) {
  const int32_t n = ZEMADrvGetCaps(h, id, nullptr);
  if (n <= 0) return {};
  std::vector<int32_t> v(static_cast<size_t>(n), -7);
  EXPECT_EQ(ZEMADrvGetCaps(h, id, v.data()), n) << id;
  return v;
}

std::vector<std::string> CapsNames(ZemaApiHandle h, uint32_t id, size_t width) {
  const int32_t n = ZEMADrvGetCaps(h, id, nullptr);
  if (n <= 0) return {};
  std::vector<char> slots(static_cast<size_t>(n) * width, 'x');
  EXPECT_EQ(ZEMADrvGetCaps(h, id, slots.data()), n) << id;
  std::vector<std::string> names;
  for (int32_t i = 0; i < n; ++i) {
    const char* slot = slots.data() + static_cast<size_t>(i) * width;
    EXPECT_NE(memchr(slot, 0, width), nullptr) << "slot " << i << " of caps " << id << " is not ended";
    names.emplace_back(slot, strnlen(slot, width));
  }
  return names;
}

TEST_F(StatusOnPrinter, CapabilityValueListsFollowTheModel) {
  struct Case {
    uint32_t caps;
    std::vector<int32_t> values;
  };
  const Case cases[] = {
      {2, {7, 1, 3, 4}},  // the input trays of the test printer: automatic, tray 1, tray 2, bypass
      {6, {0}},        // one output tray: the list is the leading 0 alone
  };
  for (const Case& c : cases) EXPECT_EQ(CapsValues(h_, c.caps), c.values) << c.caps;
  // Media types: every option of the model's media feature survives.
  const std::vector<int32_t> media = CapsValues(h_, 4);
  EXPECT_EQ(media.size(), 20u);
  EXPECT_NE(std::find(media.begin(), media.end(), 1), media.end());
  EXPECT_NE(std::find(media.begin(), media.end(), 2), media.end());
  // Their names come in the same order and count, in 64-byte slots.
  const std::vector<std::string> names = CapsNames(h_, 5, 64);
  ASSERT_EQ(names.size(), media.size());
  EXPECT_EQ(CapsNames(h_, 3, 24).size(), 4u);
}

TEST_F(StatusOnPrinter, CapabilityScalarsAndRanges) {
  struct Case {
    uint32_t caps;
    int32_t answer;
  };
  const Case cases[] = {
      {26, 500},    // odd binding margin maximum: 2362 dots in 0.1 mm
      {27, 0},      // and its minimum
      {62, 1},      // brightness is defined
      {258, 100},   // its raw range, -100 to 100, as unsigned 16 bits
      {259, 65436},
      {60, 1},      // the adjustment mode is defined
      {84, 1},      // copy protection is offered
      {85, 0},      // no stored presets
      {274, 1},     // toner save: on the quality page
      {275, 3},     // its three levels
  };
  for (const Case& c : cases) EXPECT_EQ(ZEMADrvGetCaps(h_, c.caps, nullptr), c.answer) << c.caps;
}

TEST_F(StatusOnPrinter, TrialListsLeaveTheSettingsAsTheyWere) {
  const State before = Take();
  for (uint32_t caps : {2u, 4u, 6u, 10u, 15u, 39u, 40u, 41u}) {
    CapsValues(h_, caps);
    EXPECT_TRUE(Take() == before) << caps;
  }
  for (auto [caps, width] : {std::pair<uint32_t, size_t>{3, 24}, {5, 64}, {7, 64}, {11, 64}, {16, 64}, {127, 260}}) {
    CapsNames(h_, caps, width);
    EXPECT_TRUE(Take() == before) << caps;
  }
}

}  // namespace
namespace {

// Every capability id that one family rule answers, against the built-in
// model's data file: a feature it lacks (no OpenUI of the item) answers 0,
// and a range is its Numeric block's limit (2362 dots: 500 tenths of a
// millimetre; brightness -100 to 100 as raw 16 bits).
TEST_F(StatusOnPrinter, EveryFamilyCapabilityAnswersForTheModel) {
  struct Case {
    uint32_t caps;
    int32_t answer;
    std::vector<int32_t> values;  // a value list's values, when compared
  };
  const Case cases[] = {
      // Offered: the feature exists and the rules do not disable it.
      {31, 1, {}}, {43, 1, {}}, {52, 1, {}}, {53, 1, {}}, {78, 1, {}}, {79, 1, {}}, {84, 1, {}}, {88, 1, {}},
      {94, 1, {}}, {96, 1, {}}, {97, 1, {}}, {99, 1, {}}, {101, 1, {}}, {102, 1, {}}, {108, 1, {}}, {111, 1, {}},
      {112, 1, {}}, {117, 1, {}}, {119, 1, {}}, {120, 1, {}}, {121, 1, {}}, {122, 1, {}}, {123, 1, {}},
      {80, 0, {}}, {81, 0, {}},  // the job-end notices are not declared
      {87, 0, {}},               // no preview-print feature
      // Defined.
      {42, 1, {}}, {44, 1, {}}, {46, 1, {}}, {48, 1, {}}, {60, 1, {}}, {62, 1, {}}, {63, 1, {}}, {69, 1, {}},
      {70, 1, {}}, {71, 1, {}}, {72, 1, {}}, {257, 1, {}}, {270, 1, {}}, {280, 1, {}},
      {55, 0, {}}, {64, 0, {}}, {65, 0, {}}, {73, 0, {}},  // no plane, saturation, balance or image-print feature
      // Values that survive a trial.
      {2, 4, {7, 1, 3, 4}},
      {6, 1, {0}},  // one output tray: the leading 0 alone
      {39, 1, {0}},
      {40, 0, {}}, {41, 0, {}},  // no staple or punch values offered
      {107, 0, {}},              // colour values only where colour is offered
      {4, 20, {300, 301, 1, 260, 258, 264, 276, 265, 262, 2, 292, 293, 1025, 1026, 1027, 1028, 1029, 1030, 1031,
               1032}},
      {15, 25, {1024, 8, 9, 11, 70, 43, 82, 12, 13, 88, 1, 5, 6, 3, 448, 384, 385, 386, 387, 388, 389, 390, 391, 392,
                393}},
      {10, 16, {9, 1, 8, 11, 12, 13, 5, 7, 6, 3, 14, 20, 27, 28, 37, 256}},
      {54, 3, {1, 3, 4}},  // resolution ids the rules leave offered
      // Enabled codes.
      {47, 6, {0, 1, 2, 3, 4, 5}},
      {266, 7, {0, 1, 2, 3, 17, 20, 64}},
      {268, 6, {16, 17, 18, 19, 20, 32}},
      {109, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {66, 0, {}}, {67, 0, {}}, {277, 0, {}}, {278, 0, {}},  // their gates are closed
      // Name lists: as many names as values.
      {3, 4, {}}, {5, 20, {}}, {127, 20, {}}, {7, 1, {}}, {16, 25, {}}, {11, 16, {}}, {267, 7, {}}, {269, 6, {}},
      {279, 0, {}},
      // Ranges in tenths of a millimetre.
      {26, 500, {}}, {27, 0, {}}, {28, 500, {}}, {29, 0, {}}, {35, 500, {}}, {36, 0, {}}, {37, 500, {}},
      {38, 0, {}}, {113, 500, {}}, {114, 0, {}}, {115, 500, {}}, {116, 0, {}},
      // Raw ranges; the frame answers 0 for features the model lacks.
      {258, 100, {}}, {259, 65436, {}}, {260, 100, {}}, {261, 65436, {}},
      {262, 0, {}}, {263, 0, {}}, {264, 0, {}}, {265, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    EXPECT_EQ(ZEMADrvGetCaps(h_, c.caps, nullptr), c.answer);
    if (!c.values.empty()) EXPECT_EQ(CapsValues(h_, c.caps), c.values);
  }
  // Name slots are ended within their width.
  for (auto [caps, width] : {std::pair<uint32_t, size_t>{3, 24}, {5, 64}, {127, 260}, {7, 64}, {16, 64}, {11, 64}})
    EXPECT_FALSE(CapsNames(h_, caps, width).empty()) << caps;
}

TEST_F(StatusOnPrinter, ValueTextsFillOnlyTheSlotsOfNamedValues) {
  // The print macros' codes: none of their values is named by a control
  // id, so every slot stays as the caller handed it over.
  const int32_t n = ZEMADrvGetCaps(h_, 267, nullptr);
  ASSERT_EQ(n, 7);
  std::vector<char> slots(static_cast<size_t>(n) * 64 + 8, 'x');
  EXPECT_EQ(ZEMADrvGetCaps(h_, 267, slots.data()), n);
  EXPECT_EQ(std::count(slots.begin(), slots.end(), 'x'), static_cast<long>(slots.size()));
}

}  // namespace

// The registered colour profiles the status interface counts and names are
// the colour module's list in the printer's INI.
TEST_F(StatusOnPrinter, ProfilesAreTheColourModulesList) {
  EXPECT_EQ(ApiGetProfileCount(Ctx()), 0);
  ASSERT_EQ(ColorPageAddProfileEntry(Ctx(), u"Proof", u"proof.ncm"), 1);
  ASSERT_EQ(ColorPageAddProfileEntry(Ctx(), u"Photo", u"photo.ncm"), 1);
  EXPECT_EQ(ApiGetProfileCount(Ctx()), 2);
  WCHAR name[64] = {};
  EXPECT_EQ(ApiGetProfileName(Ctx(), 1, name, 64), 1);
  EXPECT_EQ(std::u16string(name), u"Photo");
  EXPECT_EQ(ApiGetProfileName(Ctx(), 2, name, 64), 0);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(ApiGetProfileName(Ctx(), -1, name, 64), 0);
}

// ---------------------------------------------------------------------------
// Capability ids with rules of their own, against the built-in model.

namespace {

int32_t Pack(int32_t high, int32_t low) { return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | static_cast<uint32_t>(low)); }

TEST_F(StatusOnPrinter, OwnCapabilityAnswersFollowTheModel) {
  struct Case {
    uint32_t caps;
    int32_t answer;
    std::vector<int32_t> values;  // a value list's values, when compared
  };
  const Case cases[] = {
      {1, 1, {}}, {24, 1, {}},
      {8, 0, {}},            // a monochrome model
      {0x30000, 0, {}},      // its machine colour type
      {9, 1, {}},            // landscape turns by 90 degrees
      {17, 999, {}},         // the copies feature's maximum
      {18, 1, {}},           // one print method enabled
      {19, 1, {}},           // fit to paper and percent scaling
      {20, Pack(400, 400), {}}, {21, Pack(25, 25), {}},  // scaling 25 to 400 each way
      {22, 0, {}},           // covers are offered, but the model does not collate
      {23, 1, {}},           // slip sheets: trays 1, 2 and the bypass beside automatic
      {25, 0, {}},           // no duplex unit installed
      {103, 0, {}}, {104, 0, {}},
      {30, 2, {1, 2}},       // text and image; no usable overlay button, no custom kind switch
      {34, 1, {}},           // the vertical shift has a range
      {45, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {49, 0, {}}, {50, 0, {}}, {51, 0, {}},  // no companion, no hard disk
      {56, 2, {0, 0}},       // the slip sheets' one enabled print type, ended by 0
      {57, 0, {}}, {118, 0, {}},  // their switches are clear
      {61, 0, {}},           // no colour-mode control to gate it open
      {74, 1, {}}, {95, 1, {}},   // API version 16
      {75, 1, {0}},          // no folding unit
      {76, -1, {}},          // separation sheets offered, but their cycle has no range
      {77, 0, {}},           // no two-plane stamp control
      {83, 8, {}}, {90, 128, {}}, {91, 192, {}},  // the String features' lengths
      {89, 0, {}},           // authentication mode off
      {92, 3, {0, 1, 2}},    // with the secure mode
      {93, 0, {}},           // no load-share row the rules allow
      {98, 1, {}},           // insert media offered
      {100, 99, {}},         // chapters offered: the model's default maximum of 99 entries
      {105, 16, {1, 2, 3, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102, 0}},
      {106, 1, {0}},         // the N-up kinds list no options
      {110, 1, {}},          // edge and corner offered with margin overlap
      {124, 1, {}}, {125, 1, {}},
      {126, 0, {}},          // no folding unit
      {271, 1, {160}},       // the user quality macro is not shown: the own set alone
      {272, 1, {}},
      {276, 0, {}},          // no colour matching feature
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    EXPECT_EQ(ZEMADrvGetCaps(h_, c.caps, nullptr), c.answer);
    if (!c.values.empty()) EXPECT_EQ(CapsValues(h_, c.caps), c.values);
  }
  // The paper sizes pair up with the papers of caps 10: A4 first.
  const int32_t papers = ZEMADrvGetCaps(h_, 10, nullptr);
  std::vector<int32_t> sizes(static_cast<size_t>(papers) * 2, 0);
  ASSERT_EQ(ZEMADrvGetCaps(h_, 12, sizes.data()), papers);
  EXPECT_EQ(sizes[0], 2100);
  EXPECT_EQ(sizes[1], 2970);
  // The custom extents: short 16-bit pairs and long 32-bit ones agree.
  int16_t shortMax[2] = {}, shortMin[2] = {};
  EXPECT_EQ(ZEMADrvGetCaps(h_, 13, shortMax), Pack(12600, 3050));
  EXPECT_EQ(ZEMADrvGetCaps(h_, 14, shortMin), Pack(1480, 640));
  int32_t longMax[2] = {}, longMin[2] = {};
  ASSERT_EQ(ZEMADrvGetCaps(h_, 124, longMax), 1);
  ASSERT_EQ(ZEMADrvGetCaps(h_, 125, longMin), 1);
  EXPECT_EQ(longMax[0], shortMax[0]);
  EXPECT_EQ(longMax[1], shortMax[1]);
  EXPECT_EQ(longMin[0], shortMin[0]);
  EXPECT_EQ(longMin[1], shortMin[1]);
  uint16_t scale[2] = {};
  ASSERT_EQ(ZEMADrvGetCaps(h_, 20, scale), Pack(400, 400));
  EXPECT_EQ(scale[0], 400);
  EXPECT_EQ(scale[1], 400);
}

// The long custom extents are clamped into the free-size range, which is
// kept in the display unit: under inches (2.52-12.00 by 5.83-49.60) the
// range is converted to tenths of a millimetre, rounded inward, and cuts
// the model's own extents (640-3050 by 1480-12600) a little shorter.
TEST_F(StatusOnPrinter, TheLongCustomExtentsKeepWithinTheFreeSizeRangeInEitherUnit) {
  struct Case {
    LONG unit;  // zdmDspUnit: 0 millimetres, 1 inches
    std::array<int32_t, 2> largest, smallest;
  };
  const Case cases[] = {
      {0, {3050, 12600}, {640, 1480}},
      {1, {3048, 12598}, {641, 1481}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    ItemSetById(Ctx(), ItemId::zdmDspUnit, c.unit);
    std::array<int32_t, 2> largest{}, smallest{};
    ASSERT_EQ(ZEMADrvGetCaps(h_, 124, largest.data()), 1);
    ASSERT_EQ(ZEMADrvGetCaps(h_, 125, smallest.data()), 1);
    EXPECT_EQ(largest, c.largest);
    EXPECT_EQ(smallest, c.smallest);
  }
}

TEST_F(StatusOnPrinter, OwnCapabilitiesFollowTheSwitchesAndVersion) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIFunc1", u"517", ini_));  // 1, 4 and 512
  EXPECT_EQ(CapsValues(h_, 30), (std::vector<int32_t>{1, 2, 128}));
  EXPECT_EQ(ZEMADrvGetCaps(h_, 57, nullptr), 1);
  EXPECT_EQ(ZEMADrvGetCaps(h_, 118, nullptr), 1);
  ZemaApiHandle old = Open(14);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(ZEMADrvGetCaps(old, 118, nullptr), 0);  // before version 15
  EXPECT_EQ(ZEMADrvGetCaps(old, 95, nullptr), 1);
  ZemaApiHandle older = Open(10);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(ZEMADrvGetCaps(older, 95, nullptr), 0);
  EXPECT_EQ(ZEMADrvGetCaps(older, 74, nullptr), 1);
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIFunc1", u"0", ini_));
  EXPECT_EQ(CapsValues(older, 30), (std::vector<int32_t>{1, 2}));
}

TEST_F(StatusOnPrinter, OwnCapabilitiesFollowTheInstalledOptions) {
  // A duplex unit opens the duplex lists; a folding unit the fold types.
  ItemSetById(Ctx(), ItemId::zdmSourceOptionTypeDuplex, 1);
  ItemSetById(Ctx(), ItemId::zdmOutputOption3TypeFoldingUnit, 1);
  ItemSetById(Ctx(), ItemId::zdmOutputOptionTypeHDD, 1);
  const State before = Take();
  EXPECT_EQ(ZEMADrvGetCaps(h_, 25, nullptr), 1);
  // Tried with duplex on: 0, then the binding values that survive.
  EXPECT_EQ(CapsValues(h_, 103), (std::vector<int32_t>{0, 3, 2, 1, 19, 18, 17, 22, 21, 20}));
  // As they stand: 0, then the model's four duplex types.
  EXPECT_EQ(CapsValues(h_, 104), (std::vector<int32_t>{0, 1, 3, 17, 19}));
  EXPECT_EQ(CapsValues(h_, 75), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(ZEMADrvGetCaps(h_, 50, nullptr), 1);
  EXPECT_EQ(ZEMADrvGetCaps(h_, 51, nullptr), 1);
  EXPECT_TRUE(Take() == before);
}

TEST_F(StatusOnPrinter, OwnCapabilityListsOfTheStoredLists) {
  // Two stored stamps: the own stamp's slot stays empty, every slot ends.
  ASSERT_EQ(ListAppendStamp(Ctx()), 0);
  ASSERT_EQ(ListAppendStamp(Ctx()), 1);
  EXPECT_EQ(CapsValues(h_, 32), (std::vector<int32_t>{256, 1, 2}));
  const std::vector<std::string> stamps = CapsNames(h_, 33, 64);
  ASSERT_EQ(stamps.size(), 3u);
  EXPECT_EQ(stamps[0], "");

  // A preset name longer than 63 bytes keeps its first 63.
  WCHAR file[kPathChars] = {};
  ASSERT_EQ(PresetMakeUserFileName(Ctx(), file), 1);
  ASSERT_EQ(StoreSaveSettingsFile(printer_, file, 0, Ctx()), 1);
  const std::u16string longName(70, u'n');
  ASSERT_EQ(PresetAppendToList(Ctx(), file, longName.c_str(), u""), 1);
  ASSERT_EQ(PresetAppendToList(Ctx(), file, u"Office", u""), 1);
  EXPECT_EQ(CapsValues(h_, 85), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(CapsNames(h_, 86, 64), (std::vector<std::string>{std::string(63, 'n'), "Office"}));
}

TEST_F(StatusOnPrinter, LoadShareModesListTheOfferedRows) {
  // The model's rules allow no row; every row offered is a state only a
  // model with load-share rules reaches, so the rows are marked here.
  ApiLoadShareRow* rows = ApiGetLoadShareTable();
  const int count = ApiGetLoadShareCount();
  ASSERT_EQ(count, 6);
  for (int i = 0; i < count; ++i) rows[i].offered = 1;
  EXPECT_EQ(CapsValues(h_, 93), (std::vector<int32_t>{0, 0, 1, 1, 2, 3}));
  rows[2].offered = 0;
  EXPECT_EQ(CapsValues(h_, 93), (std::vector<int32_t>{0, 0, 1, 2, 3}));
  // Marked afresh from the model's rules: none again.
  for (int i = 0; i < count; ++i) rows[i].offered = 0;
  ApiMarkLoadShareAvailability(Ctx());
  EXPECT_EQ(ZEMADrvGetCaps(h_, 93, nullptr), 0);
}

TEST_F(StatusOnPrinter, OwnCapabilityListsPutEverySettingBack) {
  ASSERT_EQ(ListAppendStamp(Ctx()), 0);
  ItemSetById(Ctx(), ItemId::zdmSourceOptionTypeDuplex, 1);
  const State before = Take();
  for (uint32_t caps : {19u, 23u, 25u, 30u, 32u, 45u, 56u, 75u, 77u, 85u, 92u, 93u, 103u, 104u, 105u, 106u,
                        271u}) {
    CapsValues(h_, caps);
    EXPECT_TRUE(Take() == before) << caps;
  }
  for (auto [caps, width] : {std::pair<uint32_t, size_t>{33, 64}, {86, 64}, {272, 64}}) {
    CapsNames(h_, caps, width);
    EXPECT_TRUE(Take() == before) << caps;
  }
  // The size and extent lists: pairs of 32-bit values.
  for (uint32_t caps : {12u, 13u, 14u, 20u, 21u, 124u, 125u}) {
    std::vector<int32_t> pairs(64, 0);
    ZEMADrvGetCaps(h_, caps, pairs.data());
    EXPECT_TRUE(Take() == before) << caps;
  }
  // The colour modes set the adjustment mode aside and put it back, also
  // when the list fails (the model has no colour-mode options); asked past
  // the frame, whose gate would not run the handler on this model.
  ItemSetById(Ctx(), ItemId::zdmAdjustMode, 1);
  std::vector<int32_t> modes(64, 0);
  EXPECT_EQ(ApiAskCaps(Ctx(), 61, modes.data()), 0);
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmAdjustMode), 1);
}

TEST_F(StatusOnPrinter, PrintMethodsRefreshTheCompanionFlags) {
  // Neither companion is registered on this machine: the flags follow.
  ItemSetById(Ctx(), ItemId::zdmKVInstalled, 1);
  ItemSetById(Ctx(), ItemId::zdmOMInstalled, 1);
  EXPECT_EQ(ZEMADrvGetCaps(h_, 18, nullptr), 1);
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmKVInstalled), 0);
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmOMInstalled), 0);
}

}  // namespace
