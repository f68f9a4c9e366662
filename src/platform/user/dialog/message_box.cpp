// Message boxes, answered by the script a test sets up and recorded. A box
// never waits: it takes the next expectation at once. A box that no
// expectation matches gets the answer Esc would give and is marked
// unexpected, so the test that did not foresee it can fail.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "win/kernel.h"

namespace winsys {

namespace {
struct Expectation {
  bool anyText;
  std::u16string textPart;
  int answer;
};

struct Shown {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
  int answer;
  bool expected;
};

struct Boxes {
  std::deque<Expectation> script;
  std::deque<Shown> shown;  // deque: records keep their address as boxes are added
  UINT beeps = 0;
};

Boxes& B() {
  static Boxes boxes;
  return boxes;
}

std::vector<int> Buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
  }
  return {IDOK};
}

int EscapeAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
  }
  return IDCANCEL;
}
}  // namespace

void ResetMessageBoxes() {
  B().script.clear();
  B().shown.clear();
  B().beeps = 0;
}

}  // namespace winsys

using namespace winsys;

WINUSERAPI int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Boxes& b = B();
  Shown s{owner, Copy(text), caption ? Copy(caption) : std::u16string(u"Error"), type, EscapeAnswer(type), false};
  if (!b.script.empty()) {
    Expectation e = b.script.front();
    b.script.pop_front();
    std::vector<int> allowed = Buttons(type);
    bool matches = e.anyText || s.text.find(e.textPart) != std::u16string::npos;
    bool valid = std::find(allowed.begin(), allowed.end(), e.answer) != allowed.end();
    if (matches && valid) {
      s.answer = e.answer;
      s.expected = true;
    }
  }
  b.shown.push_back(std::move(s));
  return b.shown.back().answer;
}

WINUSERAPI void PlatUserExpectMessageBox(LPCWSTR textPart, int answer) {
  B().script.push_back(Expectation{textPart == nullptr, Copy(textPart), answer});
}

// No sound: the beep is counted.
WINUSERAPI BOOL MessageBeep(UINT) {
  ++B().beeps;
  return TRUE;
}

WINUSERAPI UINT PlatUserBeepCount() { return B().beeps; }

WINUSERAPI UINT PlatUserMessageBoxCount() { return static_cast<UINT>(B().shown.size()); }

WINUSERAPI BOOL PlatUserMessageBoxAt(UINT index, PlatMessageBoxRecord* out) {
  if (!out || index >= B().shown.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Shown& s = B().shown[index];
  *out = PlatMessageBoxRecord{s.owner, s.text.c_str(), s.caption.c_str(), s.type, s.answer, s.expected ? TRUE : FALSE};
  return TRUE;
}

WINUSERAPI UINT PlatUserPendingMessageBoxes() { return static_cast<UINT>(B().script.size()); }
