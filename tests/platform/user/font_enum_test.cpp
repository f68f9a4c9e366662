// EnumFontFamiliesW over the machine's real fonts (the DejaVu and IPA
// families the setup installs): one call per family in name order with its
// face name and TrueType type, a named family alone in any case, and the
// callback's 0 ending the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/fonts.h"

namespace {

struct Seen {
  std::vector<std::u16string> names;
  std::vector<DWORD> types;
  int stopAfter = -1;
};

int Collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  seen->names.emplace_back(font->lfFaceName);
  seen->types.push_back(type);
  return seen->stopAfter >= 0 && static_cast<int>(seen->names.size()) >= seen->stopAfter ? 0 : 1;
}

int IndexOf(const Seen& seen, const std::u16string& name) {
  for (size_t i = 0; i < seen.names.size(); ++i)
    if (seen.names[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(FontEnum, FamiliesOfTheMachine) {
  Seen all;
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, Collect, reinterpret_cast<LPARAM>(&all)), 1);
  const int sans = IndexOf(all, u"DejaVu Sans");
  const int serif = IndexOf(all, u"DejaVu Serif");
  ASSERT_GE(sans, 0);
  ASSERT_GT(serif, sans) << "families come in name order, each once";
  EXPECT_EQ(all.types[sans] & TRUETYPE_FONTTYPE, static_cast<DWORD>(TRUETYPE_FONTTYPE));
  EXPECT_GE(IndexOf(all, u"IPAGothic"), 0);
  for (const std::u16string& n : all.names) EXPECT_LT(n.size(), 32u);

  Seen one;
  EXPECT_EQ(EnumFontFamiliesW(nullptr, u"dejavu sans", Collect, reinterpret_cast<LPARAM>(&one)), 1);
  EXPECT_EQ(one.names, std::vector<std::u16string>{u"DejaVu Sans"});
  Seen none;
  EXPECT_EQ(EnumFontFamiliesW(nullptr, u"No Such Family", Collect, reinterpret_cast<LPARAM>(&none)), 1);
  EXPECT_TRUE(none.names.empty());

  Seen two;
  two.stopAfter = 2;
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, Collect, reinterpret_cast<LPARAM>(&two)), 0);
  EXPECT_EQ(two.names.size(), 2u);
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, nullptr, 0), 0);
}
