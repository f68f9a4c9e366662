// Heap service of the stand-in OS beyond the Windows set, for the
// libraries.
#pragma once

#include "win/types.h"

// A fixed block like GlobalAlloc's (freed with GlobalFree, counted and
// refused by the failure injection alike) left uncleared, for a caller that
// writes every byte before it reads any: a large block cleared and then
// copied over is written twice.
WINBASEAPI HGLOBAL PlatGlobalAllocUncleared(SIZE_T bytes);
