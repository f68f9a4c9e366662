// What the job calls (DrvStartDoc .. DrvEndDoc) ask of the settings engine
// beyond the item reads of gr_services.h: whether a feature is offered, the
// computed preview answer, the print method stored in the printer's INI, the context's settings bytes
// and the filter catalogue's install paths. job_engine.cpp binds them to the
// engine; the graphics tests that run on map-backed contexts supply their own.
#pragma once

#include "win/types.h"

struct DriverContext;

// True when the item is offered: it has a feature record whose type is not
// TypeUnknown and the rules do not disable the feature as a whole.
bool JobItemShown(DriverContext* ctx, WORD id);

// The computed preview-ready answer (item wdmJudgeHookCore00).
LONG JobPreviewReady(DriverContext* ctx);

// The print method stored for the printer in its per-printer INI (key
// "PrnMethod" of the printer's section, read through the engine's INI
// helper so a printer name with brackets finds its section; 0 when the
// key is missing). FALSE, value untouched, when the context has no INI
// path or printer name.
BOOL JobStoredPrintMethod(DriverContext* ctx, LONG* value);

// The context's SettingsBuffer (devmode first) and its size in bytes; null
// when the context has none.
const BYTE* JobSettingsBuffer(DriverContext* ctx, DWORD* bytes);

// The InstallPath (multibyte) of catalogue record index of a filter
// catalogue from GrFilterCatalogueLoad: *path null for a record without one.
// FALSE past the last record.
BOOL JobFilterInstallPath(void* catalogue, DWORD index, const char** path);
