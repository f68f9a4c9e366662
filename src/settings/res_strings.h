// Resource strings of the context's language library.
#pragma once

#include "settings/context.h"

// The context's language resource library, loaded from its full path on
// first use and kept in the context; null when it cannot be loaded.
HMODULE ResGetLangDll(DriverContext* ctx);
// Empties buffer, then loads string id of the language library. Without
// expand: LoadStringW's length; with expand the dynamic parts are
// completed (ResExpandString, settings/ui_services.h) and the result is 0.
// A missing library or string leaves the buffer empty and gives 0.
int ResLoadString(DriverContext* ctx, UINT id, WCHAR* buffer, int chars, int expand);
// Frees the context's language and common resource libraries and clears
// both handles.
void ResFreeDlls(DriverContext* ctx);
