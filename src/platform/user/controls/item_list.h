// The item list that list boxes and combo boxes share: texts with item
// data, an optional sorted order, one selection and prefix search.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace winsys {

struct Item {
  std::u16string text;
  LPARAM data = 0;
};

class ItemList {
 public:
  // Adds at the end, or in sorted place; returns the index.
  int Add(const char16_t* text, bool sorted);
  // Inserts before index (-1: at the end); -1 when index is out of range.
  int Insert(int index, const char16_t* text);
  // Removes one; the count left, or -1 when index is out of range.
  int Remove(int index);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  const Item* At(int index) const { return Valid(index) ? &items_[static_cast<size_t>(index)] : nullptr; }
  bool SetData(int index, LPARAM data);
  // Case-insensitive search after `start` (-1: from the top), wrapping;
  // -1 when none.
  int Find(int start, const char16_t* text, bool exact) const;
  // Copies item text into out (unbounded, as the messages define); -1 when
  // index is out of range.
  int CopyText(int index, char16_t* out) const;

  int sel = -1;
  int top = 0;

 private:
  std::vector<Item> items_;
};

}  // namespace winsys
