// The item list of list boxes and combo boxes.
#include "controls/item_list.h"

#include <algorithm>

namespace winsys {

namespace {
// Folds ASCII letters only; "é" and "É" stay different.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// The first differing character decides; if there is none, the shorter text comes first, so "ab"
// sorts before "ABC".
int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (Fold(a[i]) != Fold(b[i])) return Fold(a[i]) < Fold(b[i]) ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsNoCase(const std::u16string& s, const std::u16string& prefix) {
  return s.size() >= prefix.size() && CompareNoCase(s.substr(0, prefix.size()), prefix) == 0;
}
}  // namespace

int ItemList::Add(const char16_t* text, bool sorted) {
  Item item{text ? text : u"", 0};
  size_t at = items_.size();
  // upper_bound relies on the items already being in this order, and puts a text after its equals:
  // "APPLE" added to "Apple", "pear" lands at 1.
  if (sorted)
    at = static_cast<size_t>(std::upper_bound(items_.begin(), items_.end(), item,
                                              [](const Item& a, const Item& b) {
                                                return CompareNoCase(a.text, b.text) < 0;
                                              }) -
                             items_.begin());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  // Keeps the same item selected: with sel 2, an item added at 1 makes it 3. A sel of -1 stays, as
  // `at` is at least 0.
  if (sel >= static_cast<int>(at)) ++sel;
  return static_cast<int>(at);
}

// Both -1 and Count() append; sorting is not considered.
int ItemList::Insert(int index, const char16_t* text) {
  if (index == -1) index = Count();
  if (index < 0 || index > Count()) return -1;
  items_.insert(items_.begin() + index, Item{text ? text : u"", 0});
  if (sel >= index) ++sel;
  return index;
}

int ItemList::Remove(int index) {
  if (!Valid(index)) return -1;
  items_.erase(items_.begin() + index);
  if (sel == index)
    sel = -1;
  else if (sel > index)
    --sel;
  // Keeps `top` from pointing past the last item, and at 0 once the list is empty.
  top = std::min(top, std::max(Count() - 1, 0));
  return Count();
}

void ItemList::Clear() {
  items_.clear();
  sel = -1;
  top = 0;
}

bool ItemList::SetData(int index, LPARAM data) {
  if (!Valid(index)) return false;
  items_[static_cast<size_t>(index)].data = data;
  return true;
}

int ItemList::Find(int start, const char16_t* text, bool exact) const {
  if (!text || items_.empty()) return -1;
  std::u16string want = text;
  int n = Count();
  // The search begins after `start` and wraps, testing `start` itself last: with 3 items and start
  // 1 the order is 2, 0, 1.
  int from = (start < -1 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    const auto& s = items_[static_cast<size_t>(i)].text;
    if (exact ? CompareNoCase(s, want) == 0 : StartsNoCase(s, want)) return i;
  }
  return -1;
}

// Returns the length without the terminator, so `out` needs room for one character more; a null
// `out` asks just for the length.
int ItemList::CopyText(int index, char16_t* out) const {
  if (!Valid(index)) return -1;
  const auto& s = items_[static_cast<size_t>(index)].text;
  if (out) {
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = 0;
  }
  return static_cast<int>(s.size());
}

}  // namespace winsys
