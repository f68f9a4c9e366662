// The status ids with text records through a handle of the built-in
// printer: the print method with its passwords, the handle's own watermark,
// header and footer, the misc keys, copy protection, authentication and the
// network key, and loading a settings file. What the job-control service
// receives is read from the stand-in's call log; texts are read only within
// their fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/sts_job.h"
#include "api/sts_status.h"
#include "api/zemaexc_api.h"
#include "connect/jc_library.h"
#include "datafile/image_cache.h"
#include "plat/identity.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/altered_model.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/test_root.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

// Builds raw status records byte by byte, sends them through the exported set call on a live
// handle, and checks the return code, the last error and what changed. The fixture installs a
// printer with its disk, opens the handle and then clears the service log, so each test sees just
// its own traffic. Effects are looked for in several places: the handle's items, the current
// devmode, the printer's INI, its printer data and the log. Most tests run tables on a single
// handle, so settings taken from one row are still there for the next, and refusals are checked by
// comparing state before and after.
constexpr const char* kPrinter = "Job printer";
// The fixture creates the printer under this wide name and opens it by the narrow one, so the two
// spellings have to stay the same.
constexpr const WCHAR* kPrinterW = u"Job printer";
constexpr const char* kInstalledFace = "DejaVu Sans";  // installed by scripts/setup.sh
constexpr const char* kMissingFace = "Missing Face";

using Record = std::array<BYTE, 824>;

struct Num {
  size_t offset;
  int32_t value;
};
// The text is copied without a terminator. What ends it is the zero fill of the record, which is
// why a text as long as its field can stand for an unterminated one.
struct Text {
  size_t offset;
  std::string text;
};

// Starts from an all-zero record, so a field that is not listed reads as 0 or as an empty text.
// The version goes to offset 0, then the numbers, then the texts, so a text overwrites a number
// where they overlap. Offsets are not checked: offset plus length must stay within the 824 bytes.
Record Rec(uint32_t version, std::initializer_list<Num> nums, std::initializer_list<Text> texts = {}) {
  Record r{};
  memcpy(r.data(), &version, 4);
  for (const Num& n : nums) memcpy(r.data() + n.offset, &n.value, 4);
  for (const Text& t : texts) memcpy(r.data() + t.offset, t.text.data(), t.text.size());
  return r;
}

class JobStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    zematest::ResetEngine();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    ApiResetProcessState();
    PlatSetIdentity(u"admin", TRUE, TRUE);
    jc_ = std::make_unique<jctest::JobControlLibrary>();
    jc_->Script("");
    printer_ = AddTestPrinter(kPrinterW);
    ASSERT_NE(printer_, nullptr);
    h_ = Install(printer_, kPrinter);
    ASSERT_NE(h_, nullptr);
    jc_->ClearLog();
  }
  // An installed printer as the install leaves it, with its disk: the
  // built-in model keeps jobs on the device only with its disk installed,
  // and every print method but the normal one needs it. A handle of
  // interface version 16 on it; null when a step fails.
  ZemaApiHandle Install(HANDLE printer, const char* name) {
    DirCreateMachineDataFor(printer);
    WCHAR printerIni[kPathChars] = {};
    WCHAR apiIni[kPathChars] = {};
    // The order within this chain matters: each path is fetched just before the write that uses
    // it, and the first failure skips the rest.
    if (!PathGetPrinterIniFor(printerIni, 0, 0, printer) ||
        !WritePrivateProfileStringW(u"ZEMA", u"DrvInstType", u"1", printerIni) ||
        !PathGetApiIni(printer, apiIni, kPathChars) ||
        !WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIVer", u"16", apiIni))
      return nullptr;
    ZemaApiHandle h = Open(16, name);
    if (!h) return nullptr;
    DriverContext* ctx = static_cast<DriverContext*>(h);
    // The item is set in the handle first and then saved for the printer. If the save fails, the
    // caller gets null, but the handle is already in handles_ and is still disabled at the end.
    ItemSetById(ctx, ItemId::zdmOutputOptionTypeHDD, 1);
    return StoreSaveItem(printer, ctx, ItemFindById(ctx, ItemId::zdmOutputOptionTypeHDD), nullptr) ? h : nullptr;
  }
  void TearDown() override {
    PlatFailPrinterDataWriteAfter(-1);
    for (ZemaApiHandle h : handles_) ZEMADrvDisable(h);
    ImgFreeProcessCache();
    CloseTestPrinter(printer_);
    jc_.reset();
    PlatSetIdentity(nullptr, FALSE, FALSE);
    ApiResetProcessState();
    zematest::ResetEngine();
  }
  // Enables and initialises a further handle at the given interface version. It is recorded in
  // handles_ before the init, so TearDown disables it whatever the test does next. h_ is left
  // alone; a caller that wants the helpers to use the new handle assigns it.
  ZemaApiHandle Open(int32_t version, const char* name = kPrinter) {
    ZemaApiHandle h = ZEMADrvEnable(name);
    if (!h) return nullptr;
    handles_.push_back(h);
    const ZemaApiInitRecord init{0, version};
    ZEMADrvInit(h, &init);
    return h;
  }
  DriverContext* Ctx() const { return static_cast<DriverContext*>(h_); }
  // Sends the record with no change bitmap and mode 0. The record is passed as a writable buffer,
  // so the table loops hand over a copy of their const row.
  int32_t Set(uint32_t id, Record& r) { return ZEMADrvSetStatus(h_, id, r.data(), nullptr, 0); }
  int32_t LastError() const { return ZEMADrvGetLastError(h_); }
  LONG Item(WORD id) const { return static_cast<LONG>(ItemGetById(Ctx(), id)); }
  // The zeroed buffer makes an item without text come back as an empty string.
  std::u16string ItemText(WORD id) const {
    WCHAR buffer[300] = {};
    ItemGetString(Ctx(), ItemFindById(Ctx(), id), buffer, 300);
    return buffer;
  }
  // The whole current devmode as bytes, so that two snapshots can be compared with a plain
  // equality.
  std::vector<BYTE> Devmode() {
    std::vector<BYTE> dm(ZEMA_DEVMODEW_TOTAL);
    EXPECT_EQ(ZEMADrvGetDevmode(h_, ZEMA_DEVMODE_CURRENT, reinterpret_cast<ZemaDevmodeW*>(dm.data())),
              static_cast<int32_t>(ZEMA_DEVMODEW_TOTAL));
    return dm;
  }
  // The INI path is a Windows path, so it is mapped to a host path before the standard stream
  // opens it. The file is read in binary to keep its line ends, and one that cannot be opened
  // gives an empty string.
  std::string PrinterIniText() {
    WCHAR ini[kPathChars] = {};
    EXPECT_TRUE(PathGetPrinterIniFor(ini, 0, 0, printer_));
    char host[4096] = {};
    PlatMapPath(ini, host, sizeof host);
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The stand-in's "SetValue" lines: what the service received.
  std::vector<std::string> Sent() const {
    // The part from " result=" on is cut off, so the expected lines name just kind, format, size
    // and value. A line without that part is kept whole, because substr takes npos as the rest of
    // the text.
    std::vector<std::string> out;
    for (const std::string& l : jc_->Lines("SetValue ")) out.push_back(l.substr(0, l.find(" result=")));
    return out;
  }
  // One stored printer-data value of the authentication pair (REG_DWORD or
  // whatever the store wrote): its bytes, empty when absent.
  std::vector<BYTE> PrinterData(const WCHAR* name) {
    DWORD type = 0, needed = 0;
    // A value longer than these 64 bytes makes the call fail, so it comes back empty, just like an
    // absent one.
    BYTE data[64] = {};
    WCHAR value[64] = {};
    // The name is copied into a writable buffer for the call. At most 63 characters are taken,
    // which leaves the last element as the terminator.
    for (size_t i = 0; name[i] && i < 63; ++i) value[i] = name[i];
    if (GetPrinterDataW(printer_, value, &type, data, sizeof data, &needed) != ERROR_SUCCESS) return {};
    return std::vector<BYTE>(data, data + needed);
  }

  std::unique_ptr<jctest::JobControlLibrary> jc_;
  HANDLE printer_ = nullptr;
  ZemaApiHandle h_ = nullptr;
  std::vector<ZemaApiHandle> handles_;
};

// One row of a table. Where a table mixes successes and refusals, the loop compares error just for
// a result of -1, and the 0 in a successful row is a filler.
struct Case {
  const char* what;
  Record record;
  int32_t result;
  int32_t error;  // the last error of a refusal
};

// ---------------------------------------------------------------------------
// 10: the print method. The built-in model's job password takes 8 digits
// (capability 83 answers 8).

TEST_F(JobStatus, PrintMethodChecksByMethod) {
  // The rows below depend on this limit: with 8 the version 1 record is refused, while the next
  // test limits the password to 4 and has it accepted.
  ASSERT_EQ(ApiAskCaps(Ctx(), 83, nullptr), 8);
  // Offset 4 holds the method and offset 8 a mask saying which texts are given. In these rows 0x1
  // goes with the user id at 12, 0x2 with the version 1 password at 21 and 0x80 with the version 2
  // password at 390. The stored password at 399 goes with 0x100 for method 3 and 0x800 for method
  // 9. The job password field runs from 390 to 398, so eight digits and a terminator fit and nine
  // digits do not.
  const Case cases[] = {
      {"locked print, five-digit password of version 2", Rec(3, {{4, 1}, {8, 0x1 | 0x80}}, {{12, "alice"}, {390, "12345"}}),
       0, 0},
      {"a version 1 record is refused when passwords have 8 digits", Rec(1, {{4, 1}, {8, 0x1 | 0x2}}, {{12, "bob"}, {21, "1234"}}),
       -1, kStsErrValue},
      {"method 4 is refused", Rec(3, {{4, 4}, {8, 0}}), -1, kStsErrValue},
      {"method 6 is refused", Rec(3, {{4, 6}, {8, 0}}), -1, kStsErrValue},
      {"three digits are too few", Rec(3, {{4, 1}, {8, 0x1 | 0x80}}, {{12, "alice"}, {390, "123"}}), -1,
       kStsErrValue},
      {"nine digits do not fit the field", Rec(3, {{4, 1}, {8, 0x1 | 0x80}}, {{12, "alice"}, {390, "123456789"}}),
       -1, kStsErrValue},
      {"a letter in the password", Rec(3, {{4, 1}, {8, 0x1 | 0x80}}, {{12, "alice"}, {390, "12a45"}}), -1,
       kStsErrValue},
      {"hold with a user id that is not letters and digits", Rec(3, {{4, 8}, {8, 0x1}}, {{12, "al-ce"}}), -1, 11},
      {"hold with a double quote in the document name", Rec(3, {{4, 8}, {8, 0x1 | 0x200}}, {{12, "al"}, {48, "a\"b"}}),
       -1, 11},
      {"save with a stored password of letters", Rec(3, {{4, 9}, {8, 0x1 | 0x800}}, {{12, "al"}, {399, "abcd"}}), -1,
       11},
      {"merge file with a colon", Rec(3, {{4, 5}, {8, 0x20}}, {{65, "a:b"}}), -1, kStsErrValue},
      {"stored print with owner and document names",
       Rec(3, {{4, 3}, {8, 0x1 | 0x8 | 0x10 | 0x100}}, {{12, "carol"}, {31, "owner"}, {48, "report"}, {399, "4321"}}),
       0, 0},
      {"normal print", Rec(3, {{4, 0}, {8, 0}}), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because the row is const and the set call takes a writable record.
    Record r = c.record;
    EXPECT_EQ(Set(10, r), c.result);
    if (c.result == -1) EXPECT_EQ(LastError(), c.error);
  }
}

// A job password of at most 4 digits. The built-in model's job password
// takes 8 characters (capability 83 answers 8), so these cases run on its
// data file with the password limited to 4: capability 83 then answers 4, a
// version 1 record is taken, and a version 2 password of 5 digits is
// refused for locked print and for stored print alike (the stored
// password's own item still takes 8).
TEST_F(JobStatus, PasswordsOfAtMostFourDigitsWhereTheJobPasswordTakesFour) {
  // The pair is the text to find in the built-in data file and its replacement: just the
  // password's length changes, from 8 to 4.
  HANDLE altered = storagetest::AddAlteredModelPrinter(
      u"Short password printer", u"Short password driver", u"SHORTPW.ZPD",
      {{"*OpenUI *ZPD_zdmJOBPassword: String\n*StringValue: 8 MultiByte",
        "*OpenUI *ZPD_zdmJOBPassword: String\n*StringValue: 4 MultiByte"}});
  ASSERT_NE(altered, nullptr);
  // From here the helpers work on the altered printer. The handle SetUp opened stays in handles_
  // and is disabled by TearDown.
  h_ = Install(altered, "Short password printer");
  ASSERT_NE(h_, nullptr);
  ASSERT_EQ(ApiAskCaps(Ctx(), 83, nullptr), 4);
  const Case cases[] = {
      {"locked print, version 1 record with four digits", Rec(1, {{4, 1}, {8, 0x1 | 0x2}}, {{12, "bob"}, {21, "1234"}}),
       0, 0},
      {"locked print, four digits of version 2", Rec(3, {{4, 1}, {8, 0x1 | 0x80}}, {{12, "alice"}, {390, "4321"}}), 0,
       0},
      {"locked print, five digits of version 2", Rec(3, {{4, 1}, {8, 0x1 | 0x80}}, {{12, "alice"}, {390, "12345"}}),
       -1, kStsErrValue},
      {"locked print, eight digits of version 2",
       Rec(3, {{4, 1}, {8, 0x1 | 0x80}}, {{12, "alice"}, {390, "12345678"}}), -1, kStsErrValue},
      {"stored print, five digits", Rec(3, {{4, 3}, {8, 0x1 | 0x100}}, {{12, "carol"}, {399, "12345"}}), -1,
       kStsErrValue},
      {"stored print, four digits", Rec(3, {{4, 3}, {8, 0x1 | 0x100}}, {{12, "carol"}, {399, "1234"}}), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r = c.record;
    EXPECT_EQ(Set(10, r), c.result);
    if (c.result == -1) EXPECT_EQ(LastError(), c.error);
  }
  // The last accepted of each: what the items hold.
  EXPECT_EQ(Item(ItemId::zdmPrnMethod), 3);
  // The version 1 row stored "1234" first and the version 2 row replaced it with "4321". The
  // refused "12345" and "12345678" left no trace, and the stored print row wrote to its own item.
  EXPECT_EQ(ItemText(ItemId::zdmJOBPassword), u"4321");
  EXPECT_EQ(ItemText(ItemId::zdmStoredPassword), u"1234");
  // This handle belongs to the altered printer, so it is disabled before that printer is closed.
  // It is then taken out of handles_, or TearDown would disable it a second time.
  ZEMADrvDisable(h_);
  handles_.erase(std::find(handles_.begin(), handles_.end(), h_));
  h_ = nullptr;
  CloseTestPrinter(altered);
}

TEST_F(JobStatus, LockedPrintIsPushedAndReadBack) {
  Record r = Rec(3, {{4, 1}, {8, 0x1 | 0x80}}, {{12, "alice"}, {390, "12345"}});
  ASSERT_EQ(Set(10, r), 0);
  EXPECT_EQ(Item(ItemId::zdmPrnMethod), 1);
  EXPECT_EQ(ItemText(ItemId::zdmUserID), u"alice");
  EXPECT_EQ(ItemText(ItemId::zdmJOBPassword), u"12345");
  // The user id (kind 4) and the job password (kind 3), each as it was
  // written, and nothing else.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SetValue kind=4 format=1 size=18 value=\"alice\"",
                                              "SetValue kind=3 format=1 size=18 value=\"12345\""}));
  // Asked for as version 3, the record is 484 bytes long, well within the 824-byte buffer. The
  // method is copied out with memcpy because the buffer is a plain byte array.
  Record got{};
  ASSERT_EQ(ZEMADrvGetStatus(h_, 10, got.data(), 3), 484);
  int32_t method = 0;
  memcpy(&method, got.data() + 4, 4);
  EXPECT_EQ(method, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 12), "alice");
  // The print method is kept in the printer's INI.
  EXPECT_NE(PrinterIniText().find("PrnMethod=1"), std::string::npos);
}

// A text field without a terminator is refused, not read past its end.
TEST_F(JobStatus, UnterminatedFieldsAreRefused) {
  struct Field {
    const char* what;
    uint32_t id;
    Record record;
  };
  // Each text ends exactly where the next field starts: 12 + 9 = 21, 390 + 9 = 399, 8 + 32 = 40, 8
  // + 36 = 44 and 44 + 33 = 77. In the watermark row, reading on would join the 33 letters to the
  // font name at 77. The job password row would even find a zero at 399 and look like a nine-digit
  // password.
  const Field cases[] = {
      {"user id filling its 9 bytes", 10, Rec(3, {{4, 0}, {8, 0x1}}, {{12, std::string(9, 'a')}})},
      {"job password filling its 9 bytes", 10,
       Rec(3, {{4, 1}, {8, 0x1 | 0x80}}, {{12, "al"}, {390, std::string(9, '1')}})},
      {"header font name filling its 32 bytes", 47,
       Rec(2, {{4, 1}, {40, 10}}, {{8, std::string(32, 'F')}})},
      {"network key filling its 36 bytes", 60, Rec(1, {{4, 2}}, {{8, std::string(36, 'k')}})},
      {"watermark text filling its 33 bytes", 16,
       Rec(1, {{4, 1}, {32, 50}, {36, 72}}, {{44, std::string(33, 'T')}, {77, kInstalledFace}})},
  };
  for (const Field& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken again for every row, so a row that changed something is the one that fails.
    const std::vector<BYTE> before = Devmode();
    Record r = c.record;
    EXPECT_EQ(Set(c.id, r), -1);
    EXPECT_EQ(LastError(), kStsErrValue);
    EXPECT_EQ(Devmode(), before);
  }
}

// ---------------------------------------------------------------------------
// 16: the handle's own watermark.

TEST_F(JobStatus, WatermarkEditChangesOnlyStamp256) {
  // The devmode must come out identical even though the set succeeds: the handle's own watermark
  // is kept outside it, in a section of the printer's INI. That is also why the refusals further
  // down compare the INI text.
  const std::vector<BYTE> before = Devmode();
  Record r = Rec(1, {{4, 1}, {8, 0}, {28, 1}, {32, 40}, {36, 72}, {40, 0}}, {{44, "DRAFT"}, {77, kInstalledFace}});
  ASSERT_EQ(Set(16, r), 0) << LastError();
  EXPECT_EQ(Devmode(), before);
  Record got{};
  // Read as version 1, which returns 372 bytes; the texts and the size sit at the same offsets as
  // in the record that was set.
  ASSERT_EQ(ZEMADrvGetStatus(h_, 16, got.data(), 1), 372);
  EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 44), "DRAFT");
  EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 77), kInstalledFace);
  int32_t size = 0;
  memcpy(&size, got.data() + 36, 4);
  EXPECT_EQ(size, 72);

  // All rows are refusals, so the loop compares the last error without a condition. In the last
  // row the angle of 45 is what position 1 does not allow; the rest of that record is like the
  // accepted one.
  const Case refused[] = {
      {"a face that is not installed", Rec(1, {{4, 1}, {32, 40}, {36, 72}}, {{44, "X"}, {77, kMissingFace}}), -1, 8},
      {"a bitmap that does not exist", Rec(1, {{4, 2}, {36, 100}}, {{109, "C:\\no\\such.bmp"}}), -1, 10},
      {"an overlay without .zpo", Rec(1, {{4, 3}}, {{109, "C:\\form.txt"}}), -1, 10},
      {"text size 5", Rec(1, {{4, 1}, {32, 40}, {36, 5}}, {{44, "X"}, {77, kInstalledFace}}), -1, kStsErrValue},
      {"an angle with a position other than 0 and 64",
       Rec(1, {{4, 1}, {8, 1}, {32, 40}, {36, 72}, {40, 45}}, {{44, "X"}, {77, kInstalledFace}}), -1, kStsErrValue},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const std::string ini = PrinterIniText();
    Record rr = c.record;
    EXPECT_EQ(Set(16, rr), c.result);
    EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(PrinterIniText(), ini);
  }
}

// ---------------------------------------------------------------------------
// 47: header and footer.

TEST_F(JobStatus, HeaderFooter) {
  // The value at offset 4 is a mask of parts: 1 the date, 2 the page number, 4 the text. Here 1 |
  // 2 = 3, so the text switch must stay 0.
  Record on = Rec(2, {{4, 1 | 2}, {40, 10}, {44, 0}, {48, 0}, {52, 0}, {56, 1}, {104, 1}}, {{8, kInstalledFace}});
  ASSERT_EQ(Set(47, on), 0) << LastError();
  EXPECT_EQ(Item(ItemId::zdmHFFuncSelectDate), 1);
  EXPECT_EQ(Item(ItemId::zdmHFFuncSelectPage), 1);
  EXPECT_EQ(Item(ItemId::zdmHFFuncSelectString), 0);
  EXPECT_EQ(Item(ItemId::zdmFuncSelectMargin), 1);
  EXPECT_EQ(ItemText(ItemId::zdmHFFontName), u"DejaVu Sans");

  // Parts 0 clears the three switches and leaves the margin function.
  Record off = Rec(2, {{4, 0}});
  ASSERT_EQ(Set(47, off), 0) << LastError();
  EXPECT_EQ(Item(ItemId::zdmHFFuncSelectDate), 0);
  EXPECT_EQ(Item(ItemId::zdmHFFuncSelectPage), 0);
  EXPECT_EQ(Item(ItemId::zdmHFFuncSelectString), 0);
  EXPECT_EQ(Item(ItemId::zdmFuncSelectMargin), 1);

  Record missing = Rec(2, {{4, 1}, {40, 10}}, {{8, kMissingFace}});
  EXPECT_EQ(Set(47, missing), -1);
  EXPECT_EQ(LastError(), 8);
  // Part 4 asks for the text, but the text field is left zero. The font is installed, so the
  // refusal comes from the empty text and not from the face.
  Record noText = Rec(2, {{4, 4}, {40, 10}, {64, 2}}, {{8, kInstalledFace}});
  EXPECT_EQ(Set(47, noText), -1);
  EXPECT_EQ(LastError(), kStsErrValue);
}

// ---------------------------------------------------------------------------
// 50: the misc keys.

TEST_F(JobStatus, MiscUserCode) {
  // The accepted row comes last. The single line expected from the service afterwards therefore
  // also shows that none of the four refused rows sent anything.
  const Case cases[] = {
      {"nine digits", Rec(1, {{4, 246}}, {{40, "123456789"}}), -1, kStsErrValue},
      {"a letter", Rec(1, {{4, 246}}, {{40, "12a4"}}), -1, 11},
      {"empty", Rec(1, {{4, 246}}), -1, kStsErrValue},
      {"keys 248-253 are refused", Rec(1, {{4, 250}}), -1, 12},
      {"eight digits", Rec(1, {{4, 246}}, {{40, "12345678"}}), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r = c.record;
    EXPECT_EQ(Set(50, r), c.result);
    if (c.result == -1) EXPECT_EQ(LastError(), c.error);
  }
  EXPECT_EQ(ItemText(ItemId::zdmUserCode), u"12345678");
  // The service holds no user code for the printer: it is handed the code.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SetValue kind=1 format=1 size=18 value=\"12345678\""}));
  EXPECT_TRUE(PrinterData(u"JCUserCode").empty());

  // A user without administrator rights may not set it.
  PlatSetIdentity(u"user", FALSE, TRUE);
  // "1111" would be a valid code, so error 14 can come just from the missing administrator rights.
  Record r = Rec(1, {{4, 246}}, {{40, "1111"}});
  EXPECT_EQ(Set(50, r), -1);
  EXPECT_EQ(LastError(), 14);
}

TEST_F(JobStatus, MiscUserCodeOfAServiceGoesToPrinterData) {
  // Gives the service a value for kind 1, the kind under which a user code is sent. With a code
  // already held there, the new one must go to printer data and not to the service.
  jc_->Script("value.1 = 4242\n");
  Record r = Rec(1, {{4, 246}}, {{40, "9876"}});
  ASSERT_EQ(Set(50, r), 0) << LastError();
  // REG_SZ, wide, with its terminating zero.
  const std::vector<BYTE> data = PrinterData(u"JCUserCode");
  const char16_t want[] = u"9876";
  // Four digits and the terminator at two bytes each: 10 bytes.
  ASSERT_EQ(data.size(), sizeof want);
  EXPECT_EQ(memcmp(data.data(), want, sizeof want), 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(JobStatus, MiscKeysBelowTheirApiVersionDoNothing) {
  ZemaApiHandle h12 = Open(12);
  ASSERT_NE(h12, nullptr);
  const std::string ini = PrinterIniText();
  // On a version 16 handle this code is refused with error 11 because of its letter. Here the call
  // answers 0 without looking at it, so a success does not mean that the code was stored.
  Record r = Rec(1, {{4, 246}}, {{40, "12a4"}});
  EXPECT_EQ(ZEMADrvSetStatus(h12, 50, r.data(), nullptr, 0), 0);
  EXPECT_EQ(PrinterIniText(), ini);
  EXPECT_TRUE(Sent().empty());
}

// ---------------------------------------------------------------------------
// 55: copy protection.

TEST_F(JobStatus, CopyProtectModeOneIgnoresTheOtherFields) {
  // The other fields hold values that would be refused if they were read, such as density 999 and
  // a font that is not installed. The success and the empty text item show that mode 1 stops at
  // the mode.
  Record r = Rec(1, {{4, 1}, {8, 99}, {12, 999}, {124, -5}, {148, 7}}, {{24, "IGNORED"}, {89, kMissingFace}});
  ASSERT_EQ(Set(55, r), 0) << LastError();
  EXPECT_EQ(Item(ItemId::zdmFuncSelectCopyProtect), 1);
  EXPECT_EQ(Item(ItemId::zdmCopyProtectFuncSelectCopyGuard), 1);
  EXPECT_EQ(ItemText(ItemId::zdmCopyProtectChar), u"");
  Record off = Rec(1, {{4, 0}});
  ASSERT_EQ(Set(55, off), 0);
  EXPECT_EQ(Item(ItemId::zdmFuncSelectCopyProtect), 0);
  // Mode 3 does read the text fields, so the same missing font that mode 1 ignored now refuses the
  // request with error 8.
  Record text = Rec(1, {{4, 3}, {124, 24}, {136, 0}}, {{24, "COPY"}, {89, kMissingFace}});
  EXPECT_EQ(Set(55, text), -1);
  EXPECT_EQ(LastError(), 8);
}

// The guard's numbers are held to the ranges the printer gives them: six
// density levels, text of 8 to 300 points, an angle within a turn and a
// line pitch of three digits; a value past an end is refused and nothing
// changes.
TEST_F(JobStatus, CopyProtectNumbersKeepToThePrintersRanges) {
  // The parameters are not in record order: position comes before angle here, but the angle is
  // stored at 132 and the position at 136.
  auto guard = [](int32_t density, int32_t points, int32_t position, int32_t angle, int32_t pitch) {
    return Rec(1, {{4, 2}, {8, 0}, {12, density}, {124, points}, {132, angle}, {136, position}, {140, pitch}},
               {{24, "COPY"}, {89, kInstalledFace}});
  };
  // Density, size, angle and pitch all sit on their upper ends at once: 5, 300, 359 and 999. The
  // refused rows step over one end each, with 6, 301, 360 and 1000, and 7 points goes below the
  // lower end of 8.
  Record darkest = guard(5, 300, 64, 359, 999);
  ASSERT_EQ(Set(55, darkest), 0) << LastError();
  EXPECT_EQ(Item(ItemId::zdmCopyProtectDensity), 5);
  EXPECT_EQ(Item(ItemId::zdmCopyProtectFontPoint), 300);
  EXPECT_EQ(Item(ItemId::zdmCopyProtectLinePitch), 999);
  const Case refused[] = {
      {"density 6", guard(6, 36, 0, 0, 0), -1, kStsErrValue},
      {"text of 7 points", guard(3, 7, 0, 0, 0), -1, kStsErrValue},
      {"text of 301 points", guard(3, 301, 0, 0, 0), -1, kStsErrValue},
      {"an angle of 360", guard(3, 36, 0, 360, 0), -1, kStsErrValue},
      {"a line pitch of 1000", guard(3, 36, 64, 0, 1000), -1, kStsErrValue},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    // Taken after the accepted guard was set, so a refused row must leave those values in the INI
    // as they are.
    const std::string ini = PrinterIniText();
    Record r = c.record;
    EXPECT_EQ(Set(55, r), c.result);
    EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(PrinterIniText(), ini);
  }
}

// ---------------------------------------------------------------------------
// 59 and 60: authentication.

TEST_F(JobStatus, NetworkKey) {
  // The key field is 36 bytes, so 33 characters still have a terminator and are refused for their
  // length alone; the limit is 32. The accepted row is last, so the items and the log checked
  // below come from it.
  const Case cases[] = {
      {"33 characters", Rec(1, {{4, 2}}, {{8, std::string(33, 'k')}}), -1, kStsErrValue},
      {"a tab", Rec(1, {{4, 2}}, {{8, "ab\tcd"}}), -1, 11},
      {"mode 3", Rec(1, {{4, 3}}), -1, kStsErrValue},
      {"32 characters", Rec(1, {{4, 2}}, {{8, std::string(32, 'k')}}), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r = c.record;
    EXPECT_EQ(Set(60, r), c.result);
    if (c.result == -1) EXPECT_EQ(LastError(), c.error);
  }
  EXPECT_EQ(Item(ItemId::zdmPrnFuncAuthenticationMode), 1);
  EXPECT_EQ(Item(ItemId::zdmPrnFuncAuthenticationSecureMode), 1);
  // The size is 66 bytes: 32 characters and the terminator, two bytes each.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SetValue kind=11 format=1 size=66 value=\"" + std::string(32, 'k') +
                                              "\""}));
  PlatSetIdentity(u"user", FALSE, TRUE);
  // Mode 0 carries no key at all, so it is the change of mode itself that needs administrator
  // rights.
  Record r = Rec(1, {{4, 0}});
  EXPECT_EQ(Set(60, r), -1);
  EXPECT_EQ(LastError(), 14);
}

// A failed printer-data write leaves both stored items and the settings as
// they were, whichever of the two writes fails.
TEST_F(JobStatus, AFailedPrinterDataWriteRestoresBothItems) {
  // Mode 1 is the state to return to: authentication on and the secure mode off. The request under
  // test asks for mode 2, which would turn the secure mode on.
  Record on = Rec(1, {{4, 1}});
  ASSERT_EQ(Set(60, on), 0) << LastError();
  const std::vector<BYTE> mode = PrinterData(u"zdmPrnFuncAuthenticationMode");
  const std::vector<BYTE> secure = PrinterData(u"zdmPrnFuncAuthenticationSecureMode");
  // An absent value reads as empty, and two empty reads would compare equal below without proving
  // anything.
  ASSERT_FALSE(mode.empty());
  // The number is how many writes still succeed. With 0 the first write fails; with 1 the first
  // goes through and the second fails, so the value already written has to be put back.
  for (LONG allowed : {0, 1}) {
    SCOPED_TRACE(allowed);
    PlatFailPrinterDataWriteAfter(allowed);
    Record r = Rec(1, {{4, 2}}, {{8, "key"}});
    EXPECT_EQ(Set(60, r), -1);
    // The forced failure ends before the checks, so it cannot reach the next round's request.
    PlatFailPrinterDataWriteAfter(-1);
    EXPECT_EQ(PrinterData(u"zdmPrnFuncAuthenticationMode"), mode);
    EXPECT_EQ(PrinterData(u"zdmPrnFuncAuthenticationSecureMode"), secure);
    EXPECT_EQ(Item(ItemId::zdmPrnFuncAuthenticationMode), 1);
    EXPECT_EQ(Item(ItemId::zdmPrnFuncAuthenticationSecureMode), 0);
  }
}

TEST_F(JobStatus, AuthenticationUser) {
  // The user is asked for only while authentication is on.
  Record user = Rec(1, {}, {{8, "alice"}, {265, "secret"}});
  // Refused just because authentication is still off: the same texts are accepted once id 60 has
  // set mode 1.
  EXPECT_EQ(Set(59, user), -1);
  Record on = Rec(1, {{4, 1}});
  ASSERT_EQ(Set(60, on), 0) << LastError();
  // Drops whatever setting the mode logged, so that Sent() holds just the user name and the
  // password.
  jc_->ClearLog();
  // Built afresh, because the refused call had write access to the first record.
  user = Rec(1, {}, {{8, "alice"}, {265, "secret"}});
  ASSERT_EQ(Set(59, user), 0) << LastError();
  EXPECT_EQ(ItemText(ItemId::wdmAuthenticationUserName), u"alice");
  EXPECT_EQ(ItemText(ItemId::wdmAuthenticationPassword), u"secret");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SetValue kind=9 format=1 size=258 value=\"alice\"",
                                              "SetValue kind=10 format=1 size=386 value=\"secret\""}));
  // The hex escape ends at the "i", which is no hex digit, so the text is "al", the control
  // character 1 and "ice".
  Record bad = Rec(1, {}, {{8, "al\x01ice"}});
  EXPECT_EQ(Set(59, bad), -1);
  EXPECT_EQ(LastError(), 11);
}

// ---------------------------------------------------------------------------
// 1: a settings file.

TEST_F(JobStatus, SettingsFiles) {
  // A good file: the settings as they are with one change, saved by the
  // store.
  ItemSetById(Ctx(), ItemId::dmCopies, 1);
  WCHAR folder[kPathChars] = {};
  ASSERT_TRUE(PathGetPrinterIniFor(folder, 0, 0, printer_));
  std::u16string dir(folder);
  // Cuts the INI path after its last backslash, which leaves the printer's data folder with the
  // separator in place.
  dir.resize(dir.rfind(u'\\') + 1);
  const std::u16string good = dir + u"good.zsf";
  const std::u16string corrupt = dir + u"corrupt.zsf";
  ItemSetById(Ctx(), ItemId::dmOrientation, 2);
  ASSERT_TRUE(StoreSaveSettingsFile(printer_, good.c_str(), 0, Ctx()));
  // Set back to 1 after the file was saved with 2, so a 2 after the load can come just from the
  // file.
  ItemSetById(Ctx(), ItemId::dmOrientation, 1);
  char host[4096] = {};
  // The stream needs a host path, while the status record is given the Windows path of the same
  // file.
  PlatMapPath(corrupt.c_str(), host, sizeof host);
  std::ofstream(host) << "[nothing]\r\nthis is no settings file\r\n";

  // Narrows the path one character at a time, which is right for ASCII paths alone. The path
  // starts at offset 4 and is ended by the record's zero fill.
  auto PathRecord = [](const std::u16string& path) {
    std::string ansi(path.begin(), path.end());
    return Rec(1, {}, {{4, ansi}});
  };
  Record r = PathRecord(good);
  ASSERT_EQ(Set(1, r), 0) << LastError();
  EXPECT_EQ(Item(ItemId::dmOrientation), 2);

  // Taken after the good file was loaded, so the corrupt file is measured against the loaded
  // settings. It gives 1001, unlike a missing or relative path, which gives kStsErrFile.
  const std::vector<BYTE> before = Devmode();
  r = PathRecord(corrupt);
  EXPECT_EQ(Set(1, r), -1);
  EXPECT_EQ(LastError(), 1001);
  EXPECT_EQ(Devmode(), before);
  r = PathRecord(dir + u"missing.zsf");
  EXPECT_EQ(Set(1, r), -1);
  EXPECT_EQ(LastError(), kStsErrFile);
  r = Rec(1, {}, {{4, "relative.zsf"}});
  EXPECT_EQ(Set(1, r), -1);
  EXPECT_EQ(LastError(), kStsErrFile);
}

// With the duplex locked, a file whose duplex differs from the locked value
// is refused and changes nothing; one that keeps it loads.
TEST_F(JobStatus, SettingsFileWithLockedValues) {
  WCHAR folder[kPathChars] = {};
  ASSERT_TRUE(PathGetPrinterIniFor(folder, 0, 0, printer_));
  std::u16string dir(folder);
  dir.resize(dir.rfind(u'\\') + 1);
  const std::u16string keeps = dir + u"keeps.zsf", differs = dir + u"differs.zsf";
  // Both files depend on this start: "keeps" is saved with duplex 0 and "differs" with 1, and
  // orientation is 2 in both.
  ASSERT_EQ(Item(ItemId::zdmFuncSelectDuplex), 0);
  ItemSetById(Ctx(), ItemId::dmOrientation, 2);
  ASSERT_TRUE(StoreSaveSettingsFile(printer_, keeps.c_str(), 0, Ctx()));
  ItemSetById(Ctx(), ItemId::zdmFuncSelectDuplex, 1);
  ASSERT_TRUE(StoreSaveSettingsFile(printer_, differs.c_str(), 0, Ctx()));
  ItemSetById(Ctx(), ItemId::zdmFuncSelectDuplex, 0);
  ItemSetById(Ctx(), ItemId::dmOrientation, 1);
  // The lock is set after both files are written and duplex is back at 0, so 0 is the value it
  // holds. Locking earlier would change what the two files are compared with.
  ItemSetById(Ctx(), ItemId::zdmLock000InfoBitDuplex, 1);
  ASSERT_TRUE(StoreSaveItem(printer_, Ctx(), ItemFindById(Ctx(), ItemId::zdmLock000InfoBitDuplex), nullptr));

  auto PathRecord = [](const std::u16string& path) {
    std::string ansi(path.begin(), path.end());
    return Rec(1, {}, {{4, ansi}});
  };
  const std::vector<BYTE> before = Devmode();
  Record r = PathRecord(differs);
  EXPECT_EQ(Set(1, r), -1);
  EXPECT_EQ(LastError(), kStsErrValue);
  EXPECT_EQ(Devmode(), before);
  r = PathRecord(keeps);
  ASSERT_EQ(Set(1, r), 0) << LastError();
  // Orientation was put back to 1 before the load, so the 2 shows that a file agreeing with the
  // lock still brings in its other settings.
  EXPECT_EQ(Item(ItemId::dmOrientation), 2);
}

// The misc keys that change settings: the track id cut to 20 characters,
// and a stored watermark copied into the handle's own slot.
TEST_F(JobStatus, MiscTrackIdAndWatermarkCopy) {
  Record track = Rec(1, {{4, 256}}, {{40, std::string(25, 'T')}});
  ASSERT_EQ(Set(50, track), 0) << LastError();
  EXPECT_EQ(ItemText(ItemId::zdmTrackID), std::u16string(20, u'T'));
  // 256 is the number of the handle's own slot, so it cannot be the source of a copy into that
  // slot. 99 is refused because no stored watermark has that number.
  Record own = Rec(1, {{4, 247}, {24, 256}});
  EXPECT_EQ(Set(50, own), -1);
  Record unlisted = Rec(1, {{4, 247}, {24, 99}});
  EXPECT_EQ(Set(50, unlisted), -1);
}

}  // namespace
