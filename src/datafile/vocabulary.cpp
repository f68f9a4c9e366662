// The "not found" stand-ins of the compiler's vocabulary, for vocabularies
// that have no page or control names (see vocabulary.h).
#include "datafile/vocabulary.h"

int DfVocabNoPage(const char*, uint16_t*) { return 0; }
int DfVocabNoControl(const char*, uint16_t*) { return 0; }
