// Lookups over the static item catalogue and the name tables of the
// data-file vocabulary (item_table.h holds the records and the tables).
// The searches keep the first match, first table first.
#pragma once

#include <cstdint>

#include "settings/item_table.h"

// Static record of an id in O(1) (the two dense runs), or null for a non-item id.
const ItemStaticRecord* ItemFindStaticById(uint16_t id);

// Name lookups over the static tables; context-free (the Ctx* wrappers of
// the item store take a context).

// FeatureNameEntry with this key, or null.
const FeatureNameEntry* ItemFindFeatureNameByKey(uint16_t key);
// FeatureNameEntry with exactly this ANSI name, or null (null name gives null).
const FeatureNameEntry* ItemFindFeatureName(const char* name);
// ValueNameEntry of (item id, shown value id), first table first, or null.
const ValueNameEntry* ItemFindValueName(uint16_t itemId, int32_t shownId);
// ValueNameEntry with exactly this ANSI name, first table first, or null.
const ValueNameEntry* ItemFindValueByName(const char* name);
// MessageNameEntry with this key, or null.
const MessageNameEntry* ItemFindMessageByKey(uint16_t key);
// MessageNameEntry with exactly this ANSI name, or null.
const MessageNameEntry* ItemFindMessageByName(const char* name);
