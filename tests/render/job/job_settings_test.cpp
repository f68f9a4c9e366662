// The job's settings refresh at the start of a document, on the built-in
// model: a setting stored by another process since the device was made is
// read, the job strings the escapes set survive the stored settings and the
// device's devmode (within their limits), collation follows the devmode, and
// the paper fits do what the built-in model lets them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "connect/jc_library.h"
#include "job_printer.h"
#include "render/device/gr_services.h"
#include "render/job/job_engine.h"
#include "rules/dm_repair.h"
#include "settings/context.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_table.h"
#include "settings/lookup_tables.h"
#include "win/winspool.h"

namespace {

// The devmode offset of an item of the devmode region.
uint32_t DevmodeOffset(WORD id) {
  for (const ItemStaticRecord& r : ItemStaticRecords())
    if (r.id == id) return r.offset;
  return 0;
}

std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) out += {digits[c >> 4], digits[c & 15]};
  return out + "00";
}

class JobRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    jobtest::UseInProcessDriver();
    ASSERT_TRUE(jobtest::SetUpPrinter(u"Office"));
  }
  void TearDown() override {
    if (ctx_) GrContextRelease(ctx_);
    jobtest::ReleaseInProcessDriver();
  }
  // A device context with the devmode of the given items, refreshed as
  // DrvStartDoc does after the test has set its job strings.
  DriverContext* Context() {
    ctx_ = GrContextCreate(jobtest::Printer());
    EXPECT_NE(ctx_, nullptr);
    return ctx_;
  }
  void Refresh(const std::vector<uint8_t>& dm) {
    JobRefreshSettings(ctx_, reinterpret_cast<const DEVMODEW*>(dm.data()), static_cast<DWORD>(dm.size()), 0x20008,
                       jobtest::Printer(), 1);
  }
  std::string Text(WORD id) {
    ItemRecord* rec = ItemFindById(ctx_, id);
    const BYTE* field = rec ? ItemValueAddress(ctx_, rec) : nullptr;
    if (!field) return "<none>";
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, ItemDescSize(rec->desc)));
  }
  DriverContext* ctx_ = nullptr;
};

// Each job string is kept up to its limit; a longer one (which the escape
// can no longer store, as it cuts the text to its field: a field filled to
// its end without a terminator stands for it) gives way to the devmode's.
TEST_F(JobRefresh, JobStringsWithinTheirLimitsSurvive) {
  const std::vector<uint8_t> dm = jobtest::MakeDevmode();
  ASSERT_FALSE(dm.empty());
  ASSERT_NE(Context(), nullptr);
  struct Case {
    WORD id;
    std::string text;
  } kept[] = {{ItemId::zdmUserCode, "12345678"},  {ItemId::zdmUserID, "U7"},
              {ItemId::zdmOwnerName, std::string(16, 'o')}, {ItemId::zdmDocumentName, "Quarterly report"},
              {ItemId::zdmJOBPassword, "pw"},     {ItemId::zdmStoredPassword, "87654321"},
              {ItemId::zdmTelNo, std::string(64, '5')}};
  for (const Case& c : kept)
    ASSERT_TRUE(GrItemSetText(ctx_, c.id, c.text.c_str(), static_cast<DWORD>(c.text.size() + 1)));
  ASSERT_TRUE(GrItemSet(ctx_, ItemId::zdmTelLine, 3));
  Refresh(dm);
  for (const Case& c : kept) EXPECT_EQ(Text(c.id), c.text) << "item " << c.id;
  EXPECT_EQ(GrItemGet(ctx_, ItemId::zdmTelLine), 3);
  EXPECT_EQ(GrItemGet(ctx_, ItemId::zdmFunc2SelectPreviewFlag), 1);

  // Nine characters of a user code: not kept.
  ItemRecord* rec = ItemFindById(ctx_, ItemId::zdmUserCode);
  ASSERT_EQ(ItemDescSize(rec->desc), 9u);
  memcpy(ItemValueAddress(ctx_, rec), "123456789", 9);
  Refresh(dm);
  EXPECT_EQ(Text(ItemId::zdmUserCode), "");
  EXPECT_EQ(Text(ItemId::zdmOwnerName), std::string(16, 'o')) << "the others stay";
}

// Collation as the context's devmode gives it, applied to the sorting
// setting the job has.
TEST_F(JobRefresh, CollationFollowsTheDevmode) {
  struct Case {
    const char* name;
    bool collateField;
    SHORT collate;
    LONG sortBefore;
    LONG sortAfter;
  } cases[] = {
      {"no collation choice", false, 1, 1, 0},
      {"collate", true, 1, 0, 1},
      {"do not collate leaves sorting", true, 0, 1, 1},
      {"do not collate leaves it off", true, 0, 0, 0},
  };
  ASSERT_NE(Context(), nullptr);
  BYTE* dm = const_cast<BYTE*>(CtxGetDevmode(ctx_));
  ASSERT_NE(dm, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(GrItemSet(ctx_, ItemId::zdmFuncSelectSort, c.sortBefore));
    ASSERT_EQ(GrItemGet(ctx_, ItemId::zdmFuncSelectSort), c.sortBefore);
    DWORD fields;
    memcpy(&fields, dm + 72, sizeof fields);
    fields = c.collateField ? (fields | DM_COLLATE) : (fields & ~DWORD{DM_COLLATE});
    memcpy(dm + 72, &fields, sizeof fields);
    memcpy(dm + 100, &c.collate, sizeof c.collate);
    JobApplyCollateAndFit(ctx_);
    EXPECT_EQ(GrItemGet(ctx_, ItemId::zdmFuncSelectSort), c.sortAfter);
  }
}

// A setting another process stores after the device was made and before its
// document starts is in the job: the start of the document reads the
// printer's stored settings again. The other process writes the tray's
// printer-data value as the spooler keeps it.
TEST_F(JobRefresh, SettingStoredByAnotherProcessBeforeTheDocumentIsInTheJob) {
  ASSERT_NE(Context(), nullptr);
  const WORD id = ItemId::zdmTray1Paper;
  ItemRecord* rec = ItemFindById(ctx_, id);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->storage, ItemStorage::kPrinterData);
  ASSERT_NE(rec->storageKey, nullptr);
  const LONG made = GrItemGet(ctx_, id);
  const LONG stored = made == 101 ? 102 : 101;
  std::vector<BYTE> bytes(ItemDescSize(rec->desc), 0);
  ASSERT_GE(bytes.size(), 2u);
  bytes[0] = static_cast<BYTE>(stored & 0xFF);
  bytes[1] = static_cast<BYTE>(stored >> 8);
  const pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    const DWORD rc = SetPrinterDataW(jobtest::Printer(), const_cast<LPWSTR>(rec->storageKey), REG_BINARY,
                                     bytes.data(), static_cast<DWORD>(bytes.size()));
    _exit(rc == ERROR_SUCCESS ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(kid, &status, 0), kid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(GrItemGet(ctx_, id), made);  // the device's settings as they were made
  Refresh(jobtest::MakeDevmode());
  EXPECT_EQ(GrItemGet(ctx_, id), stored);
}

// The paper fits on the built-in model. Its standard-size lists are empty,
// so no document paper counts as fittable to the standard size: the
// output-paper fit (front-function bit 0x8) keeps the paper and the scaling
// as they are and leaves nothing to undo, whichever of the same-size output
// papers 1024 to 1028 the job holds. The standard-size fit (bit 0x20) keeps
// the output paper too, turns on scaling to the page and puts the scaling
// back when undone. Other output papers are not fitted at all.
TEST_F(JobRefresh, PaperFitsOnTheBuiltInModel) {
  ASSERT_NE(Context(), nullptr);
  // The cause of the first: no paper is in either standard-size list.
  for (int32_t paper = 1; paper < 1100; ++paper) {
    ASSERT_FALSE(TabIsInStandardSizeListFor(9, paper)) << paper;
    ASSERT_FALSE(TabIsInStandardSizeListFor(8, paper)) << paper;
  }
  struct Case {
    const char* name;
    LONG front;
    LONG outPaper;
    bool savedA;
    bool savedB;
    LONG scale;  // items 55 and 87 after the fit
    LONG scaleType;
  } cases[] = {
      {"output-paper fit, 1024", 0x8, 1024, false, false, 0, 0},
      {"output-paper fit, 1026", 0x8, 1026, false, false, 0, 0},
      {"output-paper fit, 1028", 0x8, 1028, false, false, 0, 0},
      {"standard-size fit, 1026", 0x20, 1026, false, true, 1, 1},
      {"both fits, 1025", 0x28, 1025, false, true, 1, 1},
      {"output-paper fit, A4", 0x8, 9, false, false, 0, 0},
      {"standard-size fit, A4", 0x20, 9, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A3 for the document, so the standard paper (A4) differs from it; the
    // automatic fit asked for, no N-up, no duplex, no scaling yet.
    ASSERT_TRUE(GrItemSet(ctx_, ItemId::dmPaperSize, 8));
    ASSERT_TRUE(GrItemSet(ctx_, ItemId::zdmFrontFunc, c.front));
    ASSERT_TRUE(GrItemSet(ctx_, ItemId::zdmExtOutput2A4Fit, 1));
    ASSERT_TRUE(GrItemSet(ctx_, ItemId::zdmFuncSelectNup, 0));
    ASSERT_TRUE(GrItemSet(ctx_, ItemId::zdmFuncSelectDuplex, 0));
    ASSERT_TRUE(GrItemSet(ctx_, ItemId::zdmFuncSelectScale, 0));
    ASSERT_TRUE(GrItemSet(ctx_, ItemId::zdmScaleType, 0));
    ASSERT_TRUE(GrItemSet(ctx_, ItemId::zdmOutPaperSize, c.outPaper));
    JobSetFitSavedA(ctx_, FALSE);
    JobSetFitSavedB(ctx_, FALSE);
    EXPECT_EQ(ItemIsAutoFitToStandard(ctx_), 0);
    JobApplyCollateAndFit(ctx_);
    EXPECT_EQ(GrItemGet(ctx_, ItemId::zdmOutPaperSize), c.outPaper);
    EXPECT_EQ(GrItemGet(ctx_, ItemId::zdmFuncSelectScale), c.scale);
    EXPECT_EQ(GrItemGet(ctx_, ItemId::zdmScaleType), c.scaleType);
    EXPECT_EQ(JobFitSavedA(ctx_) != FALSE, c.savedA);
    EXPECT_EQ(JobFitSavedB(ctx_) != FALSE, c.savedB);
    // Undone as for the printer's devmode record: the job's own values.
    JobUnfitOutputPaper(ctx_);
    JobUnfitStandardSize(ctx_);
    EXPECT_EQ(GrItemGet(ctx_, ItemId::zdmOutPaperSize), c.outPaper);
    EXPECT_EQ(GrItemGet(ctx_, ItemId::zdmFuncSelectScale), 0);
    EXPECT_EQ(GrItemGet(ctx_, ItemId::zdmScaleType), 0);
  }
}

class JobRefreshStream : public ::testing::Test {
 protected:
  void SetUp() override {
    jobtest::UseInProcessDriver();
    ASSERT_TRUE(jobtest::SetUpPrinter(u"Office"));
  }
  void TearDown() override { jobtest::ReleaseInProcessDriver(); }
  // The devmode record of a preview-ready job of the items and script.
  std::vector<uint8_t> DevmodeRecord(const std::string& script, std::map<unsigned, long> items) {
    items.insert({{ItemId::zdmFrontFunc, 0x100}, {601, 1}, {705, 1}});
    devmode_ = jobtest::MakeDevmode(items);
    jobtest::JobOptions o;
    o.driver = jobtest::kInProcessDriver;
    o.devmode = devmode_.data();
    const jobtest::JobRun r = jobtest::PlayJob(script, o);
    EXPECT_TRUE(r.ok) << r.error;
    bool wellFormed = false;
    for (const jobtest::SpoolRec& rec : jobtest::SplitStream(r.stream, &wellFormed))
      if (rec.tag == 247) return rec.payload;
    ADD_FAILURE() << "no devmode record";
    return {};
  }
  std::vector<uint8_t> devmode_;
};

// The user code an application hands over by escape before the document
// reaches the printer in the job's devmode.
TEST_F(JobRefreshStream, UserCodeSetByEscapeReachesTheDevmodeRecord) {
  const uint32_t at = DevmodeOffset(ItemId::zdmUserCode);
  ASSERT_NE(at, 0u);
  const std::vector<uint8_t> rec =
      DevmodeRecord("escape 111 in=" + Hex("UC123456") + "\ndoc name=\"Coded\" job=4\npage\nendpage\n", {});
  ASSERT_GE(rec.size(), at + 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()) + at), "UC123456");
}

// The job-control service has the last word at the start of a document:
// its user code for the job replaces the one the escape set, and the
// library is loaded from the system folder and freed within the call.
TEST_F(JobRefreshStream, JobControlUserCodeReachesTheDevmodeRecord) {
  const uint32_t at = DevmodeOffset(ItemId::zdmUserCode);
  ASSERT_NE(at, 0u);
  jctest::JobControlLibrary service;
  service.Script("value.1 = JC000001\nvalue.2 = Service owner\n");
  const std::vector<uint8_t> rec =
      DevmodeRecord("escape 111 in=" + Hex("UC123456") + "\ndoc name=\"Coded\" job=4\npage\nendpage\n", {});
  ASSERT_GE(rec.size(), at + 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()) + at), "JC000001");
  EXPECT_EQ(service.Count("OpenSession"), 1);
  EXPECT_EQ(service.Count("CloseSession session="), 1);
  EXPECT_EQ(service.Lines("free"), std::vector<std::string>{"free tables=0 sessions=0 transforms=0"});
}

// A job whose devmode asks for output paper 1026 with the output-paper fit.
// The built-in model's output papers are its document papers, none of them
// 1024 to 1028, so the settings refresh at the start of the document repairs
// the value to the model's default paper (A4) while it merges the devmode,
// before the fits look at it: the printer's devmode record carries A4.
TEST_F(JobRefreshStream, OutputPaperTheModelDoesNotOfferReachesTheRecordAsItsDefault) {
  const uint32_t at = DevmodeOffset(ItemId::zdmOutPaperSize);
  ASSERT_NE(at, 0u);
  {
    // The cause: the model's data file rejects every same-size output paper.
    DriverContext* ctx = GrContextCreate(jobtest::Printer());
    ASSERT_NE(ctx, nullptr);
    for (LONG paper = 1024; paper <= 1028; ++paper) EXPECT_EQ(DmCheckItem(ItemId::zdmOutPaperSize, paper, ctx), 0);
    EXPECT_EQ(DmCheckItem(ItemId::zdmOutPaperSize, 9, ctx), 1);
    GrContextRelease(ctx);
  }
  const std::vector<uint8_t> rec = DevmodeRecord(
      "doc name=\"Fit\" job=5\npage\nendpage\n",
      {{ItemId::zdmFrontFunc, 0x108}, {ItemId::zdmExtOutput2A4Fit, 1}, {ItemId::dmPaperSize, 8},
       {ItemId::zdmOutPaperSize, 1026}});
  ASSERT_GE(rec.size(), at + 2);
  ASSERT_EQ(devmode_[at] | devmode_[at + 1] << 8, 1026) << "the job asked for 1026";
  EXPECT_EQ(rec[at] | rec[at + 1] << 8, 9);
}

}  // namespace
