// Control of the stand-in OS for a program that reads stored state as one
// whole: a load. Unlike the other plat/ headers, the deliverables call
// these (the storage layer, around a load of stored settings).
#pragma once

#include "win/types.h"

// Between PlatLoadBegin and PlatLoadEnd on one thread, the profile reads of
// that thread form one load: each INI file is read as it stood when the
// load first read it (found missing, it stays missing), so the load sees
// one version of every file and checks each file once. A change this
// process makes to a file (a profile write, a file written, copied, moved
// or deleted) is seen by the next read, on any thread; a change another
// process makes is seen by the next load. Loads nest: the outermost
// PlatLoadEnd ends the load. Reads outside a load check the file each time.
WINBASEAPI void PlatLoadBegin();
WINBASEAPI void PlatLoadEnd();
