// Steps that creation, destruction and the item store hand up to the layers
// above the settings core (data image, default devmode, stored items,
// printer names, rule judges, user lists). The core only declares them: the
// table is filled at the top of the engine (devmode/engine_steps.cpp) with
// the functions of those layers, so the core never includes them. Tests
// replace entries through CtxStepTable() and put them back.
#pragma once

#include "settings/context.h"
#include "settings/page_records.h"

// What the item store needs of a feature's UI record.
struct ItemUiFacts {
  unsigned type;        // low byte of the UI record's type (1, 2 lists; 4 bool; 8 numeric; 16 string)
  WORD unitStringId;    // numeric features: string id of the unit text
  LONG minimum;         // numeric features: range of the value block
  LONG maximum;
};

struct CtxSteps {
  // The process-wide install flag (printer installation in progress).
  // Default: 0.
  BOOL (*isInstallInProgress)();
  // Fills the WorkArea's driver-name slot for types 0, 1 and 3.
  // Default: keeps the name recorded from the printer information.
  void (*fillDriverName)(DriverContext* ctx);
  // Fills the WorkArea's language slot. Default: nothing.
  void (*initLanguageSection)(DriverContext* ctx);
  // Normalises a printer name (buffer of kNameChars) as a connection name
  // for the handle. Default: leaves it as given.
  void (*normalizeConnectionName)(HANDLE printer, WCHAR* name);
  // Loads the data image into ctx->image (taking the DriverMutex) and
  // allocates the rule stack; FALSE when the image cannot be loaded.
  // Default: the library's own step (CtxLibraryLoadImage).
  BOOL (*loadImage)(DriverContext* ctx);
  // Frees what loadImage allocated for the context (never the image).
  // Default: the library's own step (CtxLibraryFreeImageUse).
  void (*freeImageUse)(DriverContext* ctx);
  // A new SettingsBuffer with the defaults for the context type, or null.
  // Default: DmBuildDefault.
  BYTE* (*buildDefault)(DriverContext* ctx, int type);
  // Loads the stored items into the live settings. Default: nothing.
  void (*loadStoredItems)(DriverContext* ctx);
  // The administrator-settings push of type-0 creation. Default: nothing.
  void (*adminPush)(DriverContext* ctx);
  // Frees the font buffers held by the live settings.
  // Default: frees the three font tables of the live settings.
  void (*freeFontBuffers)(DriverContext* ctx);
  // Reloads the default font substitution table into the live settings.
  // Default: no table (count 0, handle 0).
  void (*loadDefaultFontTable)(DriverContext* ctx);
  // Clears (operation 0) or frees (operation 3) the preset value buffers.
  // Default: frees the buffers in the WorkArea.
  void (*presetCacheValues)(DriverContext* ctx, int operation);
  // The computed landscape test of the sheet (items 120 and 121 maps).
  // Default: JudgeSheetLandscape (the document orientation, inverted by
  // certain N-up and duplex settings).
  int (*isSheetLandscape)(DriverContext* ctx);
  // Brings the resolution and page geometry items in step before the
  // resolution fallback decides whether the page fits: destination 1 takes
  // dmPrintQuality from the destination resolution (item 38), 0 the
  // resolution items from dmPrintQuality; then the document page (the
  // custom size when fields, the dmFields read before, carries both paper
  // length and width and destination is 0) and the output page.
  // Default: the page geometry's steps.
  void (*resolutionGeometry)(DriverContext* ctx, int destination, DWORD fields);
  // A resolution the devmode defaults impose in place of the fallback; 0
  // for none. Default: DmResolutionOverride.
  LONG (*resolutionOverride)(DriverContext* ctx);
  // Facts of the UI record of a data-file key; FALSE when there is none.
  // Default: the context's data image (rules/control_rules.h).
  BOOL (*getUiFacts)(DriverContext* ctx, WORD key, ItemUiFacts* out);
  // Lock judge of a control's feature from the data image: TRUE with the
  // answer when the feature has an exclusive entry and a lock judge for the
  // control's value or the whole feature. Default: the context's rules.
  BOOL (*controlLockJudge)(DriverContext* ctx, const ControlRecord* control, int* answer);
  // Caution judge of a control (feature-wide, then the control's own value
  // for list features): TRUE with the answer when the control's feature has
  // a UI record, FALSE when it has none. Default: the context's rules.
  BOOL (*controlCautionJudge)(DriverContext* ctx, const ControlRecord* control, int* answer);
  // Full path of the context's language resource library (kPathChars
  // buffer); empty when unknown. Default: empty.
  void (*resourceDllPath)(DriverContext* ctx, WCHAR* path);
  // Driver folder for a printer handle (kPathChars buffer); empty when
  // unknown. Default: empty.
  void (*driverDirFor)(HANDLE printer, WCHAR* path);
  // Applies a paper value again through the page geometry: which 0 the
  // document paper, 1 the output paper. Default: nothing.
  void (*applyPaper)(DriverContext* ctx, int which, LONG paper);
  // Loads free size n (0-9) into the current free-size items, the ten
  // registered sizes read first once per context. Default: the user lists.
  void (*loadFreeSize)(DriverContext* ctx, int n);
  // Values of an item that survive the rules: the count, writing the values
  // when values is non-null and capacity holds them all (else 0); -1 when
  // memory runs out. Default: the available values of the capability back
  // end (caps_values.h).
  int (*availableValues)(DriverContext* ctx, WORD id, LONG* values, int capacity);
  // 1 when a judge of the control's feature (caution judges, or disable
  // judges when disable is 1) names an item carrying the change mark.
  // Default: the context's rules.
  int (*judgesUseChangedItem)(DriverContext* ctx, const ControlRecord* control, int disable);
  // The disable judge of the control's own value (CtxIsOptionDisabled):
  // TRUE with the answer when the control's feature has a UI record, FALSE
  // when it has none. Default: the context's rules (CtxIsOptionDisabled).
  BOOL (*optionDisabled)(DriverContext* ctx, const ControlRecord* control, int* answer);
  // Full path of the driver INI (kPathChars buffer). Default: empty.
  void (*driverIniPath)(DriverContext* ctx, WCHAR* path);
  // The integer "DriverID" of the driver INI at path, in the section of
  // the driver name. Default: the INI helpers (storage/storage_steps.h).
  LONG (*driverIdFromIni)(DriverContext* ctx, const WCHAR* path);
  // Writes the header of the common settings block into the context's
  // devmode (end of the full defaults). Default: CommonWriteHeader.
  void (*writeCommonHeader)(DriverContext* ctx);
  // Translates the common settings block of a work devmode into its items
  // (a merge); 1, or 0 when a device refresh or an allocation fails.
  // Default: CommonApply (common_block.h).
  int (*applyCommonBlock)(DriverContext* ctx, BYTE* workDevmode);
  // Loads a settings file (a user's quality set) into the items with the
  // given section flags; 1 when it was read. Default: 0, nothing read.
  int (*loadSettingsFile)(DriverContext* ctx, const WCHAR* path, DWORD sectionFlags);

  // What the device query (connect) needs of the storage layer.
  // Full path of the printer's per-printer INI (kPathChars buffer); empty
  // when unknown. Default: PathGetPrinterIni.
  void (*printerIniPath)(DriverContext* ctx, WCHAR* path);
  // Full path of a file of the machine data folder (kPathChars buffer);
  // empty when unknown. Default: PathInMachineDataDir.
  void (*machineDataPath)(DriverContext* ctx, const WCHAR* name, WCHAR* path);
  // The language section of the per-printer INI; never null. Default:
  // IniGetLanguageSection.
  const WCHAR* (*languageSection)(DriverContext* ctx);
  // The printer's name as an INI section into name (kNameChars), without
  // filling the context's name slot. Default: StorePrinterSection.
  void (*printerName)(DriverContext* ctx, WCHAR* name);
  // Saves the device region's items to printer data with the store flags
  // (1: the device configuration only); 1 on success. Default: StoreSaveItems.
  int (*saveDeviceItems)(DriverContext* ctx, DWORD flags);
  // Resets the custom media items. Default: StoreResetCustomMedia.
  void (*resetCustomMedia)(DriverContext* ctx);
  // 1 when the item belongs to the device query's stored results (device
  // configuration, and custom media when the model has them). Default: the
  // store's own tests.
  int (*isDeviceResultItem)(DriverContext* ctx, const ItemRecord* rec);
  // Brings the public devmode fields up to date from the items before a
  // settings file is written. Default: DmSyncPublicFromItems mode 0.
  void (*syncPublicFields)(DriverContext* ctx);
  // After a plain settings-file load: the merge of a settings-file load
  // (no input devmode) and the modules' revalidation. Default: the merge.
  void (*mergeAfterFileLoad)(DriverContext* ctx);

  // What the terminal-server import (connect) needs of the storage layer.
  // Loads the device region's items from the client's printer data through
  // the connection block (the load walk in terminal-server mode); 1 on
  // success. Default: StoreLoadItemsEx.
  int (*loadClientDeviceItems)(DriverContext* ctx, HANDLE connection);
  // Writes the context's settings into the file of entry index of a user
  // list (0 presets, 1 quality sets); 1 on success. Default:
  // PresetSaveValues, QualitySaveValues.
  int (*saveUserListValues)(DriverContext* ctx, int list, int index);
  // What the job-control and user-code clients (connect) need of the layers
  // above. The printer's server-side name into name (kNameChars); empty
  // when unknown. Default: PrnGetServerSideName.
  void (*serverSideName)(DriverContext* ctx, WCHAR* name);
  // The same for a printer handle and its level-2 information, without a
  // context. Default: PrnGetServerSideNameFromInfo.
  void (*serverSideNameFromInfo)(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* name);
  // The data file's default value of an item. Default: ImgGetDefaultValue.
  LONG (*itemDefault)(DriverContext* ctx, WORD id);
  // Reads or writes an item as printer data under the item's own name; 1
  // when done. Default: StoreReadItemAltKey, StoreWriteItemAltKey.
  int (*readItemByName)(DriverContext* ctx, ItemRecord* rec);
  int (*writeItemByName)(DriverContext* ctx, ItemRecord* rec);
  // The INI helpers (section names escaped). Default: IniGetString,
  // IniGetInt, IniWriteString.
  DWORD (*iniGetString)(const WCHAR* section, const WCHAR* key, const WCHAR* def, WCHAR* buffer, DWORD size,
                        const WCHAR* file);
  UINT (*iniGetInt)(const WCHAR* section, const WCHAR* key, INT def, const WCHAR* file);
  BOOL (*iniWriteString)(const WCHAR* section, const WCHAR* key, const WCHAR* text, const WCHAR* file);
};

// The steps in use (one table per library). These two are defined where the
// table is filled, in devmode/engine_steps.cpp, not in the core.
CtxSteps& CtxStepTable();
// The engine's entries, to put a replaced entry back.
const CtxSteps& CtxStepDefaults();

// The data-image steps a program starts with, defined once per program in
// src/variants: the three libraries load the image of the printer's data
// file (rules/datafile_steps.h); the programs that are no deliverable
// (tests, benchmarks, tools) start without an image, and those that want
// one set the two entries above. Each program links exactly one definition,
// so these have no source file of their own in the core.
BOOL CtxLibraryLoadImage(DriverContext* ctx);
void CtxLibraryFreeImageUse(DriverContext* ctx);
