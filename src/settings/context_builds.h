// Kept builds of new contexts (context_builds.cpp): the settings a new
// context's build steps (default settings, stored items, administrator
// push) produced, with what they changed in the context besides, kept by
// what the build read: the context as cloned (printer, names, kind, type,
// flags), the printer its handles name and their rights (not the handle
// values: each caller opens its own), its data image, the store
// generation and the process's state stamp (plat/load.h). A later new context that is cloned the same and
// finds neither number moved takes the kept result instead of running the
// steps again: every stored setting is read as it was, so the result is
// the one the steps would give. Any change of stored state, of the
// process's identity or configuration, gives a full build again.
#pragma once

#include "settings/context.h"

// Opaque: what a build in progress noted before its steps ran.
struct CtxBuildNote;

// For a new context of type 0-3 whose data image is loaded and whose
// settings are not yet built: when a kept build matches, gives the context
// its settings and the rest of that build's result and returns TRUE (the
// caller then takes the baseline snapshot as after a build). Else FALSE,
// and *note (null when this build cannot be kept) is to be handed to
// CtxBuildKeep after the steps ran. printerInfo and driverInfo are the
// caller's records: a build with either is never kept or matched. The
// first build of a process is never noted, so the first kept build is the
// second one's.
BOOL CtxBuildRecall(DriverContext* ctx, WORD flags, DWORD docMode, const void* printerInfo,
                    const void* driverInfo, CtxBuildNote** note);
// After the build steps of a context that CtxBuildRecall did not answer:
// keeps the result when nothing the build read changed meanwhile and the
// build changed nothing that a kept result cannot give again; frees note.
// A null note does nothing.
void CtxBuildKeep(DriverContext* ctx, CtxBuildNote* note);
// Forgets every kept build (library detach; tests).
void CtxBuildForgetAll();
// Kept builds and the number of builds they answered (tests).
int CtxBuildKeptCount();
LONG CtxBuildHits();
