// The test vocabulary of the data-file compiler tests (test_vocabulary.h).
#include "support/test_vocabulary.h"

#include <cstring>

namespace dftest {
namespace {

// Answers name lookups for the data-file compiler from small fixed tables and a few direct
// comparisons. The five Find functions are collected as function pointers in a DfVocabulary, which
// is how the compiler under test reaches them. Each compares names exactly, case included, and
// returns 1 with the output filled, or 0 with the output untouched.
struct Feature {
  const char* name;
  uint16_t itemId;
  uint16_t key;
};
// The order matters, as the search stops at the first match: ZPD_dmPaperSize must give kPaperItem
// and kPaperKey, so the 999 row has to stay after it.
const Feature kFeatures[] = {
    {"IDOKBUTTON", 0, kOkButtonKey},
    {"IDCANCELBUTTON", 0, kCancelButtonKey},
    {"IDYESBUTTON", 0, 6},
    {"IDNOBUTTON", 0, 7},
    {"ZPD_dmPaperSize", kPaperItem, kPaperKey},
    {"ZPD_dmOrientation", kOrientItem, kOrientKey},
    {"ZPD_zdmInputTray", kTrayItem, kTrayKey},
    {"ZPD_zdmDstResolutionW", kResItem, kResKey},
    {"ZPD_zdmDuplex", kDuplexItem, kDuplexKey},
    {"ZPD_zdmScale", kScaleItem, kScaleKey},
    {"ZPD_zdmUserName", kUserItem, kUserKey},
    {"ZPD_zdmFontTable", kFontTblItem, kFontTblKey},
    {"ZPD_zdmStapleType", kStapleItem, kStapleKey},
    {"ZPD_zdmOutPaperSize", kOutPaperItem, kOutPaperKey},
    {"ZPD_wdmFinisherKit", kExtItem, kExtKey},
    {"ZPD_wdmNoSlot", kFarItem, kFarKey},
    {"ZPD_IDD_PAGE_SETUP", 0, kPageSymbolKey},
    {"ZPD_ScaleIllegalMessage", 0, kScaleMessageKey},
    {"ZPD_dmPaperSize", 999, 999},  // a second entry: never found
};

struct Value {
  const char* name;
  int32_t id;
};
// Paper, tray, staple and font names share one flat table, so a value name is looked up without
// regard to its feature. "A4" gives kA4, and a result of 77 would mean the search no longer stops
// at the first match.
const Value kValues[] = {
    {"A4", kA4}, {"Letter", kLetter}, {"A3", kA3}, {"Legal", kLegal},
    {"Portrait", kPortrait}, {"Landscape", kLandscape},
    {"Tray1", kTray1}, {"Tray2", kTray2}, {"Bypass", kBypass},
    {"Dpi600", kDpi600}, {"Dpi1200", kDpi1200},
    {"StapleNone", kStapleNone}, {"StapleLeft", kStapleLeft}, {"StapleRight", kStapleRight},
    {"Arial", kArial}, {"Times", kTimes}, {"UserDefault", kUserDefault},
    {"IDS_MEDIATYPE_CUSTOM1", kCustom1},
    {"A4", 77},  // a second entry: never found
};

int FindFeature(const char* name, DfFeatureName* out) {
  for (const Feature& f : kFeatures) {
    if (strcmp(f.name, name) == 0) {
      *out = {f.itemId, f.key};
      return 1;
    }
  }
  return 0;
}

int FindValue(const char* name, int32_t* id) {
  for (const Value& v : kValues) {
    if (strcmp(v.name, name) == 0) {
      *id = v.id;
      return 1;
    }
  }
  return 0;
}

// The same name is also in kFeatures with the same key, so it resolves as a feature and as a
// message alike.
int FindMessage(const char* name, uint16_t* key) {
  if (strcmp(name, "ZPD_ScaleIllegalMessage") != 0) return 0;
  *key = kScaleMessageKey;
  return 1;
}

// ZPD_IDD_PAGE_SETUP is a feature name too, but gives kPageSymbolKey there and kSetupPageId here;
// the finishing page is known only here.
int FindPage(const char* name, uint16_t* id) {
  if (strcmp(name, "ZPD_IDD_PAGE_SETUP") == 0) {
    *id = kSetupPageId;
    return 1;
  }
  if (strcmp(name, "ZPD_IDD_PAGE_FINISHING") == 0) {
    *id = kFinishPageId;
    return 1;
  }
  return 0;
}

int FindControl(const char* name, uint16_t* id) {
  if (strcmp(name, "ZPD_IDC_STAPLE") != 0) return 0;
  *id = kStapleControlId;
  return 1;
}

// The initialisers go by position. The message, page and control finders have the same signature,
// so swapping them would still compile.
const DfVocabulary kVocabulary = {FindFeature, FindValue, FindMessage, FindPage, FindControl};
// Features, values and messages resolve as before; only the page and control lookups are replaced.
const DfVocabulary kWithoutPages = {FindFeature, FindValue, FindMessage, DfVocabNoPage, DfVocabNoControl};

}  // namespace

// Both point at static tables that last for the whole run; callers do not free them.
const DfVocabulary* Vocabulary() { return &kVocabulary; }
const DfVocabulary* VocabularyWithoutPages() { return &kWithoutPages; }

}  // namespace dftest
