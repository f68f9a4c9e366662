// Devmode defaults and validation: the default SettingsBuffer of a new
// context, the private-part validators that decide whether a devmode from
// outside belongs to this driver, model and version, the steps that
// recompute the public fields and the page items from the setting items,
// the data file's Transact rules over every item, and the resolution table.
#pragma once

#include "settings/context.h"
#include "settings/item_table.h"

// Runs the data file's Transact rules of every ItemTable record whose item
// has a feature, in table order.
void DmApplyAllTransacts(DriverContext* ctx);
// The same for one item id (nothing when it has no feature).
void DmApplyItemTransact(DriverContext* ctx, WORD id);
