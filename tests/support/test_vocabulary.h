// A small vocabulary for the data-file compiler tests: a handful of
// features, values, messages, pages and controls with fixed numbers, so the
// tests do not depend on the shipped name tables.
#pragma once

#include <cstdint>

#include "datafile/vocabulary.h"

namespace dftest {

// Feature names (item id, key).
constexpr uint16_t kPaperItem = 8, kPaperKey = 108;          // ZPD_dmPaperSize, PickPage
constexpr uint16_t kOrientItem = 7, kOrientKey = 107;        // ZPD_dmOrientation
constexpr uint16_t kTrayItem = 13, kTrayKey = 113;           // ZPD_zdmInputTray, PickSlot
constexpr uint16_t kResItem = 38, kResKey = 138;             // ZPD_zdmDstResolutionW
constexpr uint16_t kDuplexItem = 58, kDuplexKey = 158;       // ZPD_zdmDuplex, Boolean
constexpr uint16_t kScaleItem = 87, kScaleKey = 187;         // ZPD_zdmScale, Numeric
constexpr uint16_t kUserItem = 200, kUserKey = 300;          // ZPD_zdmUserName, String
constexpr uint16_t kFontTblItem = 111, kFontTblKey = 211;    // ZPD_zdmFontTable, FontTbl
constexpr uint16_t kStapleItem = 121, kStapleKey = 221;      // ZPD_zdmStapleType, PickOne
constexpr uint16_t kOutPaperItem = 46, kOutPaperKey = 146;   // ZPD_zdmOutPaperSize
constexpr uint16_t kExtItem = 10050, kExtKey = 1050;         // ZPD_wdmFinisherKit (slot range 10001-)
constexpr uint16_t kFarItem = 1600, kFarKey = 1600;          // ZPD_wdmNoSlot (no slot)
constexpr uint16_t kOkButtonKey = 1;                         // IDOKBUTTON
constexpr uint16_t kCancelButtonKey = 2;                     // IDCANCELBUTTON
constexpr uint16_t kPageSymbolKey = 560;                     // ZPD_IDD_PAGE_SETUP (item 0)

// Value names.
constexpr int32_t kA4 = 9, kLetter = 1, kA3 = 8, kLegal = 5;
constexpr int32_t kPortrait = 2026, kLandscape = 2027;
constexpr int32_t kTray1 = 261, kTray2 = 262, kBypass = 263;
constexpr int32_t kDpi600 = 3600, kDpi1200 = 3601;
constexpr int32_t kStapleNone = 4000, kStapleLeft = 4001, kStapleRight = 4002;
constexpr int32_t kArial = 5001, kTimes = 5002;
constexpr int32_t kUserDefault = 6001;
constexpr int32_t kCustom1 = 13708;

// Messages, pages and controls.
constexpr uint16_t kScaleMessageKey = 900;
constexpr uint16_t kSetupPageId = 3, kFinishPageId = 5;
constexpr uint16_t kStapleControlId = 1201;

// The vocabulary with everything above; pages and controls known.
const DfVocabulary* Vocabulary();
// The same without page and control names (as before the page table).
const DfVocabulary* VocabularyWithoutPages();

}  // namespace dftest
