// The three-level undo stack, including the font tables that each level
// owns, and item-state copies.
#include <cstring>
#include <string>
#include <vector>

#include "support/context_fixture.h"
#include "settings/item_ids.h"
#include "settings/font_tables.h"
#include "settings/handle_table.h"
#include "settings/snapshots.h"

namespace {

FontSubstEntry* MakeTable(const char16_t* face, const char16_t* device) {
  auto* t = static_cast<FontSubstEntry*>(SysAllocZeroed(sizeof(FontSubstEntry)));
  std::memcpy(t->face, face, std::char_traits<char16_t>::length(face) * 2);
  std::memcpy(t->device, device, std::char_traits<char16_t>::length(device) * 2);
  return t;
}

std::u16string Subst(DriverContext* ctx, const char16_t* face) {
  WCHAR out[40];
  CtxFindFontSubst(ctx, face, out, 40);
  return out;
}

}  // namespace

using SnapshotTest = EngineTest;

TEST_F(SnapshotTest, PushChangePop) {
  ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, 100);
  CtxSetRefreshFlags(ctx_, 0x00010000);
  CtxPushSnapshot(ctx_);
  ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, 200);
  CtxSetRefreshFlags(ctx_, 0x00020000);
  CtxPopSnapshot(ctx_, 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmFreeSizeWidth), 100);
  EXPECT_EQ(ItemFindById(ctx_, ItemId::wdmFreeSizeWidth)->state & kItemChangeMarkMask, 0);
  EXPECT_EQ(ctx_->work->changed, 0);
  EXPECT_EQ(CtxGetRefreshFlags(ctx_), 0x00010000u);
  CtxPushSnapshot(ctx_);
  ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, 300);
  CtxPopSnapshot(ctx_, 0);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmFreeSizeWidth), 300);
}

TEST_F(SnapshotTest, ThreePushesFourRestoringPops) {
  for (LONG v : {1, 2, 3}) {
    ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, v);
    CtxPushSnapshot(ctx_);
  }
  ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, 99);
  // Restores the third, second and first push, then the first again (level
  // 2 is copied upward and never cleared).
  for (LONG expect : {3, 2, 1, 1}) {
    CtxPopSnapshot(ctx_, 1);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmFreeSizeWidth), expect);
  }
}

TEST_F(SnapshotTest, ReplacedFontTableComesBackOnCancel) {
  CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Arial", u"DevA"));
  CtxPushSnapshot(ctx_);
  CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Arial", u"DevB"));
  CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Arial", u"DevC"));
  CtxPopSnapshot(ctx_, 1);
  EXPECT_EQ(Subst(ctx_, u"Arial"), u"DevA");
  CtxPushSnapshot(ctx_);
  CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Arial", u"DevD"));
  CtxPopSnapshot(ctx_, 0);
  EXPECT_EQ(Subst(ctx_, u"Arial"), u"DevD");
}

TEST_F(SnapshotTest, NestedAcceptThenCancelRestoresALiveTable) {
  // Outer push (table A), inner push, replace (B), inner accept, outer
  // cancel: the outer level must give back A, which must still exist.
  CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Times", u"DevA"));
  CtxPushSnapshot(ctx_);
  CtxPushSnapshot(ctx_);
  CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Times", u"DevB"));
  CtxPopSnapshot(ctx_, 0);
  EXPECT_EQ(Subst(ctx_, u"Times"), u"DevB");
  CtxPopSnapshot(ctx_, 1);
  EXPECT_EQ(Subst(ctx_, u"Times"), u"DevA");
  // Every table is owned once: the handle count check of the fixture and
  // the sanitizer catch a leak or a second free at destruction.
}

TEST_F(SnapshotTest, NestedCancelThenAccept) {
  CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Times", u"DevA"));
  CtxPushSnapshot(ctx_);
  CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Times", u"DevB"));
  CtxPushSnapshot(ctx_);
  CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Times", u"DevC"));
  CtxPopSnapshot(ctx_, 1);
  EXPECT_EQ(Subst(ctx_, u"Times"), u"DevB");
  CtxPopSnapshot(ctx_, 0);
  EXPECT_EQ(Subst(ctx_, u"Times"), u"DevB");
}

// Three nested levels, each with its own replacement table, closed in every
// mix of accept and cancel; a fourth push loses the oldest level. Written
// as "A" (install table DevA), "+" (push), "ok" / "cancel" (pop without or
// with restore), then the device name the live table must give.
TEST_F(SnapshotTest, ThreeLevelsOfFontTablesInEveryOrder) {
  struct Step {
    const char* op;
    const char16_t* live;  // after the step; null: not checked
  };
  const std::vector<std::vector<Step>> cases = {
      {{"A", u"DevA"}, {"+", nullptr}, {"B", nullptr}, {"+", nullptr}, {"C", nullptr},
       {"+", nullptr}, {"D", u"DevD"}, {"ok", u"DevD"}, {"cancel", u"DevB"}, {"cancel", u"DevA"}},
      {{"A", nullptr}, {"+", nullptr}, {"B", nullptr}, {"+", nullptr}, {"C", nullptr},
       {"+", nullptr}, {"D", nullptr}, {"cancel", u"DevC"}, {"ok", u"DevC"}, {"ok", u"DevC"}},
      {{"A", nullptr}, {"+", nullptr}, {"+", nullptr}, {"+", nullptr}, {"B", nullptr},
       {"ok", u"DevB"}, {"ok", u"DevB"}, {"cancel", u"DevA"}},
      // Four pushes: the first level is gone, the oldest kept one comes back twice.
      {{"A", nullptr}, {"+", nullptr}, {"B", nullptr}, {"+", nullptr}, {"C", nullptr},
       {"+", nullptr}, {"D", nullptr}, {"+", nullptr}, {"E", nullptr}, {"cancel", u"DevD"},
       {"cancel", u"DevC"}, {"cancel", u"DevB"}, {"cancel", u"DevB"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    for (const Step& st : cases[i]) {
      const std::string op = st.op;
      if (op == "+") {
        CtxPushSnapshot(ctx_);
      } else if (op == "ok") {
        CtxPopSnapshot(ctx_, 0);
      } else if (op == "cancel") {
        CtxPopSnapshot(ctx_, 1);
      } else {
        const std::u16string device = u"Dev" + std::u16string(1, static_cast<char16_t>(op[0]));
        CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Times", device.c_str()));
      }
      if (st.live != nullptr) {
        EXPECT_EQ(Subst(ctx_, u"Times"), st.live) << "case " << i << " after " << op;
      }
    }
    // Whatever the stack still holds goes with the context (the fixture
    // checks that every table handle is released).
  }
}

TEST_F(SnapshotTest, FontSubstFallsBackToTheFirstDeviceFont) {
  EXPECT_EQ(Subst(ctx_, u"Nope"), u"");
  DWORD h = FontTableAlloc(2, sizeof(FontListEntry));
  auto* list = static_cast<FontListEntry*>(HandleTableGet(h));
  // A name that fills its 32 characters has no terminator.
  for (int i = 0; i < 32; ++i) list[0].name[i] = u'M';
  ItemSetById(ctx_, ItemId::zdmDeviceFont, h);
  ItemSetById(ctx_, ItemId::zdmDeviceFontNum, 2);
  EXPECT_EQ(Subst(ctx_, u"Nope"), std::u16string(32, u'M'));
  // A count beyond the block is bounded by the block.
  ItemSetById(ctx_, ItemId::zdmDeviceFontNum, 50);
  WCHAR out[40];
  EXPECT_EQ(CtxGetDeviceFontName(ctx_, 10, out, 40), 0);
}

TEST_F(SnapshotTest, ItemStatesRoundTrip) {
  ItemRecord* r = ItemFindById(ctx_, ItemId::zdmDspUnit);
  r->state = 0x1F;
  ItemStateBlock* b = CtxSaveItemStates(ctx_);
  ASSERT_NE(b, nullptr);
  r->state = 0;
  CtxRestoreItemStates(ctx_, b);
  EXPECT_EQ(r->state, 0x1F);
  CtxRestoreItemStates(ctx_, nullptr);
}

// Keeping pushes: a path nested deeper than the three levels (a sheet, a
// modal page, a file dialog and a trial load inside it) gets every level
// back, font tables included, in every mix of accept and cancel; a plain
// push made while a level is kept keeps its oldest level too. Written as
// in the table above, with "k" for a keeping push; the item value follows
// the table's letter (A = 1, B = 2, ...).
TEST_F(SnapshotTest, KeepingPushesGiveBackEveryLevel) {
  struct Step {
    const char* op;
    const char16_t* live;  // after the step; null: not checked
  };
  const std::vector<std::vector<Step>> cases = {
      // Four levels, all cancelled: the first comes back last.
      {{"A", nullptr}, {"k", nullptr}, {"B", nullptr}, {"k", nullptr}, {"C", nullptr}, {"k", nullptr},
       {"D", nullptr}, {"k", nullptr}, {"E", nullptr}, {"cancel", u"DevD"}, {"cancel", u"DevC"},
       {"cancel", u"DevB"}, {"cancel", u"DevA"}},
      // Five levels; the inner two accepted, the outer three cancelled.
      {{"A", nullptr}, {"k", nullptr}, {"B", nullptr}, {"k", nullptr}, {"C", nullptr}, {"k", nullptr},
       {"D", nullptr}, {"k", nullptr}, {"E", nullptr}, {"k", nullptr}, {"F", nullptr}, {"ok", u"DevF"},
       {"ok", u"DevF"}, {"cancel", u"DevC"}, {"cancel", u"DevB"}, {"cancel", u"DevA"}},
      // A plain push inside the kept path (a load that takes its own
      // snapshot) loses nothing below it.
      {{"A", nullptr}, {"k", nullptr}, {"B", nullptr}, {"k", nullptr}, {"C", nullptr}, {"k", nullptr},
       {"D", nullptr}, {"k", nullptr}, {"E", nullptr}, {"+", nullptr}, {"F", nullptr}, {"cancel", u"DevE"},
       {"cancel", u"DevD"}, {"cancel", u"DevC"}, {"cancel", u"DevB"}, {"cancel", u"DevA"}},
      // Levels left on the stack go with the context (the fixture checks
      // every table handle is released).
      {{"A", nullptr}, {"k", nullptr}, {"k", nullptr}, {"k", nullptr}, {"k", nullptr}, {"B", nullptr},
       {"k", nullptr}, {"C", u"DevC"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    for (const Step& st : cases[i]) {
      const std::string op = st.op;
      if (op == "k") {
        CtxPushSnapshotKeep(ctx_);
      } else if (op == "+") {
        CtxPushSnapshot(ctx_);
      } else if (op == "ok") {
        CtxPopSnapshot(ctx_, 0);
      } else if (op == "cancel") {
        CtxPopSnapshot(ctx_, 1);
      } else {
        const std::u16string device = u"Dev" + std::u16string(1, static_cast<char16_t>(op[0]));
        CtxSetFontSubstTable(ctx_, 1, MakeTable(u"Times", device.c_str()));
        ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, op[0] - 'A' + 1);
      }
      if (st.live != nullptr) {
        EXPECT_EQ(Subst(ctx_, u"Times"), st.live) << "case " << i << " after " << op;
        EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmFreeSizeWidth), static_cast<DWORD>(st.live[3] - u'A' + 1))
            << "case " << i << " after " << op;
      }
    }
  }
}
