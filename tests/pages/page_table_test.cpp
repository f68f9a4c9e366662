// The built-in model's page table against the model itself: every control
// is bound to the item and rule node of its feature, stands in its page's
// dialog template as the window its class drives, and every feature of the
// data file that a user sets has a control.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "pages/controls/control_classes.h"
#include "pages/pages.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "support/test_root.h"
#include "ui/res_fixture.h"
#include "win/dialogs.h"
#include "win/kernel.h"

namespace {

using zematest::ReadText;
using zematest::SourceDir;

struct Feature {
  WORD key = 0;
  WORD item = 0;
};

// Feature symbols of the vocabulary by name, and names by key.
struct Vocabulary {
  std::map<std::string, Feature> byName;
  std::map<WORD, std::string> nameOfKey;
};

Vocabulary ReadFeatures() {
  Vocabulary v;
  std::istringstream in(ReadText(SourceDir() + "/data/vocabulary/features.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    unsigned key = 0, item = 0;
    std::string name;
    row >> key >> item >> name;
    if (!v.byName.count(name)) v.byName[name] = {static_cast<WORD>(key), static_cast<WORD>(item)};
    if (!v.nameOfKey.count(static_cast<WORD>(key))) v.nameOfKey[static_cast<WORD>(key)] = name;
  }
  return v;
}

// The features the model's data file declares ("*OpenUI *NAME ...").
std::set<std::string> DataFileFeatures() {
  std::set<std::string> names;
  std::istringstream in(ReadText(SourceDir() + "/data/model/ZEMAMODELA.ZPD"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("*OpenUI *", 0) != 0) continue;
    std::string name = line.substr(9);
    name = name.substr(0, name.find_first_of(" :"));
    names.insert(name);
  }
  return names;
}

// The picture classes: a picture control and a picture drawn directly.
constexpr WORD kClassPicture = 2;
constexpr WORD kClassPictureDirect = 3;
// A list view its module's page hook fills and draws (class 4), an
// owner-drawn list (class 47), an owner-drawn combo (class 48) and a check
// list (class 49).
constexpr WORD kClassListView = 4;
constexpr WORD kClassOwnerList = 47;
constexpr WORD kClassOwnerCombo = 48;
constexpr WORD kClassCheckList = 49;

// A picture's linked control: a control of the pages, or a radio list's key.
bool LinkResolves(DriverContext* ctx, WORD linked) {
  for (int p = 0; p < ctx->pages->count; ++p) {
    const PageRecord& page = ctx->pages->pages[p];
    for (int i = 0; i < page.controlCount; ++i) {
      const ControlRecord& c = page.controls[i];
      if (c.controlId == linked || (c.classId == kCtlClassRadio && c.featureKey == linked)) return true;
    }
  }
  return false;
}

// The window class a control class drives in the templates.
std::u16string WindowClassOf(WORD cls) {
  switch (cls) {
    case kCtlClassCombo:
    case kClassOwnerCombo: return u"COMBOBOX";
    case kCtlClassList:
    case kClassOwnerList:
    case kClassCheckList:
    case kCtlClassPresetList: return u"LISTBOX";
    case kClassListView: return u"SysListView32";
    case kCtlClassEdit:
    case kCtlClassNumber: return u"EDIT";
    case kCtlClassStatic:
    case kClassPicture:
    case kClassPictureDirect: return u"STATIC";
    case kCtlClassSpin:
    case kCtlClassDrawnBar: return u"SCROLLBAR";
    default: return u"BUTTON";
  }
}

class PageTableTest : public ResourcePrinterTest {
 protected:
  PageTableTest() : ResourcePrinterTest(u"Page Printer") {}
};

TEST_F(PageTableTest, TheStaticTableHasEveryPageInOrder) {
  const PageTable* t = TabGetPageTable();
  ASSERT_EQ(t->count, 82);
  // Page keys run from 539 (page 1001) to 617 (page 4034) in table order;
  // the option page's unit dialogs 4035-4037, after it, carry 2014-2016.
  int next = 539;
  for (int i = 0; i < t->count; ++i) {
    const int id = t->pages[i].pageId;
    const int key = id >= 4035 && id <= 4037 ? 2014 + id - 4035 : next++;
    EXPECT_EQ(t->pages[i].featureKey, key) << id;
  }
  EXPECT_EQ(next, 618);
  EXPECT_EQ(t->pages[0].pageId, 1001);
  EXPECT_EQ(t->pages[t->count - 1].pageId, 4034);
  const PageRecord* basic = CtxFindPageById(ctx_, 1002);
  ASSERT_NE(basic, nullptr);
  EXPECT_EQ(basic->flags, kPageDocumentSheet | kPageApplyOnce);
  EXPECT_STREQ(basic->name, "ZPD_IDD_BASIC");
  // The context's copy is its own.
  EXPECT_NE(ctx_->pages->pages, t->pages);
  EXPECT_NE(basic->controls, t->pages[1].controls);
}

TEST_F(PageTableTest, EveryControlAgreesWithItsItemRuleNodeAndTemplate) {
  const Vocabulary voc = ReadFeatures();
  const std::set<std::string> declared = DataFileFeatures();
  ASSERT_EQ(PageBindControls(ctx_), 1);
  EXPECT_EQ(PageBindControls(ctx_), 0);  // once per sheet
  HMODULE lang = ResGetLangDll(ctx_);
  ASSERT_NE(lang, nullptr);
  // Pages are child windows: a top-level dialog of the library holds them.
  HWND owner = CreateDialogParamW(lang, MAKEINTRESOURCEW(4001), nullptr, nullptr, 0);
  ASSERT_NE(owner, nullptr);
  int controls = 0;
  for (int p = 0; p < ctx_->pages->count; ++p) {
    PageRecord& page = ctx_->pages->pages[p];
    SCOPED_TRACE(page.pageId);
    EXPECT_EQ(voc.nameOfKey.at(page.featureKey), page.name);
    HWND dlg = CreateDialogParamW(lang, MAKEINTRESOURCEW(page.pageId), owner, nullptr, 0);
    ASSERT_NE(dlg, nullptr) << "no template, error " << GetLastError();
    std::set<WORD> ids;
    for (int i = 0; i < page.controlCount; ++i) {
      const ControlRecord& c = page.controls[i];
      SCOPED_TRACE(c.controlId);
      ++controls;
      EXPECT_TRUE(ids.insert(c.controlId).second) << "control id twice on the page";
      EXPECT_EQ(c.altId, c.controlId);
      // A control without a feature is a button of the page hooks alone:
      // no item and no rule node.
      const std::string name = c.featureKey != 0 ? voc.nameOfKey.at(c.featureKey) : std::string("-");
      if (c.featureKey == 0) {
        EXPECT_EQ(c.item, nullptr);
        EXPECT_EQ(c.uiRecord, 0u);
      } else {
        const Feature& f = voc.byName.at(name);
        if (f.item != 0) {
          ASSERT_NE(c.item, nullptr) << name;
          EXPECT_EQ(c.item->id, f.item);
        } else {
          EXPECT_EQ(c.item, nullptr) << name;
        }
        EXPECT_EQ(c.uiRecord != 0, declared.count(name) == 1) << name;
      }
      HWND w = GetDlgItem(dlg, c.controlId);
      ASSERT_NE(w, nullptr) << "not in the template";
      WCHAR cls[32] = {};
      GetClassNameW(w, cls, 32);
      EXPECT_EQ(std::u16string(cls), WindowClassOf(c.classId)) << name;
      EXPECT_NE(CtlFindClass(c.classId), nullptr) << "class " << c.classId;
      if (c.linkedControl != 0 && c.classId == kCtlClassRadio) {
        // A radio button of an id of its own names the stored value it
        // stands for: a value the setting's list has.
        ASSERT_NE(c.item, nullptr) << name;
        const LONG shown = ItemRadioValueId(ctx_, &c);
        EXPECT_NE(shown, c.controlId) << name;
        EXPECT_EQ(ItemShownToStored(ctx_, c.item, shown), c.linkedControl) << name;
        EXPECT_TRUE(ItemIsValueListed(ctx_, c.item, c.linkedControl)) << name;
      } else if (c.linkedControl != 0 && c.classId == kCtlClassSpin) {
        // A spin bar steps a numeric edit of its page, of its setting.
        const ControlRecord* edit = CtxFindControlById(ctx_, &page, c.linkedControl);
        ASSERT_NE(edit, nullptr) << "links " << c.linkedControl;
        EXPECT_EQ(edit->classId, kCtlClassNumber);
        EXPECT_EQ(edit->featureKey, c.featureKey);
        EXPECT_EQ(edit->flags & kCtlFlagDots, c.flags & kCtlFlagDots);
      } else if (c.linkedControl != 0) {
        EXPECT_TRUE(c.classId == kClassPicture || c.classId == kClassPictureDirect) << "only pictures link";
        EXPECT_TRUE(LinkResolves(ctx_, c.linkedControl)) << "links " << c.linkedControl;
      }
    }
    DestroyWindow(dlg);
  }
  DestroyWindow(owner);
  EXPECT_GT(controls, 400);
}

TEST_F(PageTableTest, EveryFeatureAUserSetsHasAControl) {
  const Vocabulary voc = ReadFeatures();
  std::set<WORD> unset;
  for (const WORD* k = TabGetUnsetFeatureKeys(); *k; ++k) unset.insert(*k);
  std::set<WORD> onPage;
  for (int p = 0; p < ctx_->pages->count; ++p) {
    const PageRecord& page = ctx_->pages->pages[p];
    for (int i = 0; i < page.controlCount; ++i) onPage.insert(page.controls[i].featureKey);
  }
  int checked = 0;
  for (const std::string& name : DataFileFeatures()) {
    const WORD key = voc.byName.at(name).key;
    if (unset.count(key)) {
      EXPECT_FALSE(onPage.count(key)) << name << " is not set by a user, yet has a control";
      continue;
    }
    ++checked;
    EXPECT_TRUE(onPage.count(key)) << name << " has no control";
  }
  EXPECT_GT(checked, 400);
}

TEST_F(PageTableTest, AContextWithoutADataImageBindsNoRuleNode) {
  const DataImage* image = ctx_->image;
  ctx_->image = nullptr;  // the model always has an image: only a context without one shows this
  EXPECT_EQ(PageBindControls(ctx_), 1);
  ctx_->image = image;
  for (int p = 0; p < ctx_->pages->count; ++p) {
    const PageRecord& page = ctx_->pages->pages[p];
    for (int i = 0; i < page.controlCount; ++i) EXPECT_EQ(page.controls[i].uiRecord, 0u);
  }
  // Still bound once: a second page of the sheet does not bind again.
  EXPECT_EQ(PageBindControls(ctx_), 0);
  // The items are bound all the same.
  EXPECT_NE(CtxFindControlById(ctx_, CtxFindPageById(ctx_, 1002), 2017)->item, nullptr);
}

TEST_F(PageTableTest, SubRecordOfAnotherKindIsNull) {
  ControlRecord c{};
  const ControlSubRecord tabs{6};
  c.subRecord = &tabs;
  EXPECT_EQ(CtlGetSubRecord(&c, 6), &tabs);
  EXPECT_EQ(CtlGetSubRecord(&c, 5), nullptr);
  c.subRecord = nullptr;
  EXPECT_EQ(CtlGetSubRecord(&c, 6), nullptr);
  EXPECT_EQ(PageFindListCellSize(2001), nullptr);
}

// The list-cell-size table gives the model's owner-drawn lists their row
// height and leaves the width to the system; an id it does not name, and
// the end row's id 0, have no row.
TEST_F(PageTableTest, TheOwnerDrawnListsHaveTheirCellSizes) {
  for (WORD id : {2364, 2800, 2813}) {
    SCOPED_TRACE(id);
    const ListCellSize* cell = PageFindListCellSize(id);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->controlId, id);
    EXPECT_EQ(cell->width, 0);
    EXPECT_EQ(cell->height, 16);
  }
  EXPECT_EQ(PageFindListCellSize(0), nullptr);
  EXPECT_EQ(PageFindListCellSize(2007), nullptr);
}

}  // namespace
