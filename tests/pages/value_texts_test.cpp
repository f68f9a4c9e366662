// The texts the sheets show for the built-in model in each language
// library: every value a list offers is named by the language library's text
// of its shown id (each id standing for one value name, so that a tray never
// reads as a paper), and every label of every page is the library's own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pages/controls/control_classes.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "rules/control_rules.h"
#include "settings/item_ids.h"
#include "settings/item_names.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "support/test_root.h"
#include "win/controls.h"
#include "win/dialogs.h"

namespace {

struct Language {
  LONG index;  // item 169: 1 us, 4 gm, 0 jp
  const char* code;
};
constexpr Language kLanguages[] = {{1, "us"}, {4, "gm"}, {0, "jp"}};

// Control classes that list the options of their rule node by text.
bool ListsValueTexts(WORD classId) {
  return classId == 42 || classId == 43 || classId == 47 || classId == 48 || classId == 49;
}

class ValueTextsTest : public PageTest {
 protected:
  ValueTextsTest() : PageTest(u"Value Texts Printer") {}

  // Every (item, shown value id) that a list control of the model offers
  // (with radios: also the values radio buttons choose between).
  struct Offer {
    WORD page, control, item, value;
  };
  std::vector<Offer> Offers(bool radios = false) {
    std::vector<Offer> out;
    PageBindControls(ctx_);
    for (int p = 0; p < ctx_->pages->count; ++p) {
      PageRecord& page = ctx_->pages->pages[p];
      for (int i = 0; i < page.controlCount; ++i) {
        ControlRecord& c = page.controls[i];
        // The preset number's rows are preset keys, not texts of the library.
        const bool lists = ListsValueTexts(c.classId) || (radios && c.classId == kCtlClassRadio);
        if (!lists || c.item == nullptr || c.uiRecord == 0 ||
            c.item->id == ItemId::zdmPresetNo) {
          continue;
        }
        for (DWORD opt = CtlFirstOption(ctx_, c.uiRecord); opt != 0; opt = CtxNextOption(ctx_, c.uiRecord, opt)) {
          const WORD value = CtxGetOptionValue(ctx_, c.uiRecord, opt, nullptr);
          if (value == 0) break;
          out.push_back({page.pageId, c.controlId, c.item->id, value});
        }
      }
    }
    return out;
  }
};

// Over the whole model: a shown id that a list offers stands for one value
// name wherever it is offered (the paper Letter, tray 1 and plain paper once
// shared id 1), and each language library holds a text for it.
TEST_F(ValueTextsTest, EveryOfferedValueHasOneMeaningAndATextInEveryLanguage) {
  const std::vector<Offer> offers = Offers();
  ASSERT_GT(offers.size(), 400u);
  std::map<WORD, std::set<std::string>> names;
  for (const Offer& o : offers) {
    const ValueNameEntry* e = ItemFindValueName(o.item, o.value);
    ASSERT_NE(e, nullptr) << "control " << o.control << " offers value " << o.value << " that item " << o.item
                          << " has no name for";
    names[o.value].insert(ValueEntryName(*e));
  }
  for (const auto& [value, set] : names) {
    EXPECT_EQ(set.size(), 1u) << "value id " << value << " stands for " << *set.begin() << " and "
                              << *set.rbegin();
  }
  for (const Language& lang : kLanguages) {
    SCOPED_TRACE(lang.code);
    UseLanguage(lang.index);
    int missing = 0;
    for (const auto& [value, set] : names) {
      if (Expanded(value).empty() && ++missing <= 10) {
        ADD_FAILURE() << "no text for value id " << value << " (" << *set.begin() << ")";
      }
    }
    EXPECT_EQ(missing, 0);
  }
}

// The summaries and the lock status name a setting's value through the
// list-text remap (some values have a text of their own there, shared by a
// value and its variant: "Off" for "Off (remote)"): every value a list or a
// radio group offers reads there as the list reads it or as the start of
// that text, in each language, never as a number without a text or as
// another value's name.
TEST_F(ValueTextsTest, EveryOfferedValueReadsInTheSummaryAsInItsList) {
  std::map<std::pair<WORD, WORD>, WORD> offers;  // (feature key, value) -> item
  for (const Offer& o : Offers(true)) {
    const ControlRecord* c = CtxFindControlById(ctx_, CtxFindPageById(ctx_, o.page), o.control);
    ASSERT_NE(c, nullptr);
    offers.emplace(std::pair{c->featureKey, o.value}, o.item);
  }
  ASSERT_GT(offers.size(), 200u);
  for (const Language& lang : kLanguages) {
    SCOPED_TRACE(lang.code);
    UseLanguage(lang.index);
    int wrong = 0;
    for (const auto& [offer, item] : offers) {
      ItemRecord* rec = ItemFindById(ctx_, item);
      ASSERT_NE(rec, nullptr);
      const LONG before = ItemGetShown(ctx_, rec);
      ItemSetShown(ctx_, rec, offer.second);
      if (ItemGetShown(ctx_, rec) == offer.second) {
        WCHAR text[256] = {};
        ItemFormatValue(ctx_, offer.first, text, 256);
        const std::u16string listed = Expanded(offer.second);
        const std::u16string summary = text;
        if ((summary.empty() || listed.compare(0, summary.size(), summary) != 0) && ++wrong <= 10) {
          ADD_FAILURE() << "feature " << offer.first << " value " << offer.second << ": the summary reads \""
                        << uiharness::Utf8(text) << "\", the list \"" << uiharness::Utf8(listed) << "\"";
        }
      }
      ItemSetShown(ctx_, rec, before);
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The paper page's lists fill with the texts of the display language: the
// paper, the tray, the media and the insert tray each read as what they are.
TEST_F(ValueTextsTest, PaperPageListsReadInTheDisplayLanguage) {
  constexpr LONG kBinTray1 = 1;  // DMBIN code of tray 1
  constexpr LONG kPaperLetter = 1;
  constexpr LONG kMediaPlain = 1;
  struct Case {
    WORD control;
    WORD item;
    LONG stored;
    const char16_t* texts[3];  // us, gm, jp
  } cases[] = {
      {2017, ItemId::dmPaperSize, kPaperLetter, {u"Letter", u"Letter", u"レター"}},
      {2007, ItemId::dmDefaultSource, kBinTray1, {u"Tray 1", u"Fach 1", u"トレイ1"}},
      {2064, ItemId::zdmMediaType, kMediaPlain, {u"Plain paper", u"Normalpapier", u"普通紙"}},
      {2105, ItemId::zdmMPInputTray, kBinTray1, {u"Tray 1", u"Fach 1", u"トレイ1"}},
  };
  for (size_t l = 0; l < std::size(kLanguages); ++l) {
    SCOPED_TRACE(kLanguages[l].code);
    UseLanguage(kLanguages[l].index);
    HWND hwnd = Open(1002);
    ASSERT_NE(hwnd, nullptr);
    PageRecord* page = CtxFindPageById(ctx_, 1002);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.control);
      ControlRecord* control = CtxFindControlById(ctx_, page, c.control);
      ASSERT_NE(control, nullptr);
      ASSERT_NE(control->window, nullptr);
      const LONG shown = ItemStoredToShown(ctx_, ItemFindById(ctx_, c.item), c.stored);
      const LRESULT rows = SendMessageW(control->window, CB_GETCOUNT, 0, 0);
      LRESULT row = -1;
      for (LRESULT r = 0; r < rows; ++r) {
        if (SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(r), 0) == shown) row = r;
      }
      ASSERT_GE(row, 0) << "no row for value " << shown;
      EXPECT_EQ(ComboText(control->window, row), c.texts[l]);
    }
    DestroyWindow(hwnd);
  }
}

// The insert tray lists trays, never papers: its selected row is its tray
// and no row reads as a paper of the paper list.
TEST_F(ValueTextsTest, InsertTrayShowsATray) {
  HWND hwnd = Open(1002);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* paper = CtxFindControlById(ctx_, page, 2017);
  ControlRecord* insert = CtxFindControlById(ctx_, page, 2105);
  ASSERT_NE(paper, nullptr);
  ASSERT_NE(insert, nullptr);
  std::set<std::u16string> papers;
  for (LRESULT r = 0; r < SendMessageW(paper->window, CB_GETCOUNT, 0, 0); ++r) papers.insert(ComboText(paper->window, r));
  const LRESULT rows = SendMessageW(insert->window, CB_GETCOUNT, 0, 0);
  ASSERT_GT(rows, 0);
  for (LRESULT r = 0; r < rows; ++r) {
    const std::u16string text = ComboText(insert->window, r);
    EXPECT_EQ(papers.count(text), 0u) << "row " << r << " reads as a paper";
  }
  const LRESULT sel = SendMessageW(insert->window, CB_GETCURSEL, 0, 0);
  ASSERT_GE(sel, 0);
  EXPECT_EQ(ComboText(insert->window, sel), u"Tray 1");
}

// UTF-8 text of the page texts table as UTF-16.
std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<size_t>(n);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// The page texts table (data/pages/page_texts.tsv): the "us" text to the
// texts of the other languages.
std::map<std::u16string, std::vector<std::u16string>> PageTexts() {
  std::map<std::u16string, std::vector<std::u16string>> rows;
  std::ifstream in(zematest::SourceDir() + "/data/pages/page_texts.tsv");
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::u16string> cols;
    std::stringstream s(line);
    std::string col;
    while (std::getline(s, col, '\t')) cols.push_back(FromUtf8(col));
    if (header) {
      header = false;
      continue;
    }
    rows[cols[0]] = cols;
  }
  return rows;
}

// The texts of a page's template in the library of the display language: its
// caption, then each child's text in template order.
std::vector<std::u16string> TemplateTexts(HMODULE lang, HWND owner, WORD pageId) {
  std::vector<std::u16string> out;
  HWND dlg = CreateDialogParamW(lang, MAKEINTRESOURCEW(pageId), owner, nullptr, 0);
  if (dlg == nullptr) return out;
  WCHAR buf[256] = {};
  GetWindowTextW(dlg, buf, 256);
  out.push_back(buf);
  for (HWND c = GetWindow(dlg, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    buf[0] = 0;
    GetWindowTextW(c, buf, 256);
    out.push_back(buf);
  }
  DestroyWindow(dlg);
  return out;
}

// Every caption, label, check box and button text of every page of the
// model has its text in each language: the German and the Japanese library
// show the page texts table's text where the English one shows the source's.
TEST_F(ValueTextsTest, EveryPageTextIsInTheLanguageOfItsLibrary) {
  const auto table = PageTexts();
  ASSERT_GT(table.size(), 500u);
  std::vector<WORD> pageIds;
  for (int p = 0; p < ctx_->pages->count; ++p) pageIds.push_back(ctx_->pages->pages[p].pageId);
  std::map<WORD, std::vector<std::u16string>> us, gm, jp;
  for (auto [index, into] : {std::pair{1, &us}, std::pair{4, &gm}, std::pair{0, &jp}}) {
    UseLanguage(index);
    HMODULE lang = ResGetLangDll(ctx_);
    ASSERT_NE(lang, nullptr);
    for (WORD id : pageIds) (*into)[id] = TemplateTexts(lang, owner_, id);
  }
  int pages = 0;
  int missing = 0;
  for (WORD id : pageIds) {
    if (us[id].empty()) continue;
    ++pages;
    ASSERT_EQ(gm[id].size(), us[id].size()) << "page " << id;
    ASSERT_EQ(jp[id].size(), us[id].size()) << "page " << id;
    for (size_t i = 0; i < us[id].size(); ++i) {
      std::u16string text = us[id][i];
      if (text.empty()) continue;
      const bool colon = text.back() == u':';
      if (colon) text.pop_back();
      const auto row = table.find(text);
      if (row == table.end()) {
        if (++missing <= 20) ADD_FAILURE() << "page " << id << ": \"" << uiharness::Utf8(text) << "\" has no texts";
        continue;
      }
      const std::u16string suffix = colon ? u":" : u"";
      EXPECT_EQ(gm[id][i], row->second[1] + suffix) << "page " << id;
      EXPECT_EQ(jp[id][i], row->second[2] + suffix) << "page " << id;
    }
  }
  EXPECT_EQ(missing, 0);
  EXPECT_GE(pages, 20);
}

}  // namespace
