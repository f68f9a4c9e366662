// The build's static page table. The page framework describes its pages
// (dialog ids, names, controls) here; until its pages exist the table is
// empty and every page and control lookup finds nothing.
#include "settings/page_records.h"

namespace {
const PageTable kPageTable = {0, nullptr};
}

const PageTable* TabGetPageTable() { return &kPageTable; }
