// The stamps module on a printer of the built-in model: the refusal to
// delete a built-in stamp, deleting the last stamp, the 31/32 limit of the
// new-stamp buttons, the font fallback and reset, the stamp combo's names leaving the
// settings byte for byte, command 327; and the preview arithmetic: colour
// table, sine table, rotation, font height floors, placement, the turned
// extent, and the stamp picture's header and size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "modules/stamp_module.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "storage/user_lists.h"
#include "support/context_fixture.h"
#include "support/test_root.h"

namespace {

class StampModuleTest : public ModelPrinterTest {
 protected:
  StampModuleTest() : ModelPrinterTest(u"Stamp Printer") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    ASSERT_NE(DirCreateMachineDataFor(printer_), 0);
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
  void SetText(WORD id, const WCHAR* text) { ItemSetString(ctx_, ItemFindById(ctx_, id), text); }
  std::u16string Text(WORD id) {
    WCHAR out[64] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, id), out, 64);
    return out;
  }
  // count text stamps "S<n>"; stamp `odd` (when given) of kind 4.
  void MakeStamps(int count, int odd = -1) {
    for (int n = 0; n < count; ++n) {
      Set(ItemId::zdmWmKind, n == odd ? 4 : 1);
      const std::string s = "S" + std::to_string(n);
      SetText(ItemId::wdmWmCharName, std::u16string(s.begin(), s.end()).c_str());
      ASSERT_EQ(ListSaveStamp(ctx_, n), 1);
    }
    ASSERT_EQ(ListSetStampCount(ctx_, count), 1);
  }
  std::vector<BYTE> Settings() { return std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmSettingsBufferSize); }
};

}  // namespace

// Built-in stamps 0-4 are never deleted; deleting the selected last stamp
// selects stamp 0 and switches the stamp function off.
TEST_F(StampModuleTest, DeleteRefusalAndDeletingTheLast) {
  MakeStamps(7);
  for (int n = 0; n < kStampBuiltIn; ++n) {
    EXPECT_EQ(StampIsDeletable(n), 0) << n;
    EXPECT_EQ(StampDeleteConfirmed(ctx_, n), 0) << n;
  }
  EXPECT_EQ(ListGetStampCount(ctx_), 7);
  EXPECT_EQ(StampDeleteConfirmed(ctx_, 7), 0) << "past the end";

  ListLoadStamp(ctx_, 6);
  Set(ItemId::zdmFuncSelectWaterMark, 1);
  EXPECT_EQ(Get(ItemId::zdmWmID), 6);
  EXPECT_EQ(StampDeleteConfirmed(ctx_, 6), 1);
  EXPECT_EQ(ListGetStampCount(ctx_), 6);
  EXPECT_EQ(Get(ItemId::zdmWmID), 0);
  EXPECT_EQ(Text(ItemId::wdmWmCharName), u"S0");
  EXPECT_EQ(Get(ItemId::zdmFuncSelectWaterMark), 0);

  // A middle stamp: the later ones move down, the selection stays.
  ListLoadStamp(ctx_, 2);
  EXPECT_EQ(StampDeleteConfirmed(ctx_, 5), 1);
  EXPECT_EQ(ListGetStampCount(ctx_), 5);
  EXPECT_EQ(Get(ItemId::zdmWmID), 2);
}

// The new-stamp buttons go grey at 32 stamps, the delete button on a
// built-in stamp.
TEST_F(StampModuleTest, ButtonEnableRules) {
  struct Case {
    WORD control;
    int selected, count, disabled;
  } cases[] = {
      {2091, 5, 31, 0}, {2091, 5, 32, 1}, {2092, 5, 32, 1}, {2407, 5, 31, 0}, {2407, 0, 40, 1},
      {2406, 4, 10, 1}, {2406, 5, 10, 0}, {2406, 0, 32, 1}, {2090, 0, 32, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StampButtonDisabled(c.control, c.selected, c.count), c.disabled) << c.control << " " << c.count;
}

// The combo's names: one per stamp, "read error" for a kind the list does
// not know; the settings stay byte for byte.
TEST_F(StampModuleTest, ComboNamesLeaveTheSettingsUnchanged) {
  MakeStamps(6, 3);
  ListLoadStamp(ctx_, 1);
  Set(ItemId::dmCopies, 7);
  const std::vector<BYTE> before = Settings();
  WCHAR names[kStampListMax][kStampNameChars] = {};
  EXPECT_EQ(StampListNames(ctx_, names, kStampListMax), 6);
  EXPECT_EQ(std::u16string(names[0]), u"S0");
  EXPECT_EQ(std::u16string(names[3]), u"read error");
  EXPECT_EQ(std::u16string(names[5]), u"S5");
  const std::vector<BYTE> after = Settings();
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "byte " << i;
  EXPECT_EQ(StampListNames(ctx_, names, 2), 2);
}

// A face not installed falls back to the default face, then to the first
// listed one, and the face item is rewritten.
TEST_F(StampModuleTest, FontFallback) {
  const WCHAR* withArial[] = {u"DejaVu Sans", u"Arial", u"Liberation Serif"};
  const WCHAR* without[] = {u"DejaVu Sans", u"Liberation Serif"};
  struct Case {
    const WCHAR* face;
    const WCHAR* const* faces;
    int count, index;
    const char16_t* stored;
  } cases[] = {
      {u"Liberation Serif", withArial, 3, 2, u"Liberation Serif"},
      {u"Missing Face", withArial, 3, 1, u"Arial"},
      {u"Missing Face", without, 2, 0, u"DejaVu Sans"},
      {u"", without, 2, 0, u"DejaVu Sans"},
  };
  for (const Case& c : cases) {
    SetText(ItemId::wdmWmFontName, c.face);
    EXPECT_EQ(StampChooseFace(ctx_, c.faces, c.count, ItemId::wdmWmFontName), c.index);
    EXPECT_EQ(Text(ItemId::wdmWmFontName), c.stored);
  }
  EXPECT_EQ(StampChooseFace(ctx_, without, 0, ItemId::wdmWmFontName), -1);
}

// A dialog's default button puts the font back to the default face (then
// the first listed one), whatever the face item held; with the defaults
// locked it keeps the face item's locked face. The face item follows.
TEST_F(StampModuleTest, FontReset) {
  const WCHAR* withArial[] = {u"DejaVu Sans", u"Arial", u"Liberation Serif"};
  const WCHAR* without[] = {u"DejaVu Sans", u"Liberation Serif"};
  struct Case {
    LONG locked;
    const WCHAR* face;
    const WCHAR* const* faces;
    int count, index;
    const char16_t* stored;
  } cases[] = {
      {0, u"Liberation Serif", withArial, 3, 1, u"Arial"},
      {0, u"Liberation Serif", without, 2, 0, u"DejaVu Sans"},
      {1, u"Liberation Serif", withArial, 3, 2, u"Liberation Serif"},
      {1, u"Missing Face", withArial, 3, 0, u"DejaVu Sans"},
  };
  for (WORD faceItem : {ItemId::zdmHFFontName, ItemId::zdmCopyProtectFontName}) {
    for (const Case& c : cases) {
      Set(ItemId::zdmLock000InfoBitDefault, c.locked);
      SetText(faceItem, c.face);
      EXPECT_EQ(StampResetFace(ctx_, c.faces, c.count, faceItem), c.index) << c.locked << " " << faceItem;
      EXPECT_EQ(Text(faceItem), c.stored);
    }
  }
  EXPECT_EQ(StampResetFace(ctx_, without, 0, ItemId::zdmHFFontName), -1);
}

// Command 327 stores the current stamp only while the function is on and
// the stamp is in the list.
TEST_F(StampModuleTest, SaveCommand) {
  MakeStamps(6);
  ListLoadStamp(ctx_, 5);
  SetText(ItemId::wdmWmCharName, u"Changed");
  Set(ItemId::zdmFuncSelectWaterMark, 0);
  EXPECT_EQ(StampPageCommand(ctx_, 327, nullptr), 1);
  ListLoadStamp(ctx_, 5);
  EXPECT_EQ(Text(ItemId::wdmWmCharName), u"S5");
  SetText(ItemId::wdmWmCharName, u"Changed");
  Set(ItemId::zdmFuncSelectWaterMark, 1);
  ModSendCommand(ctx_, 327);
  ListLoadStamp(ctx_, 0);
  ListLoadStamp(ctx_, 5);
  EXPECT_EQ(Text(ItemId::wdmWmCharName), u"Changed");
  EXPECT_EQ(StampPageCommand(ctx_, 328, nullptr), 0);
}

// ---------------------------------------------------------------------------
// Preview arithmetic.

TEST(StampPreviewMath, ColourTable) {
  struct Case {
    LONG code, density, range;
    DWORD color;
  } cases[] = {
      {1, 100, 100, 0x0000FF}, {0, 100, 100, 0x000000}, {0, 0, 100, 0xFFFFFF}, {1, 0, 100, 0xFFFFFF},
      {2, 100, 100, 0x00FF00}, {3, 100, 100, 0xFF0000}, {4, 100, 100, 0xFFFF00}, {5, 100, 100, 0xFF00FF},
      {6, 100, 100, 0x00FFFF}, {9, 100, 100, 0x000000}, {0, 50, 100, 0x808080}, {3, 2, 5, 0xFF9999},
      {0, 5, 5, 0x000000},     {0, 150, 100, 0x000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StampPreviewColor(c.code, c.density, c.range), c.color) << c.code << " " << c.density;
}

// The tables are sine and cosine x 100 rounded; angles of 360 and more, and
// negative ones, are reduced first.
TEST(StampPreviewMath, SineTableAndRotation) {
  for (int a = 0; a < 360; ++a) {
    EXPECT_EQ(StampSin100(a), std::lround(100 * std::sin(a * M_PI / 180))) << a;
    EXPECT_EQ(StampCos100(a), std::lround(100 * std::cos(a * M_PI / 180))) << a;
  }
  EXPECT_EQ(StampSin100(360 + 30), 50);
  EXPECT_EQ(StampSin100(65535), StampSin100(65535 % 360));
  EXPECT_EQ(StampSin100(-30), -50);
  struct Case {
    LONG angle, x, y, rx, ry;
  } cases[] = {
      {0, 40, 10, 40, 10},   {90, 40, 10, 10, -40},  {180, 40, 10, -40, -10},
      {45, 40, 10, 35, -21}, {45, 0, 10, 7, 7},      {450, 40, 10, 10, -40},
  };
  for (const Case& c : cases) {
    LONG x = 0, y = 0;
    StampRotatePoint(c.angle, c.x, c.y, &x, &y);
    EXPECT_EQ(x, c.rx) << c.angle;
    EXPECT_EQ(y, c.ry) << c.angle;
  }
}

// The turned box and its text origin, moved so that nothing is negative.
TEST(StampPreviewMath, TurnedExtent) {
  struct Case {
    LONG angle, tw, th, ew, eh, ox, oy;
  } cases[] = {
      {0, 40, 10, 40, 10, 1, 5},
      {90, 40, 10, 10, 40, 5, 39},
      {180, 40, 10, 40, 10, 39, 5},
      {45, 40, 10, 35, 35, 4, 30},
  };
  for (const Case& c : cases) {
    LONG ew, eh, ox, oy;
    StampTurnedExtent(c.angle, c.tw, c.th, &ew, &eh, &ox, &oy);
    EXPECT_EQ(ew, c.ew) << c.angle;
    EXPECT_EQ(eh, c.eh) << c.angle;
    EXPECT_EQ(ox, c.ox) << c.angle;
    EXPECT_EQ(oy, c.oy) << c.angle;
  }
}

// Heights: 50 preview pixels per shorter side; floors 2 and 3 (turned);
// paper under an inch and a zero resolution count as one inch.
TEST(StampPreviewMath, FontHeightFloors) {
  struct Case {
    LONG points, side, resolution;
    int turned;
    LONG height;
  } cases[] = {
      {72, 4960, 600, 0, 6},  {1, 4960, 600, 0, 2}, {1, 4960, 600, 1, 3}, {144, 4960, 600, 1, 12},
      {72, 300, 600, 0, 50},  {72, 4960, 0, 0, 50}, {5, 4960, 600, 1, 3}, {30, 4960, 600, 1, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StampPreviewFontHeight(c.points, c.side, c.resolution, c.turned), c.height)
        << c.points << " " << c.side << " " << c.resolution;
}

TEST(StampPreviewMath, PositionCodes) {
  struct Case {
    LONG code, x, y;
  } cases[] = {{0, 15, 25}, {2, 15, 0}, {4, 30, 0}, {8, 0, 50}, {16, 15, 50}, {32, 30, 50}, {1, 0, 0}, {64, 0, 0}};
  for (const Case& c : cases) {
    LONG x = -1, y = -1;
    StampPlace(c.code, 48, 67, 18, 17, &x, &y);
    EXPECT_EQ(x, c.x) << c.code;
    EXPECT_EQ(y, c.y) << c.code;
  }
}

// The picture's header: a 40-byte header only, sizes in range; sizes from
// the file never overflow the preview size.
TEST(StampPreviewMath, PictureHeaderAndSize) {
  auto bmp = [](uint32_t headerSize, int32_t w, int32_t h) {
    std::vector<BYTE> b(62, 0);
    b[0] = 'B';
    b[1] = 'M';
    auto put = [&b](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put(10, 54);
    put(14, headerSize);
    put(18, static_cast<uint32_t>(w));
    put(22, static_cast<uint32_t>(h));
    return b;
  };
  struct Case {
    uint32_t header;
    int32_t w, h;
    int ok;
  } cases[] = {{40, 10, 20, 1}, {40, 10, -20, 1}, {12, 10, 20, 0}, {124, 10, 20, 0},
               {40, 0, 20, 0},  {40, 40000, 2, 0}, {40, 2, INT32_MIN, 0}, {40, -5, 5, 0}};
  for (const Case& c : cases) {
    const std::vector<BYTE> b = bmp(c.header, c.w, c.h);
    LONG w = 0, h = 0;
    EXPECT_EQ(StampReadBmpSize(b.data(), b.size(), &w, &h), c.ok) << c.header << " " << c.w << " " << c.h;
    if (c.ok) EXPECT_EQ(h, 20);
  }
  EXPECT_EQ(StampReadBmpSize(bmp(40, 10, 20).data(), 53, nullptr, nullptr), 0);
  // 32767 pixels at scale 65535 and 32767 dpi: far past 32 bits in the
  // product, bounded to the preview.
  EXPECT_EQ(StampImagePreviewSize(32767, 65535, 32767, 4960, 66), 66);
  EXPECT_EQ(StampImagePreviewSize(100, 100, 600, 4960, 66), 6);
  EXPECT_EQ(StampImagePreviewSize(1, 1, 600, 4960, 66), 1) << "at least a pixel";
  EXPECT_EQ(StampImagePreviewSize(100, 100, 600, 0, 66), 66) << "no paper size";
  EXPECT_EQ(StampImagePreviewSize(0, 100, 600, 4960, 66), 0);
}

// The stamp pictures of the fixtures: the 40-byte header gives its size,
// the core header is refused.
TEST(StampPreviewMath, PictureFixtures) {
  struct Case {
    const char* file;
    int ok;
    LONG w, h;
  } cases[] = {{"logo_8x4.bmp", 1, 8, 4}, {"logo_core_header.bmp", 0, 0, 0}};
  for (const Case& c : cases) {
    const std::string bytes = zematest::ReadText(zematest::SourceDir() + "/tests/fixtures/stamps/" + c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    LONG w = 0, h = 0;
    EXPECT_EQ(StampReadBmpSize(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &w, &h), c.ok) << c.file;
    EXPECT_EQ(w, c.w) << c.file;
    EXPECT_EQ(h, c.h) << c.file;
  }
}
