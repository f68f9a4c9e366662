// Presets stored as the sheets store them: a user file of the data folder
// picked for each, its entry appended to the printer's preset list, and the
// context's current settings saved into it with the name and comment.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "modules/preset_module.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/snapshots.h"
#include "storage/data_dirs.h"
#include "storage/user_lists.h"

struct StoredPreset {
  std::u16string name;
  std::u16string comment;
  // Changes the settings the preset is saved with (null: as they are).
  std::function<void(DriverContext*)> settings;
};

// Replaces the printer's preset list by these presets; the context's
// settings are put back afterwards.
inline void StorePresets(DriverContext* ctx, HANDLE printer, const std::vector<StoredPreset>& presets) {
  ASSERT_EQ(DirCreateMachineDataFor(printer), 1);
  PresetClearList(ctx);
  std::vector<BYTE> kept(ctx->settings, ctx->settings + kDmSettingsBufferSize);
  for (size_t i = 0; i < presets.size(); ++i) {
    const StoredPreset& p = presets[i];
    WCHAR file[kPathChars] = {};
    ASSERT_EQ(PresetMakeUserFileName(ctx, file), 1);
    ASSERT_EQ(PresetAppendEntry(ctx, file, p.name.c_str(), p.comment.c_str()), 1);
    if (p.settings) p.settings(ctx);
    ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), p.name.c_str());
    ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmPresetComment), p.comment.c_str());
    ASSERT_EQ(PresetSave(ctx, static_cast<int>(i)), 1);
    std::copy(kept.begin(), kept.end(), ctx->settings);
  }
  ASSERT_EQ(PresetGetCount(ctx), static_cast<int>(presets.size()));
}

// The context's settings as bytes, with the font tables' handles left out
// and the tables' font names added: an undo level hands the tables back as
// copies under new handles, so their contents are compared by name.
inline std::vector<BYTE> SettingsContent(DriverContext* ctx) {
  std::vector<BYTE> bytes(ctx->settings, ctx->settings + kDmSettingsBufferSize);
  for (WORD id : {ItemId::zdmFontTable, ItemId::zdmDeviceFont, ItemId::zdmOptionFont, ItemId::zdmInstOptionFont}) {
    ItemRecord* rec = ItemFindById(ctx, id);
    BYTE* at = rec != nullptr ? ItemValueAddress(ctx, rec) : nullptr;
    if (at != nullptr) std::fill_n(bytes.begin() + (at - ctx->settings), sizeof(DWORD), BYTE{0});
  }
  for (int n = 0; n < CtxGetDeviceFontCount(ctx); ++n) {
    WCHAR name[64] = {};
    const int chars = CtxGetDeviceFontName(ctx, n, name, 64);
    bytes.insert(bytes.end(), reinterpret_cast<BYTE*>(name), reinterpret_cast<BYTE*>(name + chars));
  }
  return bytes;
}
