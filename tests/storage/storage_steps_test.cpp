// Values the storage area reads from INI files for the item store, on
// contexts made on a printer the way the libraries make them: the driver id
// from the driver INI in the driver folder, and the chapter limits from the
// per-printer INI.
#include <gtest/gtest.h>

#include <string>

#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "support/context_fixture.h"
#include "win/profile.h"

namespace {

class IniValuesTest : public PrinterContextTest {
 protected:
  IniValuesTest() : PrinterContextTest(u"Steps Office") {}
};

}  // namespace

TEST_F(IniValuesTest, DriverIdFromTheDriverIniUnderTheDriverName) {
  DriverContext* c = Fresh();
  ASSERT_NE(c, nullptr);
  const std::u16string ini = PathGetDriverIni(c);
  const std::u16string driver = c->work->driverName;
  ASSERT_EQ(ini.size() > 1 && ini[1] == u':', true) << "the driver INI is in the driver folder";
  ASSERT_FALSE(driver.empty());

  ItemSetById(c, ItemId::zdmDriverID, 99);
  ItemLoadDriverId(c);  // no driver INI yet
  EXPECT_EQ(ItemGetById(c, ItemId::zdmDriverID), 0);

  ASSERT_TRUE(WritePrivateProfileStringW(u"Other Driver", u"DriverID", u"5", ini.c_str()));
  ItemLoadDriverId(c);  // another driver's section only
  EXPECT_EQ(ItemGetById(c, ItemId::zdmDriverID), 0);

  ASSERT_TRUE(WritePrivateProfileStringW(driver.c_str(), u"DriverID", u"7", ini.c_str()));
  ItemLoadDriverId(c);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmDriverID), 7);
  zematest::DestroyContext(c);
}

TEST_F(IniValuesTest, ChapterLimitsFromThePrinterIni) {
  DriverContext* c = Fresh();
  ASSERT_NE(c, nullptr);
  ItemSetById(c, ItemId::wdmChapterMax, 40);
  ItemSetById(c, ItemId::wdmChapterTrayMax, 41);
  ItemLoadChapterLimits(c);  // nothing stored: both limits 0
  EXPECT_EQ(ItemGetById(c, ItemId::wdmChapterMax), 0);
  EXPECT_EQ(ItemGetById(c, ItemId::wdmChapterTrayMax), 0);

  const std::u16string ini = PathGetPrinterIni(c);
  const WCHAR* maxKey = ItemFindById(c, ItemId::wdmChapterMax)->storageKey;
  const WCHAR* trayKey = ItemFindById(c, ItemId::wdmChapterTrayMax)->storageKey;
  ASSERT_TRUE(WritePrivateProfileStringW(name_, maxKey, u"12", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(name_, trayKey, u"3", ini.c_str()));
  ItemLoadChapterLimits(c);
  EXPECT_EQ(ItemGetById(c, ItemId::wdmChapterMax), 12);
  EXPECT_EQ(ItemGetById(c, ItemId::wdmChapterTrayMax), 3);
  zematest::DestroyContext(c);
}
