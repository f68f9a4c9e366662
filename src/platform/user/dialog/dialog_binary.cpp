// In-memory dialog templates (DLGTEMPLATE, win/dialogs.h): the binary form a
// program builds itself, for instance a plug-in handing the sheet a page of
// its own. Read into the same compiled form as the filed text templates, so
// the dialog manager builds both alike. The reader never goes past its
// limit: the template has no length of its own, and a broken one must end
// in a refusal, not in a read through the caller's memory.
#include <cstring>

#include "dialog/dialog_template.h"
#include "win/dialogs.h"

namespace winsys {

namespace {

// As for the text form: a dialog of more items than this is refused.
constexpr size_t kMaxItems = 1024;
// Ordinal marker of a menu, class or text field.
constexpr WORD kOrdinal = 0xFFFF;
// The first WORDs of an extended template (DLGTEMPLATEEX): version 1 and
// the signature. Not read here.
constexpr WORD kExtendedSignature = 0xFFFF;

// The predefined control classes of an item's class ordinal.
const char16_t* ClassOfAtom(WORD atom) {
  switch (atom) {
    case 0x80: return u"BUTTON";
    case 0x81: return u"EDIT";
    case 0x82: return u"STATIC";
    case 0x83: return u"LISTBOX";
    case 0x84: return u"SCROLLBAR";
    case 0x85: return u"COMBOBOX";
    default: return nullptr;
  }
}

struct Reader {
  const BYTE* base;
  size_t limit;
  size_t at = 0;

  bool Word(WORD* out) {
    if (at + 2 > limit) return false;
    std::memcpy(out, base + at, 2);
    at += 2;
    return true;
  }
  bool Bytes(void* out, size_t n) {
    if (at + n > limit) return false;
    std::memcpy(out, base + at, n);
    at += n;
    return true;
  }
  // A NUL-terminated UTF-16 string, its first unit already read.
  bool String(WORD first, std::u16string* out) {
    out->clear();
    for (WORD c = first; c != 0;) {
      out->push_back(static_cast<char16_t>(c));
      if (!Word(&c)) return false;
    }
    return true;
  }
  // A field that is empty (0x0000), an ordinal (0xFFFF, WORD) or a string.
  bool Field(bool* isOrdinal, WORD* ordinal, std::u16string* text) {
    WORD first = 0;
    *isOrdinal = false;
    text->clear();
    if (!Word(&first)) return false;
    if (first == kOrdinal) {
      *isOrdinal = true;
      return Word(ordinal);
    }
    return String(first, text);
  }
  bool AlignTo(size_t n) {
    const size_t next = (at + n - 1) / n * n;
    if (next > limit) return false;
    at = next;
    return true;
  }
};

}  // namespace

bool ReadBinaryDialogTemplate(const void* data, size_t limit, DialogTemplate* out) {
  if (data == nullptr || out == nullptr) return false;
  Reader r{static_cast<const BYTE*>(data), limit};
  DLGTEMPLATE head;
  if (!r.Bytes(&head, sizeof head)) return false;
  WORD firstTwo[2];
  std::memcpy(firstTwo, &head, sizeof firstTwo);
  if (firstTwo[0] == 1 && firstTwo[1] == kExtendedSignature) return false;
  if (head.cdit > kMaxItems || head.cx < 0 || head.cy < 0) return false;
  DialogTemplate t;
  t.style = head.style;
  t.exStyle = head.dwExtendedStyle;
  t.x = head.x;
  t.y = head.y;
  t.cx = head.cx;
  t.cy = head.cy;
  bool ordinal = false;
  WORD number = 0;
  std::u16string text;
  // The menu and the window class are read past: dialogs here have no menu
  // bar and are always of the dialog class.
  if (!r.Field(&ordinal, &number, &text) || !r.Field(&ordinal, &number, &text)) return false;
  if (!r.Field(&ordinal, &number, &t.caption) || ordinal) return false;
  if (head.style & DS_SETFONT) {
    // The font is the window system's one UI font, whatever is named.
    WORD points = 0, first = 0;
    if (!r.Word(&points) || !r.Word(&first) || !r.String(first, &text)) return false;
  }
  for (WORD i = 0; i < head.cdit; ++i) {
    DLGITEMTEMPLATE item;
    if (!r.AlignTo(4) || !r.Bytes(&item, sizeof item)) return false;
    if (item.cx < 0 || item.cy < 0) return false;
    ControlTemplate c;
    c.id = item.id == 0xFFFF ? -1 : item.id;
    c.style = item.style | WS_CHILD;
    c.exStyle = item.dwExtendedStyle;
    c.x = item.x;
    c.y = item.y;
    c.cx = item.cx;
    c.cy = item.cy;
    if (!r.Field(&ordinal, &number, &c.cls)) return false;
    if (ordinal) {
      const char16_t* cls = ClassOfAtom(number);
      if (cls == nullptr) return false;
      c.cls = cls;
    } else if (c.cls.empty()) {
      return false;
    }
    // A text given as an ordinal names a resource (a static's picture):
    // the control gets no text.
    if (!r.Field(&ordinal, &number, &c.text)) return false;
    WORD extra = 0;
    if (!r.Word(&extra) || r.at + extra > limit) return false;
    r.at += extra;
    t.controls.push_back(std::move(c));
  }
  *out = std::move(t);
  return true;
}

}  // namespace winsys
