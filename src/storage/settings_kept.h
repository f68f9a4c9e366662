// A trial on the live settings that must leave them as they were (list
// walks and refreshes, loading a preset or a quality set's base to read a
// value): the settings bytes, RefreshFlags, the changed word and the item
// states are copied in and put back byte for byte. An undo snapshot would
// hand back copies of the font tables under new handles, so the bytes
// would differ.
#pragma once

#include <cstring>
#include <vector>

#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/snapshots.h"

class SettingsKept {
 public:
  explicit SettingsKept(DriverContext* ctx)
      : ctx_(ctx),
        settings_(ctx->settings, ctx->settings + kDmSettingsBufferSize),
        refresh_(ctx->work ? ctx->work->refreshFlags : 0),
        changed_(ctx->work ? ctx->work->changed : 0),
        states_(CtxSaveItemStates(ctx)) {}
  ~SettingsKept() {
    std::memcpy(ctx_->settings, settings_.data(), settings_.size());
    if (ctx_->work) {
      ctx_->work->refreshFlags = refresh_;
      ctx_->work->changed = changed_;
    }
    CtxRestoreItemStates(ctx_, states_);
  }
  SettingsKept(const SettingsKept&) = delete;
  SettingsKept& operator=(const SettingsKept&) = delete;

 private:
  DriverContext* ctx_;
  std::vector<BYTE> settings_;
  DWORD refresh_;
  LONG changed_;
  ItemStateBlock* states_;
};
