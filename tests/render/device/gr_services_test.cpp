// The graphics library's binding to the settings engine, on a real context
// of a test printer: text items are taken only within the caller's bytes and
// cut to their field, numbers go through the typed store, the INI path and
// the output library name come from the context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/item_ids.h"
#include "render/device/gr_services.h"
#include "settings/context.h"
#include "settings/item_store.h"
#include "support/test_printer.h"
#include "win/winspool.h"

namespace {

class GrServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GrProcessStart();
    printer_ = AddTestPrinter(u"Office");
    ASSERT_NE(printer_, nullptr);
    ctx_ = GrContextCreate(printer_);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    GrContextRelease(ctx_);
    GrProcessEnd();
    CloseTestPrinter(printer_);
  }
  // The raw field of a text item.
  std::string Field(WORD id) {
    ItemRecord* rec = ItemFindById(ctx_, id);
    const BYTE* p = ItemValueAddress(ctx_, rec);
    return std::string(reinterpret_cast<const char*>(p), ItemDescSize(rec->desc));
  }
  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
};

TEST_F(GrServicesTest, TextItemsReadOnlyTheCallersBytes) {
  ASSERT_EQ(Field(ItemId::zdmUserCode).size(), 9u);
  // Three bytes given, no terminator among them: only those three are read.
  const char input[] = "ABCsecret";
  ASSERT_TRUE(GrItemSetText(ctx_, ItemId::zdmUserCode, input, 3));
  EXPECT_EQ(Field(ItemId::zdmUserCode), std::string("ABC\0\0\0\0\0\0", 9));
  // Longer than the field: cut, with a terminator inside the field.
  ASSERT_TRUE(GrItemSetText(ctx_, ItemId::zdmUserCode, "123456789012", 13));
  EXPECT_EQ(Field(ItemId::zdmUserCode), std::string("12345678\0", 9));
  // Up to the first terminator.
  ASSERT_TRUE(GrItemSetText(ctx_, ItemId::zdmOwnerName, "Ann\0Bob", 8));
  EXPECT_EQ(Field(ItemId::zdmOwnerName).substr(0, 4), std::string("Ann\0", 4));
  EXPECT_EQ(Field(ItemId::zdmOwnerName).find('B'), std::string::npos);
  EXPECT_FALSE(GrItemSetText(ctx_, ItemId::dmCopies, "12", 3)) << "not a text item";
  EXPECT_FALSE(GrItemSetText(ctx_, 9999, "12", 3)) << "no such item";
}

TEST_F(GrServicesTest, NumbersAndCopies) {
  ASSERT_TRUE(GrItemSet(ctx_, ItemId::dmCopies, 42));
  EXPECT_EQ(GrItemGet(ctx_, ItemId::dmCopies), 42);
  EXPECT_FALSE(GrItemSet(ctx_, ItemId::zdmUserCode, 1)) << "a text item takes no number";
  DriverContext* other = GrContextCreate(printer_);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(GrItemSetText(ctx_, ItemId::zdmTelNo, "0123", 5));
  ASSERT_TRUE(GrItemCopy(ctx_, other, ItemId::zdmTelNo));
  ASSERT_TRUE(GrItemCopy(ctx_, other, ItemId::dmCopies));
  EXPECT_EQ(GrItemGet(other, ItemId::dmCopies), 42);
  GrContextRelease(other);
}

TEST_F(GrServicesTest, ContextStrings) {
  DWORD capacity = 0;
  WCHAR* path = GrContextIniPath(ctx_, &capacity);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(capacity, 260u);
  const WCHAR* lib = GrOutputLibraryName(ctx_);
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(lib[0], 0);
  WCHAR driverPath[MAX_PATH];
  EXPECT_TRUE(GrGetDriverPath(printer_, driverPath, MAX_PATH));
  EXPECT_FALSE(GrGetDriverPath(printer_, driverPath, 3)) << "does not fit";
}

TEST_F(GrServicesTest, MergeRefusesDevmodesItCannotRead) {
  EXPECT_TRUE(GrMergeDevmode(ctx_, nullptr, 0, kGrMergeEnable));
  std::vector<BYTE> dm(220, 0);
  const WORD small = 100;
  memcpy(&dm[68], &small, 2);
  // A short public part is merged for what it holds, like any devmode.
  EXPECT_TRUE(GrMergeDevmode(ctx_, reinterpret_cast<DEVMODEW*>(dm.data()), 220, kGrMergeEnable));
  WORD size = 220, extra = 16;
  memcpy(&dm[68], &size, 2);
  memcpy(&dm[70], &extra, 2);
  EXPECT_FALSE(GrMergeDevmode(ctx_, reinterpret_cast<DEVMODEW*>(dm.data()), 220, kGrMergeEnable))
      << "more bytes than the caller has";
  // dmFields marks copies: the value is taken.
  extra = 0;
  memcpy(&dm[70], &extra, 2);
  const DWORD fields = 0x100;
  const SHORT copies = 7;
  memcpy(&dm[72], &fields, 4);
  memcpy(&dm[86], &copies, 2);
  EXPECT_TRUE(GrMergeDevmode(ctx_, reinterpret_cast<DEVMODEW*>(dm.data()), 220, kGrMergeEnable));
  EXPECT_EQ(GrItemGet(ctx_, ItemId::dmCopies), 7);
}

}  // namespace
