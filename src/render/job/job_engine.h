// What the job calls (DrvStartDoc .. DrvEndDoc) ask of the settings engine
// beyond the item reads of gr_services.h: whether a feature is offered, the
// computed preview answer, the print method stored in the printer's INI, the context's settings bytes
// and the filter catalogue's install paths. job_engine.cpp binds them to the
// engine; the graphics tests that run on map-backed contexts supply their own.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;
struct DEVMODEW;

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

// The page-level devmode merge of a job that takes over its settings at
// DrvResetPDEV. Two devmode images are compatible when their colour, print
// quality and duplex selection agree. Compatible ones: the old image is
// copied over the new one (within the new one's block, which keeps its own
// size fields), then the new image's page-level values (orientation,
// paper, copies, scaling, print area; the paper path when the output paper
// follows the source; the image and colour settings) are put back. TRUE
// then; FALSE, the new image untouched, otherwise or when either is null.
BOOL JobMergePageDevmode(const DEVMODEW* oldDm, DEVMODEW* newDm);
BOOL JobDevmodesCompatible(const BYTE* a, const BYTE* b);
// Copies the page-level values from source to target (bytes bytes each).
void JobCopyPageFields(BYTE* target, const BYTE* source, uint32_t bytes);

// The refresh of a job's settings at the start of a document. The job
// strings the application handed over by escape (user code, owner and
// document names, passwords, telephone number and line) are kept across
// it: each one within its length limit is saved, the stored settings are
// loaded again, the device's devmode (dmBytes readable) is merged with the
// flags, collation and the paper fits are applied, and the saved strings
// are written back before the job-control service is asked for the job's
// values. A failed merge is ignored. Always TRUE.
BOOL JobRefreshSettings(DriverContext* ctx, const DEVMODEW* dm, DWORD dmBytes, DWORD flags, HANDLE printer,
                        DWORD jobId);
// Collation from the context's devmode, then the two paper fits the
// front-function word asks for; the modules are told the job settings are
// ready.
void JobApplyCollateAndFit(DriverContext* ctx);
// The paper fits of a job (set A: output paper fitted to the standard
// paper; set B: the document paper printed on the standard size) and their
// undoing from the saved values.
void JobFitOutputPaper(DriverContext* ctx);
void JobFitStandardSize(DriverContext* ctx);
void JobUnfitOutputPaper(DriverContext* ctx);
void JobUnfitStandardSize(DriverContext* ctx);
BOOL JobFitSavedA(DriverContext* ctx);
BOOL JobFitSavedB(DriverContext* ctx);
void JobSetFitSavedA(DriverContext* ctx, BOOL flag);
void JobSetFitSavedB(DriverContext* ctx, BOOL flag);
// With save: keep the output paper, fit scale and scale type and mark the
// set saved; without: clear the mark.
void JobSaveFitA(DriverContext* ctx, BOOL save);
void JobSaveFitB(DriverContext* ctx, BOOL save);
// The job's values from the job-control service at the start of a
// document. Always TRUE.
BOOL JcJobAtStartDoc(DriverContext* ctx, HANDLE printer, DWORD jobId);
