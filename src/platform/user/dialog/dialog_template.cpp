// Dialog templates: our own small text format, compiled when filed.
//
//   # a comment (also after "//")
//   DIALOG 100 0 0 200 120          id, then x y width height in dialog units
//   STYLE WS_POPUP | WS_CAPTION     optional; default WS_POPUP|WS_CAPTION|WS_SYSMENU
//   EXSTYLE 0                       optional
//   CAPTION "Fixture"               optional
//   {
//     CONTROL 1001 "EDIT" "" 10 10 80 12 WS_TABSTOP | ES_AUTOHSCROLL
//     CONTROL IDOK "BUTTON" "OK" 10 100 50 14 BS_DEFPUSHBUTTON | NOT WS_VISIBLE
//   }
//
// One statement a line. Text is UTF-8 in double quotes with the escapes \"
// \\ \n \t. Styles are numbers or the style names below joined by "|";
// "NOT name" takes a flag away. Controls are WS_CHILD|WS_VISIBLE plus their
// style. A control id is -1 (no id), 0-65535 or one of IDOK..IDNO; ids other
// than -1 are unique within a dialog. Anything else is refused with the line
// and the fault; nothing is read past the end of the text.
#include "dialog/dialog_template.h"

#include <array>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "win/kernel.h"

namespace winsys {

namespace {
// Checked before a control is parsed, so a dialog holds at most 1024 controls; this also bounds
// the pairwise check for repeated ids.
constexpr size_t kMaxControls = 1024;
constexpr size_t kMaxText = 1024;
// Limits both signs in Rect: x and y run from -32767 to 32767, width and height from 0 to 32767.
constexpr long kMaxCoord = 32767;

// A style or id name with its value; the names are compared as views, so
// that a look-up compares lengths before bytes.
struct Flag {
  // Views a string literal, which lives as long as the program, so tables and maps may keep the
  // view without copying the name.
  std::string_view name;
  DWORD value;
};
constexpr Flag kFlags[] = {
    {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
    {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED}, {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
    {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER},
    {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL},
    {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP}, {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
    {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT}, {"DS_SETFONT", DS_SETFONT},
    {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_CONTROL", DS_CONTROL}, {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
    {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON}, {"BS_OWNERDRAW", BS_OWNERDRAW}, {"SS_LEFT", SS_LEFT},
    {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_BITMAP", SS_BITMAP}, {"SS_NOTIFY", SS_NOTIFY},
    {"ES_LEFT", ES_LEFT}, {"ES_MULTILINE", ES_MULTILINE}, {"ES_UPPERCASE", ES_UPPERCASE},
    {"ES_LOWERCASE", ES_LOWERCASE}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_READONLY", ES_READONLY},
    {"ES_NUMBER", ES_NUMBER}, {"LBS_NOTIFY", LBS_NOTIFY}, {"LBS_SORT", LBS_SORT},
    {"LBS_OWNERDRAWFIXED", LBS_OWNERDRAWFIXED}, {"LBS_HASSTRINGS", LBS_HASSTRINGS},
    {"CBS_OWNERDRAWFIXED", CBS_OWNERDRAWFIXED}, {"CBS_HASSTRINGS", CBS_HASSTRINGS},
    {"CBS_SIMPLE", CBS_SIMPLE}, {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_SORT", CBS_SORT}, {"SBS_HORZ", SBS_HORZ}, {"SBS_VERT", SBS_VERT}, {"TBS_HORZ", TBS_HORZ},
    {"TBS_VERT", TBS_VERT}, {"UDS_WRAP", UDS_WRAP}, {"UDS_SETBUDDYINT", UDS_SETBUDDYINT},
    {"UDS_ALIGNRIGHT", UDS_ALIGNRIGHT}, {"UDS_ALIGNLEFT", UDS_ALIGNLEFT}, {"UDS_AUTOBUDDY", UDS_AUTOBUDDY},
    {"UDS_ARROWKEYS", UDS_ARROWKEYS}, {"UDS_HORZ", UDS_HORZ}, {"UDS_NOTHOUSANDS", UDS_NOTHOUSANDS},
    {"TVS_HASBUTTONS", TVS_HASBUTTONS}, {"TVS_HASLINES", TVS_HASLINES}, {"TVS_LINESATROOT", TVS_LINESATROOT},
    {"TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS}, {"LVS_ICON", LVS_ICON}, {"LVS_REPORT", LVS_REPORT},
    {"LVS_SMALLICON", LVS_SMALLICON}, {"LVS_LIST", LVS_LIST}, {"LVS_SINGLESEL", LVS_SINGLESEL},
    {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS}, {"LVS_OWNERDRAWFIXED", LVS_OWNERDRAWFIXED},
    {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER}, {"LVS_NOSORTHEADER", LVS_NOSORTHEADER},
};
constexpr Flag kIds[] = {{"IDOK", IDOK},       {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY},
                         {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},       {"IDNO", IDNO}};

enum class Tok { Word, Number, String, Bar, Open, Close };
// A token of one line: words and numbers as written are views of the
// source text, which outlives the compile; a string is decoded into the
// line's text buffer, where it takes `length` characters from `at`.
struct Token {
  Tok kind;
  std::string_view text;
  // An offset rather than a view, because the buffer may move its memory while later strings of
  // the same line are added.
  size_t at = 0, length = 0;
};

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAlnum(char c) { return IsDigit(c) || IsAlpha(c); }
constexpr bool IsXDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What each byte of a line may continue: a word (letters, digits, '_'), a
// number (letters and digits) or a text's plain run (printable ASCII but
// '"' and '\\'). One table look-up a byte instead of a chain of tests.
enum : uint8_t { kInWord = 1, kInNumber = 2, kInPlainText = 4 };
// Runs at compile time. 'A' gets all three bits (7), '_' gets word and plain text (5), '"' gets 0.
// Bytes from 0x80 up get 0, which ends a plain run and hands them to the UTF-8 decoder.
constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    uint8_t k = 0;
    if (IsAlnum(ch)) k |= kInWord | kInNumber;
    if (ch == '_') k |= kInWord;
    if (c >= 0x20 && c < 0x80 && ch != '"' && ch != '\\') k |= kInPlainText;
    classes[static_cast<size_t>(c)] = k;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();
// The cast to unsigned char matters: where char is signed, a byte such as 0xC3 would otherwise be
// a negative index.
bool ByteIs(char c, uint8_t what) { return (kByteClasses[static_cast<unsigned char>(c)] & what) != 0; }

// The style names by name, made at the first look-up.
const std::unordered_map<std::string_view, DWORD>& FlagsByName() {
  static const std::unordered_map<std::string_view, DWORD> byName = [] {
    std::unordered_map<std::string_view, DWORD> m;
    for (const Flag& f : kFlags) m.emplace(f.name, f.value);
    return m;
  }();
  return byName;
}

}  // namespace

// The caller must make sure that i is less than s.size(). On failure neither i nor `out` has
// changed. Example: E2 82 AC starts with cp = 2 and n = 2, becomes 0x82 after the second byte and
// 0x20AC after the third, and i moves on by 3.
bool DecodeUtf8(std::string_view s, size_t& i, std::u16string& out) {
  auto b = static_cast<unsigned char>(s[i]);
  uint32_t cp;
  size_t n;
  if (b < 0x80) {
    out.push_back(b);
    ++i;
    return true;
  }
  // The lead byte's high bits give n, the number of bytes that follow, and its low bits begin the
  // code point. A stray continuation byte (0x80-0xBF) or a lead from 0xF8 up fits no pattern and
  // is refused.
  if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; n = 1; }
  else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; n = 2; }
  else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; n = 3; }
  else return false;
  // s.size() - i counts the lead byte too, so it must exceed n; this keeps the loop below inside
  // the view.
  if (s.size() - i <= n) return false;
  for (size_t k = 1; k <= n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The smallest code point each length may carry, indexed by n. C0 80 decodes to 0, below 0x80,
  // and is refused as overlong. Surrogate values and anything above 0x10FFFF are refused too.
  static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  // Code points above 0xFFFF become a surrogate pair. U+1F600 leaves 0xF600: the upper part 0x3D
  // gives D83D, the lower ten bits 0x200 give DE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
  i += n + 1;
  return true;
}

namespace {

// Reads one dialog text line by line: Run cuts out a line, Tokenize splits it and Statement acts
// on it. The state is one of three: no dialog (cur_ null), in a header (cur_ set, inBody_ false)
// or in a body (both set). Nothing resets this state at the start of Run, so each compile needs a
// new object.
class Compiler {
 public:
  // With headerOnly the compile ends where the first dialog's body opens:
  // that dialog goes out with its header alone, no controls.
  Compiler(std::string* error, bool headerOnly) : error_(error), headerOnly_(headerOnly) {}

  // Finished dialogs wait in done_ and reach `out` only when the whole text has passed, so a fault
  // on the last line hands out nothing.
  bool Run(std::string_view src, std::vector<DialogTemplate>* out) {
    size_t pos = 0;
    // The "<=" lets an empty text, or the empty piece after a final newline, pass as one empty
    // line. The loop still ends, because pos becomes src.size() + 1 after the last piece.
    while (pos <= src.size()) {
      size_t end = src.find('\n', pos);
      if (end == std::string_view::npos) end = src.size();
      ++line_;
      std::string_view text = src.substr(pos, end - pos);
      // Accepts CRLF line ends; a '\r' left in place would be refused by Tokenize as an unexpected
      // character.
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      // One token list and one text buffer for all lines: they keep their
      // memory.
      toks_.clear();
      // Must be cleared together with toks_, since string tokens are offsets into this buffer.
      texts_.clear();
      if (!Tokenize(text, toks_) || !Statement(toks_)) return false;
      // inBody_ turns true at the first "{", so the dialog in cur_ is the first one and done_ is
      // still empty. Returning here also skips the check for a missing "}".
      if (headerOnly_ && inBody_) {
        out->push_back(std::move(*cur_));
        return true;
      }
      pos = end + 1;
    }
    // A dialog still open at the end of the text is a fault, whether its "}" or even its "{" never
    // came. The second case applies to a header-only compile as well.
    if (cur_) {
      line_ = dialogLine_;  // point at the dialog left open
      return Fail("the dialog " + std::to_string(cur_->id) + " has no closing \"}\"");
    }
    out->insert(out->end(), std::make_move_iterator(done_.begin()), std::make_move_iterator(done_.end()));
    return true;
  }

 private:
  // Returns false so that callers can report and leave in one statement. The line number is that
  // of the line being read, counted from 1, unless Run has set it back to the dialog's own line.
  bool Fail(const std::string& what) {
    *error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  // Spaces are needed only where two words or numbers would run together: "A|B" gives the same
  // three tokens as "A | B". Comment marks inside quotes are plain text, because the string branch
  // consumes everything up to the closing quote.
  bool Tokenize(std::string_view s, std::vector<Token>& toks) {
    size_t i = 0;
    while (i < s.size()) {
      char c = s[i];
      if (c == ' ' || c == '\t') { ++i; continue; }
      // A single '/' starts no comment and ends up as an unexpected character.
      if (c == '#' || (c == '/' && i + 1 < s.size() && s[i + 1] == '/')) break;
      if (c == '|') { toks.push_back({Tok::Bar, s.substr(i, 1)}); ++i; continue; }
      if (c == '{') { toks.push_back({Tok::Open, s.substr(i, 1)}); ++i; continue; }
      if (c == '}') { toks.push_back({Tok::Close, s.substr(i, 1)}); ++i; continue; }
      if (c == '"') {
        // All strings of a line share one buffer, so each records where it starts: "EDIT" followed
        // by "" gives at 0, length 4 and then at 4, length 0.
        Token t{Tok::String, {}, texts_.size(), 0};
        ++i;
        // Leaves only at a closing quote or with a fault, so a text can't run on into the next
        // line.
        for (;;) {
          if (i >= s.size()) return Fail("a text has no closing quote");
          char d = s[i];
          if (d == '"') { ++i; break; }
          // Escapes are taken as pairs, so the quote in \" is consumed here and doesn't end the
          // text.
          if (d == '\\') {
            if (i + 1 >= s.size()) return Fail("a text has no closing quote");
            char e = s[i + 1];
            // None of the four known escapes yields 0, so 0 can stand for an unknown one.
            char16_t v = e == '"' ? u'"' : e == '\\' ? u'\\' : e == 'n' ? u'\n' : e == 't' ? u'\t' : 0;
            if (!v) return Fail(std::string("unknown escape \\") + e);
            texts_.push_back(v);
            i += 2;
            continue;
          }
          // A raw tab is refused as well; it has to be written as \t.
          if (static_cast<unsigned char>(d) < 0x20) return Fail("a control character inside a text");
          // Quotes, backslashes and control characters have been dealt with above, so s[i] belongs
          // to the run and the scan can start at i + 1.
          if (static_cast<unsigned char>(d) < 0x80) {
            // A run of plain ASCII characters goes in at once.
            size_t j = i + 1;
            while (j < s.size() && ByteIs(s[j], kInPlainText)) ++j;
            // Widened in place: an append from a range of chars would first
            // build a temporary text of its own.
            const size_t at = texts_.size();
            texts_.resize(at + (j - i));
            for (size_t k = i; k < j; ++k) texts_[at + (k - i)] = static_cast<char16_t>(s[k]);
            i = j;
          } else if (!DecodeUtf8(s, i, texts_)) {
            return Fail("a text is not valid UTF-8");
          }
          // Counts UTF-16 units, not characters as seen: one above U+FFFF counts as two.
          if (texts_.size() - t.at > kMaxText)
            return Fail("a text is longer than " + std::to_string(kMaxText) + " characters");
        }
        t.length = texts_.size() - t.at;
        toks.push_back(t);
        continue;
      }
      // Letters are let in so that 0x1F is one token, and so that "12ab" reaches Number whole and
      // is named in full in the error.
      if (c == '-' || IsDigit(c)) {
        size_t j = i + 1;
        while (j < s.size() && ByteIs(s[j], kInNumber)) ++j;
        toks.push_back({Tok::Number, s.substr(i, j - i)});
        i = j;
        continue;
      }
      if (IsAlpha(c) || c == '_') {
        size_t j = i + 1;
        while (j < s.size() && ByteIs(s[j], kInWord)) ++j;
        toks.push_back({Tok::Word, s.substr(i, j - i)});
        i = j;
        continue;
      }
      // Bytes outside printable ASCII appear as "?" in the message.
      return Fail(std::string("unexpected character '") + (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e ? std::string("?") : std::string(1, c)) + "'");
    }
    return true;
  }

  // The decoded text of a string token of the current line.
  std::u16string Text(const Token& t) const { return texts_.substr(t.at, t.length); }

  // Takes decimal or 0x hexadecimal with an optional minus, and writes *out only on success.
  // "0x1F" sums as 1 * 16 + 15 = 31; "-0x10" gives -16. `what` names the value in error messages.
  bool Number(const Token& t, long lo, long hi, const char* what, long* out) {
    if (t.kind != Tok::Number)
      return Fail(std::string("expected a number for ") + what + ", found \"" + std::string(t.text) + "\"");
    const std::string_view s = t.text;
    bool neg = s[0] == '-';
    std::string_view digits = s.substr(neg ? 1 : 0);
    int base = 10;
    // Needs a digit after the prefix: a bare "0x" stays decimal and fails at the 'x'.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      digits = digits.substr(2);
    }
    // A lone "-" arrives here with no digits. Leading zeros count towards the ten.
    if (digits.empty() || digits.size() > 10) return Fail("bad number \"" + std::string(s) + "\" for " + what);
    // At most ten digits: the value fits a long long as it is summed.
    long long v = 0;
    for (char c : digits) {
      if (!(base == 16 ? IsXDigit(c) : IsDigit(c))) return Fail("bad number \"" + std::string(s) + "\" for " + what);
      // Setting bit 0x20 turns an upper-case letter into lower case, so 'F' and 'f' both give 5 +
      // 10 = 15.
      v = v * base + (IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (neg) v = -v;
    // The range is tested on the long long, before the value is narrowed to long.
    if (v < lo || v > hi)
      return Fail(std::string(what) + " " + std::string(s) + " is out of range " + std::to_string(lo) + ".." +
                  std::to_string(hi));
    *out = static_cast<long>(v);
    return true;
  }

  // style := term ("|" term)*; term := number | NAME | NOT (number | NAME)
  bool Style(const std::vector<Token>& t, size_t i, DWORD base, DWORD* out) {
    // Terms apply from left to right, so a later one wins. Starting from WS_CHILD|WS_VISIBLE,
    // "BS_DEFPUSHBUTTON | NOT WS_VISIBLE" leaves WS_CHILD|BS_DEFPUSHBUTTON. The sum is kept in v,
    // so a fault leaves *out as it was.
    DWORD v = base;
    if (i >= t.size()) return Fail("expected a style");
    for (;;) {
      bool negate = false;
      if (i < t.size() && t[i].kind == Tok::Word && t[i].text == "NOT") {
        negate = true;
        ++i;
      }
      if (i >= t.size()) return Fail("a style ends after \"NOT\" or \"|\"");
      DWORD f = 0;
      if (t[i].kind == Tok::Number) {
        long n;
        if (!Number(t[i], 0, 0xFFFFFFFFL, "a style", &n)) return false;
        f = static_cast<DWORD>(n);
      } else if (t[i].kind == Tok::Word) {
        const auto& flags = FlagsByName();
        const auto found = flags.find(t[i].text);
        if (found == flags.end()) return Fail("unknown style \"" + std::string(t[i].text) + "\"");
        f = found->second;
      } else {
        return Fail("expected a style, found \"" + std::string(t[i].text) + "\"");
      }
      // Works on bits, not on names. NOT WS_CAPTION also removes WS_BORDER and WS_DLGFRAME, which
      // make it up, and button types merge: BS_DEFPUSHBUTTON (1) | BS_CHECKBOX (2) is 3,
      // BS_AUTOCHECKBOX.
      v = negate ? (v & ~f) : (v | f);
      // The end is accepted only straight after a term; after a "|" the loop goes round once more
      // and fails there.
      if (++i == t.size()) break;
      if (t[i].kind != Tok::Bar)
        return Fail("expected \"|\" between styles, found \"" + std::string(t[i].text) + "\"");
      ++i;
    }
    *out = v;
    return true;
  }

  // Reads the four tokens from t[i] on and ignores any after them; callers check the token count
  // themselves. The outputs are written only once all four numbers have passed.
  bool Rect(const std::vector<Token>& t, size_t i, int* x, int* y, int* cx, int* cy) {
    if (i + 4 > t.size()) return Fail("expected x, y, width and height");
    long v[4];
    const char* names[] = {"x", "y", "width", "height"};
    for (int k = 0; k < 4; ++k)
      if (!Number(t[i + static_cast<size_t>(k)], k < 2 ? -kMaxCoord : 0, kMaxCoord, names[k], &v[k])) return false;
    *x = static_cast<int>(v[0]);
    *y = static_cast<int>(v[1]);
    *cx = static_cast<int>(v[2]);
    *cy = static_cast<int>(v[3]);
    return true;
  }

  // Acts on one line's tokens and is the place where a dialog is opened, filled and closed. Blank
  // lines and lines with only a comment have no tokens and pass in any state.
  bool Statement(std::vector<Token>& t) {
    if (t.empty()) return true;
    const Token& head = t[0];
    if (head.kind == Tok::Open) {
      if (!cur_ || inBody_) return Fail("\"{\" outside a dialog");
      if (t.size() > 1) return Fail("\"{\" stands on a line of its own");
      inBody_ = true;
      return true;
    }
    if (head.kind == Tok::Close) {
      if (!inBody_) return Fail("\"}\" without \"{\"");
      if (t.size() > 1) return Fail("\"}\" stands on a line of its own");
      // inBody_ implies that cur_ is set, so it can be dereferenced. Resetting it afterwards is
      // what lets the next DIALOG line in.
      done_.push_back(std::move(*cur_));
      cur_.reset();
      inBody_ = false;
      return true;
    }
    if (head.kind != Tok::Word) return Fail("expected DIALOG, STYLE, EXSTYLE, CAPTION or CONTROL");
    if (head.text == "DIALOG") {
      if (cur_) return Fail("DIALOG inside another dialog");
      if (t.size() != 6) return Fail("DIALOG takes an id, x, y, width and height");
      long id;
      // 0 is refused as an id, and the upper limit makes the cast to WORD below lossless.
      if (!Number(t[1], 1, 65535, "the dialog id", &id)) return false;
      // Looking through the finished dialogs is enough, because no other dialog is open at this
      // point.
      for (auto& d : done_)
        if (d.id == id) return Fail("the dialog " + std::to_string(id) + " is defined twice");
      cur_ = std::make_unique<DialogTemplate>();
      dialogLine_ = line_;
      cur_->id = static_cast<WORD>(id);
      cur_->style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
      return Rect(t, 2, &cur_->x, &cur_->y, &cur_->cx, &cur_->cy);
    }
    if (head.text == "STYLE" || head.text == "EXSTYLE" || head.text == "CAPTION") {
      if (!cur_ || inBody_) return Fail(std::string(head.text) + " belongs between DIALOG and \"{\"");
      if (head.text == "CAPTION") {
        if (t.size() != 2 || t[1].kind != Tok::String) return Fail("CAPTION takes one quoted text");
        cur_->caption = Text(t[1]);
        return true;
      }
      // The base is 0, not the present style, so STYLE replaces the default altogether: "STYLE NOT
      // WS_SYSMENU" gives 0, not the default without its system menu. A second STYLE line likewise
      // replaces the first.
      return Style(t, 1, 0, head.text == "STYLE" ? &cur_->style : &cur_->exStyle);
    }
    if (head.text == "CONTROL") {
      if (!inBody_) return Fail("CONTROL outside a dialog's \"{ }\"");
      if (cur_->controls.size() >= kMaxControls)
        return Fail("more than " + std::to_string(kMaxControls) + " controls in one dialog");
      if (t.size() < 8) return Fail("CONTROL takes an id, a class, a text, x, y, width, height and a style");
      ControlTemplate c;
      long id = 0;
      bool named = false;
      // A word that is not in kIds falls through to Number, which refuses it and quotes it in the
      // error.
      if (t[1].kind == Tok::Word)
        for (const Flag& f : kIds)
          if (t[1].text == f.name) {
            id = static_cast<long>(f.value);
            named = true;
            break;
          }
      if (!named && !Number(t[1], -1, 65535, "the control id", &id)) return false;
      // -1 means no id, so any number of controls may share it.
      if (id != -1)
        for (auto& o : cur_->controls)
          if (o.id == id) return Fail("the control id " + std::to_string(id) + " is used twice");
      // The class must not be empty; the control's own text may be.
      if (t[2].kind != Tok::String || t[2].length == 0) return Fail("expected the control's class in quotes");
      if (t[3].kind != Tok::String) return Fail("expected the control's text in quotes");
      c.id = static_cast<int>(id);
      c.cls = Text(t[2]);
      c.text = Text(t[3]);
      if (!Rect(t, 4, &c.x, &c.y, &c.cx, &c.cy)) return false;
      c.style = WS_CHILD | WS_VISIBLE;
      // Tokens 0 to 7 are the keyword, id, class, text and four numbers, so a style starts at
      // index 8 and may be left out. Passing c.style as the base lets NOT remove the preset
      // WS_VISIBLE.
      if (t.size() > 8 && !Style(t, 8, c.style, &c.style)) return false;
      // Puts WS_CHILD back if the style took it away with NOT.
      c.style |= WS_CHILD;
      cur_->controls.push_back(std::move(c));
      return true;
    }
    return Fail("unknown statement \"" + std::string(head.text) + "\"");
  }

  // Borrowed from the caller, and written only by Fail.
  std::string* error_;
  bool headerOnly_;
  int line_ = 0;
  // The line of the latest DIALOG statement, kept for the error about a dialog left open.
  int dialogLine_ = 0;
  // The dialog being read: set by DIALOG, moved to done_ by "}".
  std::unique_ptr<DialogTemplate> cur_;
  bool inBody_ = false;
  std::vector<Token> toks_;
  std::u16string texts_;
  std::vector<DialogTemplate> done_;
};

struct TemplateStore {
  // Keyed by module and id, so two modules can use the same id. Map entries keep their address
  // while others are added, which FindDialogTemplate relies on when it returns a pointer.
  std::map<std::pair<HINSTANCE, WORD>, DialogTemplate> byId;
  std::string lastError;
};

TemplateStore& Store() {
  static TemplateStore store;
  return store;
}
}  // namespace

namespace {

// Compiles into a local list, so `out` keeps its old contents on a fault and has them replaced,
// not extended, on success.
bool Compile(std::string_view source, bool headerOnly, std::vector<DialogTemplate>* out, std::string* error) {
  std::vector<DialogTemplate> result;
  Compiler c(error, headerOnly);
  if (!c.Run(source, &result)) return false;
  *out = std::move(result);
  return true;
}

}  // namespace

bool CompileDialogTemplates(std::string_view source, std::vector<DialogTemplate>* out, std::string* error) {
  return Compile(source, false, out, error);
}

bool CompileDialogHeader(std::string_view source, std::vector<DialogTemplate>* out, std::string* error) {
  return Compile(source, true, out, error);
}

// The pointer refers to the store's own entry. It lasts until ResetTemplates; filing the same
// module and id again changes the contents behind it.
const DialogTemplate* FindDialogTemplate(HINSTANCE inst, WORD id) {
  auto& m = Store().byId;
  auto it = m.find({inst, id});
  return it == m.end() ? nullptr : &it->second;
}

// Ends the life of every pointer got from FindDialogTemplate and empties the string behind
// PlatUserTemplateError.
void ResetTemplates() {
  Store().byId.clear();
  Store().lastError.clear();
}

}  // namespace winsys

using namespace winsys;

// Files all dialogs of a zero-terminated text or none: the store is touched only after the whole
// text has compiled. The reason for a refusal is kept for PlatUserTemplateError.
WINUSERAPI BOOL PlatUserAddDialogTemplates(HINSTANCE inst, const char* source) {
  TemplateStore& st = Store();
  if (!source) {
    st.lastError = "no template text";
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<DialogTemplate> dialogs;
  if (!CompileDialogTemplates(source, &dialogs, &st.lastError)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  st.lastError.clear();
  // A dialog already filed under the same module and id is replaced. d.id is still intact when the
  // key is built, since std::move is only a cast and the contents move in the assignment itself.
  for (auto& d : dialogs) st.byId[{inst, d.id}] = std::move(d);
  return TRUE;
}

// Empty after a successful call. The pointer is into the stored string, so copy the text before
// templates are added or reset again.
WINUSERAPI const char* PlatUserTemplateError() { return Store().lastError.c_str(); }
