// The DriverContext every operation works on: its record, the WorkArea state
// block, the creation flags, kinds and release modes, creation and release,
// the process-wide ContextCache and the small accessors of the settings
// buffer. A context is cloned from the TemplateContext (the build's static
// tables), filled by the creation steps of context_steps.h, released into the
// cache for 500 ms or destroyed.
#pragma once

#include <span>

#include "settings/font_tables.h"
#include "settings/item_table.h"
#include "settings/page_records.h"
#include "settings/sys_memory.h"
#include "win/types.h"

struct ModelRecord;
struct DataImage;
struct ModuleList;
struct PRINTER_INFO_2W;
struct DRIVER_INFO_3W;

// ---------------------------------------------------------------------------
// Flags, kinds and modes.

// ContextCreateFlags: bits 0-7 the context type; types 0-3 load the data
// image and build a SettingsBuffer, 4-255 do neither.
constexpr WORD kCtxTypeMask = 0x00FF;
constexpr WORD kCtxFlagNoMutex = 0x0100;       // never take the DriverMutex
constexpr WORD kCtxFlagSkipAdminTest = 0x0200; // SysIsAdmin answers 1
constexpr WORD kCtxFlagLoadStored = 0x0400;    // load stored items whatever the type
constexpr WORD kCtxFlagAllowReuse = 0x0800;    // reuse a parked context despite flags
constexpr WORD kCtxFlagAnyHandle = 0x1000;     // reuse a context parked for another handle

// ContextKind (kept in the WorkArea).
constexpr DWORD kCtxKindUi = 0x80000000;          // interface and event paths
constexpr DWORD kCtxKindCaps = 0x01000000;        // device-capability queries
constexpr DWORD kCtxKindDocProps = 0x02000000;    // document properties without UI
constexpr DWORD kCtxKindGraphics = 0x20000000;    // the graphics library
constexpr DWORD kCtxKindGraphicsCaller = 0x00010000;  // what graphics callers pass
constexpr DWORD kCtxKindPjlApi = 0x00100000;      // PJL-line programming interface
constexpr DWORD kCtxKindStatusApi = 0x00200000;   // numbered status interface
constexpr DWORD kCtxKindInstall = 0x00040000;     // set during printer installation

// ReleaseMode.
constexpr WORD kReleasePark = 0;         // park in the general table, else destroy
constexpr WORD kReleaseParkCaps = 4;     // park in the capability table, else destroy
constexpr WORD kReleaseDestroy = 5;      // destroy now
// Any other mode destroys now but leaves the live font buffers alone.

// Milliseconds a parked context stays reusable.
constexpr DWORD kCtxCacheLifetimeMs = 500;

// ---------------------------------------------------------------------------
// WorkArea.

// A user free paper size (ten in the WorkArea): three 64-byte ANSI names,
// width and length in 1/1200 inch, tray and orientation.
struct FreeSizeRecord {
  char defaultName[64];
  char displayName[64];
  char name[64];
  LONG width;
  LONG length;
  WORD tray;
  WORD orient;
};

// One saved set of the paper fit a print job applies (output paper, fit
// scale and scale type), kept so the devmode the printer receives can carry
// the values the application chose.
struct FitSaveSet {
  LONG saved;
  LONG outPaperSize;
  LONG scale;
  LONG scaleType;
};

// Job-control block: library, session, interface, negotiated version.
struct JcBlock {
  HMODULE module;            // the loaded job-control library, or null
  HANDLE session;            // the open session, or null
  FARPROC getInterface;      // its JCGetInterface
  FARPROC disposeInterface;  // its JCDisposeInterface
  void* interface;           // the function table it handed out
  WORD version;              // negotiated interface version
};

// Text slot sizes in characters (terminator included).
constexpr int kPathChars = 260;
constexpr int kNameChars = 261;         // printer names and long paths
constexpr int kDriverNameChars = 65;
constexpr int kLanguageCodeChars = 32;
constexpr int kScratchChars = 1025;
constexpr int kUndoLevels = 3;
constexpr int kFreeSizeSlots = 10;
constexpr int kPresetBuffers = 16;
// Slots of the getter cache (see GetterCache).
constexpr int kGetterSlots = 97;

// The rule conditions' cached item getters: each slot, once filled, points
// at an ItemRecord of the context's own item table, so that reading the
// setting again skips the search. A slot is valid only as long as that
// table: CtxClearGetterCache empties the block whenever the table is
// replaced or freed.
struct GetterCache {
  ItemRecord* slots[kGetterSlots];
};

// Picture drawing state of a context (the pictures of the pages). The block
// starts zeroed, so every field is written so that zero is its resting
// state: the adjustments are kept as offsets from their neutral 50, and the
// background and key colours apply only while their flags are set.
struct PictureLayoutRow;
struct PictureHitArea;
struct PictureState {
  LONG backgroundSet;       // 1: background holds the picture background colour
  DWORD background;         // else the button face colour is the background
  LONG keySet;              // 1: key holds the key colour of transparent pictures
  DWORD key;                // else 0x3300CC
  LONG adjust[6];           // brightness, contrast, saturation, red, green, blue, minus 50
  LONG offscreenActive;     // a composition is being drawn off screen
  HDC offscreenDc;          // its memory DC, made at the first draw
  HGDIOBJ offscreenOld;     // the bitmap the memory DC held before
  LONG offscreenWidth;      // the composition's size
  LONG offscreenHeight;
  LONG stretched;           // a stretched picture was drawn into it
  LONG stretchWidth;        // that picture's size
  LONG stretchHeight;
  HBITMAP pending;          // the bitmap a picture of id 0 draws
  LONG previewLayer;        // the next picture is drawn as a preview layer
  const PictureLayoutRow* layouts;    // the context's own picture layouts, null: the build's
  const PictureHitArea* sourceAreas;  // its own printer-picture areas, null: the model's
  const PictureHitArea* outputAreas;
};

// The per-context state block, zero-initialised and copied from the
// template's image at creation. Fields are owned by the areas named beside
// them; their order follows the block's documented layout (the block lives
// only in memory, so its size is whatever this machine makes of it).
struct WorkArea {
  WCHAR printerIniPath[kPathChars];        // per-printer INI path, rebuilt per request
  BYTE* undo[kUndoLevels];                 // SnapshotStack levels 0-2 (0 = most recent)
  SheetState sheet;                        // sheet entry state
  PageFrameState pageFrame;                // page framework state of the sheet
  PageTipState pageTips;                   // tips, hand cursors and brushes of the sheet's controls
  WORD ruleDepth;                          // rule evaluator depth
  BYTE* ruleStack;                         // rule evaluator stack (1,024 bytes)
  LONG sheetApplied;                       // the sheet's applied flag
  LONG changed;                            // set by every item write
  WORD contextType;                        // low byte of the creation flags
  WCHAR languageCode[kLanguageCodeChars];  // language slot
  WCHAR driverName[kDriverNameChars];      // driver-name cache
  WCHAR scratch[kScratchChars];            // scratch string
  WCHAR printerName[kNameChars];           // key of cache reuse
  WCHAR savedPrinterName[kNameChars];      // kept while a section name borrows printerName
  BYTE* sheetDevmodeIn;                    // sheet input devmode
  BYTE* sheetDevmodeOut;                   // sheet output devmode
  DWORD drawCache[8];                      // off-screen drawing cache
  DWORD drawCacheExtra;                    // cleared at creation
  FreeSizeRecord freeSizes[kFreeSizeSlots];
  LONG freeSizeSelected;                   // user paper slot selected in the custom-paper list
  DWORD undoRefresh[kUndoLevels];          // saved RefreshFlags of the undo levels
  void* undoKept;                          // levels pushed below level 2 by a keeping push (snapshots.cpp)
  DWORD refreshFlags;                      // the live RefreshFlags
  LONG fileStatus;                         // result of the last settings-file transfer
  WCHAR driverIniPath[kNameChars];
  WCHAR driverDir[kNameChars];
  WCHAR adminIniPath[kNameChars];
  WCHAR installIniPath[kNameChars];
  DWORD mergeFlags;                        // flag word of the merging entry point
  WORD sheetKind;                          // 1 document, 2 device
  HGDIOBJ gdiObjects[2];                   // sheet GDI objects, deleted at destruction
  BYTE* presetValues[kPresetBuffers];      // preset value buffers
  BYTE* sheetSettingsCopy;                 // settings as the sheet opened with pending device trays (Cancel restores)
  BYTE* baseline;                          // settings as loaded (baseline copy)
  JcBlock jc;                              // job-control block, cleared at creation
  void* chapterList;                       // chapter list (settings/chapter_list.h)
  LONG chapterListEntries;                 // entries the chapter list was made with
  LONG chapterListLoaded;                  // its loaded-once flag
  WCHAR lastSettingsFile[kPathChars];      // path last chosen in a settings-file dialog
  LONG previousChapterCount;               // count before the last delete or clear, -1 = none
  LONG chapterSelectedRow;                 // selected row of the chapter list, -1 = none
  LONG optionTrayBound;                    // shown value of the tray the option page's tray list selects
  LONG useMutex;                           // 1 = take the DriverMutex
  LONG testAdmin;                          // 1 = run the administrator test
  DWORD kind;                              // ContextKind
  ModuleList* modules;                     // feature modules
  BYTE colorRestore[8];                    // colour-matching restore bytes
  BYTE colorRestoreFlag;
  WCHAR savedDriverVersion[9];             // the driver version a version page's dummy text stands in for
  WORD pendingCaptionId;                   // pending control caption string id
  LONG conflictGuard[2];                   // the two conflict-page guard words
  LONG conflictGuardExtra;                 // cleared at creation
  BYTE* lockDefault;                       // locked-default settings copy
  void* pluginBlock;                       // UI plug-in state
  LONG tbuiListed;                         // last merge: toolbar plug-in listed for the printer
  LONG tbuiFound;                          // last merge: toolbar plug-in installed
  DWORD modelFlags;                        // flags of the model entry of the driver name
  LONG connection;                         // 0 unknown, 1 connection, 2 local
  LONG attributesKnown;                    // the Attributes word below is valid
  DWORD attributes;                        // PRINTER_INFO_2 Attributes
  DRIVER_INFO_3W* driverInfo;              // copy of the caller's DRIVER_INFO_3
  PRINTER_INFO_2W* printerInfo;            // copy of the caller's PRINTER_INFO_2
  WCHAR rawPrinterName[kNameChars];        // printer name as given
  WCHAR serverPrinterName[kNameChars];     // server-side printer name
  GetterCache getters;                     // rule conditions' item slots (context's item table)
  FitSaveSet fitSaves[2];                  // job paper fits: 0 output paper, 1 standard size
  PictureState picture;                    // picture drawing of the pages
};

// ---------------------------------------------------------------------------
// DriverContext.

// A resource library that a context failed to load: its path, the store
// generation and state stamp read before the load, and the load's error.
struct LibraryMiss {
  WCHAR path[kPathChars];
  ULONGLONG generation;  // 0: nothing kept
  ULONGLONG stamp;
  DWORD error;
};

struct DriverContext {
  HANDLE printer;                                    // spooler handle
  HANDLE second;                                     // caller's second handle
  WORD pageId;                                       // property page being shown
  ItemTable* items;                                  // own deep copy
  PageTable* pages;                                  // own copy, control arrays included (CtxPageTable)
  std::span<const FeatureNameEntry> featureNames;    // shared static tables
  std::span<const ValueNameEntry> valueNamesFirst;
  std::span<const ValueNameEntry> valueNamesSecond;
  std::span<const MessageNameEntry> messageNames;
  ModelRecord* model;                                // own copy
  BYTE* settings;                                    // live SettingsBuffer, or null
  const DataImage* image;                            // owned by the image cache, or null
  WorkArea* work;                                    // own
  HMODULE langDll;                                   // language resource library
  HMODULE commonDll;                                 // common resource library
  LibraryMiss langDllMiss;                           // the language library's last failed load
};

// ---------------------------------------------------------------------------
// Creation and release.

// The static template of the build (tables, model record, an all-zero
// WorkArea). Read-only: use it for lookups, never write through it.
DriverContext* CtxGetTemplate();
// At library detach, after every context is destroyed: frees the template's
// item table; the next CtxGetTemplate builds the template again.
void CtxFreeTemplate();
// The context's own page table. A context of the programming interfaces,
// which show no pages, gets its copy at the first ask rather than at its
// creation; any other context has it from its creation. Null when memory
// is short.
PageTable* CtxPageTable(DriverContext* ctx);

// Builds a context or takes a parked one from the cache (see context.cpp
// for the steps). Null when the data image cannot be loaded or memory is
// short; nothing is left behind then.
DriverContext* CtxCreate(HANDLE printer, HANDLE second, DWORD reserved, WORD flags, DWORD kind,
                         DWORD docMode, const PRINTER_INFO_2W* printerInfo,
                         const DRIVER_INFO_3W* driverInfo);
// Flags 0, mode 0, no printer or driver information.
DriverContext* CtxCreateBasic(HANDLE printer, HANDLE second, DWORD reserved, DWORD kind);
// Flags 0, mode 0, no driver information.
DriverContext* CtxCreateWithPrinterInfo(HANDLE printer, HANDLE second, DWORD reserved,
                                        DWORD kind, const PRINTER_INFO_2W* printerInfo);
// Flags 0, mode 0.
DriverContext* CtxCreateWithInfo(HANDLE printer, HANDLE second, DWORD reserved, DWORD kind,
                                 const PRINTER_INFO_2W* printerInfo,
                                 const DRIVER_INFO_3W* driverInfo);
// Mode 0.
DriverContext* CtxCreateWithFlags(HANDLE printer, HANDLE second, DWORD reserved, WORD flags,
                                  DWORD kind, const PRINTER_INFO_2W* printerInfo,
                                  const DRIVER_INFO_3W* driverInfo);
// Flags 0.
DriverContext* CtxCreateWithMode(HANDLE printer, HANDLE second, DWORD reserved, DWORD kind,
                                 DWORD docMode, const PRINTER_INFO_2W* printerInfo,
                                 const DRIVER_INFO_3W* driverInfo);
// No driver information.
DriverContext* CtxCreateNoDriverInfo(HANDLE printer, HANDLE second, DWORD reserved, WORD flags,
                                     DWORD kind, DWORD docMode,
                                     const PRINTER_INFO_2W* printerInfo);

// Releases into the general cache table (mode 0).
void CtxRelease(DriverContext* ctx);
// CtxReleaseEx with the given mode.
void CtxDestroy(DriverContext* ctx, WORD mode);
// Parks (modes 0 and 4) or destroys; a null context does nothing.
void CtxReleaseEx(DriverContext* ctx, WORD mode);

// ---------------------------------------------------------------------------
// Settings after creation and accessors.

// Copies the live settings over the baseline, giving the baseline its own
// copies of the font tables; 1, or 0 without a baseline.
int CtxSnapshotSettings(DriverContext* ctx);
// Frees the baseline's font-table copies; 0 without a baseline.
int CtxFreeFontLists(DriverContext* ctx);

// The SettingsBuffer (it begins with the DriverDevmode), or null.
BYTE* CtxGetDevmode(DriverContext* ctx);
// The private part: devmode + its dmSize (bounded by the devmode's size).
BYTE* CtxGetPrivatePart(DriverContext* ctx);
// The private part at its fixed offset 220.
BYTE* DmGetPrivateFixed(BYTE* devmode);
// The DeviceRegion of the live settings (at its fixed start 1236).
BYTE* CtxGetDeviceRegion(DriverContext* ctx);

// Empties the getter cache (its slots point into ctx->items); called
// whenever the context's item table is replaced or freed.
void CtxClearGetterCache(DriverContext* ctx);

// The WorkArea of a context (null for a null context).
inline WorkArea* CtxWork(DriverContext* ctx) { return ctx ? ctx->work : nullptr; }
