// A context for the computed rule conditions: the real catalogue, every
// tray empty, unlocked and fed with orientation 0, no input or finisher
// option installed, no finishing chosen, a portrait A4 document printed
// from tray 1. Tests set what their case needs on top.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "rules/item_getters.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "support/context_fixture.h"

namespace condtest {

// Paper codes the conditions compare.
constexpr LONG kLetter = 1, kTabloid = 3, kLegal = 5, kStatement = 6, kExecutive = 7, kA3 = 8, kA4 = 9,
               kA5 = 11, kB4 = 12, kB5 = 13, kFolio = 14, k16K = 93, kA3Wide = 512;
constexpr LONG kPortrait = 1, kLandscape = 2;

// The paper, orientation and lock items of the trays with a code.
struct TrayItems {
  LONG code;
  WORD paper, orient, lock;
};
inline constexpr TrayItems kTrays[] = {
    {TrayCode::kTray1, ItemId::zdmTray1Paper, ItemId::zdmTrayOrient0, ItemId::zdmTrayLock0},
    {TrayCode::kTray2, ItemId::zdmTray2Paper, ItemId::zdmTrayOrient1, ItemId::zdmTrayLock1},
    {TrayCode::kTray3, ItemId::zdmTray3Paper, ItemId::zdmTrayOrient2, ItemId::zdmTrayLock2},
    {TrayCode::kTray4, ItemId::zdmTray4Paper, ItemId::zdmTrayOrient3, ItemId::zdmTrayLock3},
    {TrayCode::kTray6, ItemId::zdmTray6Paper, ItemId::zdmTrayOrient5, ItemId::zdmTrayLock5},
    {TrayCode::kTray7, ItemId::zdmTray7Paper, ItemId::zdmTrayOrient6, ItemId::zdmTrayLock6},
    {TrayCode::kLct1, ItemId::zdmTray26PaperLCT1, ItemId::zdmTrayOrient25, ItemId::zdmTrayLock25},
};
// The two bypass trays (code 4 by the installed option).
inline constexpr TrayItems kManual{TrayCode::kBypass, ItemId::zdmTray28PaperManual, ItemId::zdmTrayOrient27,
                                   ItemId::zdmTrayLock27};
inline constexpr TrayItems kMulti{TrayCode::kBypass, ItemId::zdmTray29PaperMulti, ItemId::zdmTrayOrient28,
                                  ItemId::zdmTrayLock28};

class ConditionTest : public EngineContextTest {
 protected:
  void SetUp() override {
    EngineContextTest::SetUp();
    ASSERT_NE(ctx_, nullptr);
    ASSERT_NE(ctx_->settings, nullptr);
    for (const TrayItems& t : kTrays) Fill(t, 0, 0, 0);
    Fill(kManual, 0, 0, 0);
    Fill(kMulti, 0, 0, 0);
    Set(ItemId::zdmTray30PaperExt1, 0);
    Set(ItemId::zdmTrayOrient29, 0);
    // Input options, the punch units and every finisher kit.
    for (WORD id : {ItemId::zdmSourceOptionTypeManual, ItemId::zdmSourceOptionTypeMulti,
                    ItemId::zdmSourceOptionTypeLCT1}) {
      Set(id, 0);
    }
    for (WORD id = ItemId::zdmOutputOptionTypeFinKD; id <= ItemId::zdmOutputOption2TypeFin4Dom; ++id) Set(id, 0);
    for (WORD id : {ItemId::zdmFuncSelectStaple, ItemId::zdmStapleType, ItemId::zdmFuncSelectPunch,
                    ItemId::zdmPunchType, ItemId::zdmFuncSelectNup, ItemId::zdmNUPType,
                    ItemId::zdmFuncSelectDuplex, ItemId::zdmDuplexType, ItemId::zdmFuncSelectScale}) {
      Set(id, 0);
    }
    Set(ItemId::dmOrientation, kPortrait);
    Set(ItemId::dmPaperSize, kA4);
    Set(ItemId::zdmOutPaperSize, kA4);
    Set(ItemId::dmDefaultSource, TrayCode::kTray1);
  }

  void Fill(const TrayItems& t, LONG paper, LONG orient, LONG lock) {
    Set(t.paper, paper);
    Set(t.orient, orient);
    Set(t.lock, lock);
  }
  // The tray of a code among kTrays.
  static const TrayItems& TrayOf(LONG code) {
    for (const TrayItems& t : kTrays) {
      if (t.code == code) return t;
    }
    return kTrays[0];
  }
  void SetAll(std::initializer_list<WORD> ids, LONG value) {
    for (WORD id : ids) Set(id, value);
  }
};

}  // namespace condtest
