// What the job calls (DrvStartDoc .. DrvEndDoc) ask of the settings engine
// beyond the item reads of gr_services.h: whether a feature is offered, the
// computed preview answer, the printer's name, the context's settings bytes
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

// The context's printer name (the INI section of per-printer keys), or null.
const WCHAR* JobPrinterName(DriverContext* ctx);

// The context's SettingsBuffer (devmode first) and its size in bytes; null
// when the context has none.
const BYTE* JobSettingsBuffer(DriverContext* ctx, DWORD* bytes);

// The InstallPath (multibyte) of catalogue record index of a filter
// catalogue from GrFilterCatalogueLoad: *path null for a record without one.
// FALSE past the last record.
BOOL JobFilterInstallPath(void* catalogue, DWORD index, const char** path);
