// The engine's own vocabulary for the data-file compiler: the static name
// tables of the build. Page and control names need the template's page
// table; until that table is part of the build they answer "not found",
// which drops the page targets of Action rows and the focus fields of
// AlertAction rows exactly as an unknown name does.
#include "datafile/vocabulary.h"

namespace {

int NoFeature(const char*, DfFeatureName*) { return 0; }
int NoValue(const char*, int32_t*) { return 0; }
int NoMessage(const char*, uint16_t*) { return 0; }

const DfVocabulary g_engineVocabulary = {NoFeature, NoValue, NoMessage, DfVocabNoPage,
                                         DfVocabNoControl};

}  // namespace

int DfVocabNoPage(const char*, uint16_t*) { return 0; }
int DfVocabNoControl(const char*, uint16_t*) { return 0; }

const DfVocabulary* DfEngineVocabulary() { return &g_engineVocabulary; }
