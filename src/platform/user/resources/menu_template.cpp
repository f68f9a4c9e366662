// The compiler of menu text (see menu_template.h).
#include "resources/menu_template.h"

#include <cstdlib>

#include "dialog/dialog_template.h"
#include "win/menus.h"

namespace winsys {

namespace {
// Compiles the text of one menu into a tree of items, a line at a time. Split cuts a line into
// words and an optional quoted text, and Run acts on the first word, keeping a stack of open item
// lists to which new items go. Any fault goes through Fail, which names the current line and ends
// the compile. The line and item counts live in the object, so each source needs a new compiler.
constexpr size_t kMaxDepth = 8;
constexpr size_t kMaxItems = 1024;
constexpr size_t kMaxText = 256;

class MenuCompiler {
 public:
  explicit MenuCompiler(std::string* error) : error_(error) {}

  bool Run(std::string_view src, MenuTemplate* out) {
    MenuTemplate menu;
    bool haveMenu = false, closed = false;
    // The open popups, innermost last; the menu itself is the first level.
    std::vector<std::vector<MenuTemplateItem>*> open;
    bool wantOpen = false;
    size_t pos = 0;
    while (pos <= src.size()) {
      size_t end = src.find('\n', pos);
      if (end == std::string_view::npos) end = src.size();
      ++line_;
      std::string_view text = src.substr(pos, end - pos);
      pos = end + 1;
      std::vector<std::string> words;
      std::u16string str;
      bool hasStr = false;
      if (!Split(text, words, str, hasStr)) return false;
      // Skipped before the state checks, so blank and comment lines may stand between a POPUP and
      // its "{" or after the last "}".
      if (words.empty() && !hasStr) continue;
      const std::string& w = words.empty() ? std::string() : words[0];
      if (closed) return Fail("text after the end of the menu");
      if (wantOpen) {
        if (w != "{" || words.size() != 1 || hasStr) return Fail("\"{\" expected");
        wantOpen = false;
        continue;
      }
      if (w == "MENU") {
        if (haveMenu) return Fail("a second MENU");
        unsigned long id;
        if (words.size() != 2 || hasStr || !Number(words[1], &id)) return Fail("MENU takes one id, 0-65535");
        menu.id = static_cast<WORD>(id);
        haveMenu = true;
        open.push_back(&menu.items);
        wantOpen = true;
      } else if (w == "}") {
        if (open.empty() || words.size() != 1 || hasStr) return Fail("unexpected \"}\"");
        open.pop_back();
        // Popping the first level closes the menu itself; from then on only blank and comment
        // lines are accepted.
        if (open.empty()) closed = true;
      } else if (w == "POPUP" || w == "MENUITEM") {
        if (open.empty()) return Fail(w + " outside a menu");
        // Counts popups and separators too, over all levels: item 1024 passes and the next is
        // refused.
        if (++count_ > kMaxItems) return Fail("more than 1024 items");
        MenuTemplateItem item;
        if (w == "MENUITEM" && !hasStr && words.size() == 2 && words[1] == "SEPARATOR") {
          item.flags = MF_SEPARATOR;
          open.back()->push_back(std::move(item));
          continue;
        }
        if (!hasStr) return Fail(w + " needs a text in double quotes");
        item.text = str;
        // The first option's place in words, which do not hold the quoted text: MENUITEM "Delete"
        // 102 GRAYED gives MENUITEM, 102, GRAYED, so its options start at 2, a popup's at 1.
        size_t at = 1;
        if (w == "MENUITEM") {
          unsigned long id;
          if (words.size() < 2 || !Number(words[1], &id)) return Fail("MENUITEM needs an id, 0-65535");
          item.id = static_cast<UINT>(id);
          at = 2;
        } else {
          item.flags |= MF_POPUP;
        }
        for (; at < words.size(); ++at) {
          if (words[at] == "GRAYED") item.flags |= MF_GRAYED;
          else if (words[at] == "DISABLED") item.flags |= MF_DISABLED;
          else if (words[at] == "CHECKED") item.flags |= MF_CHECKED;
          else return Fail("unknown option \"" + words[at] + "\"");
        }
        open.back()->push_back(std::move(item));
        if (w == "POPUP") {
          if (open.size() >= kMaxDepth) return Fail("popups nest deeper than 8");
          // Points into the item just stored, so it must follow the push_back. It stays good
          // because items are added only to the innermost list: the list holding this popup cannot
          // grow until its "}".
          open.push_back(&open.back()->back().items);
          wantOpen = true;
        }
      } else {
        return Fail("unknown statement \"" + w + "\"");
      }
    }
    // Reached only when every line was accepted; the caller's menu is written after these last
    // checks, so a fault leaves it untouched.
    if (!haveMenu) return Fail("no MENU");
    if (!closed) return Fail("the menu has no closing \"}\"");
    *out = std::move(menu);
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    *error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  static bool Number(const std::string& s, unsigned long* out) {
    // Five digits at most keep strtoul from overflowing; 99999 still gets through here and is
    // refused by the range check below.
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
      if (c < '0' || c > '9') return false;
    *out = std::strtoul(s.c_str(), nullptr, 10);
    return *out <= 0xFFFF;
  }

  // Words separated by blanks, and at most one quoted text (which must
  // follow the first word). A '#' outside the text starts a comment.
  bool Split(std::string_view s, std::vector<std::string>& words, std::u16string& str, bool& hasStr) {
    // Lines are cut at the line feed alone, so text with CRLF ends leaves a carriage return here
    // that would otherwise join the last word.
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    size_t i = 0;
    while (i < s.size()) {
      char c = s[i];
      if (c == ' ' || c == '\t') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        // Exactly one word must come first, so MENUITEM 101 "Store" is refused, and so is a second
        // text.
        if (hasStr || words.size() != 1) return Fail("a text is out of place");
        hasStr = true;
        ++i;
        bool ended = false;
        while (i < s.size()) {
          char d = s[i];
          if (d == '"') {
            ended = true;
            ++i;
            break;
          }
          if (d == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '"' && s[i + 1] != '\\')) return Fail("unknown escape in a text");
            str.push_back(static_cast<char16_t>(s[i + 1]));
            i += 2;
          } else if (!DecodeUtf8(s, i, str)) {
            return Fail("a text is not valid UTF-8");
          }
          // Measured in UTF-16 units after decoding, so an escaped quote counts as one.
          if (str.size() > kMaxText) return Fail("a text longer than 256 characters");
        }
        if (!ended) return Fail("a text has no closing quote");
      } else {
        // The character here is no blank, quote or '#', so at least one is taken and the loop
        // moves on. A word also ends at a quote or '#': POPUP"Presets" reads the same as with a
        // blank between.
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '"' && s[i] != '#') ++i;
        words.emplace_back(s.substr(start, i - start));
      }
    }
    return true;
  }

  std::string* error_;
  size_t line_ = 0;
  size_t count_ = 0;
};
}  // namespace

// On a fault the message is written through error, which must therefore not be null.
bool CompileMenuTemplate(std::string_view source, MenuTemplate* out, std::string* error) {
  return MenuCompiler(error).Run(source, out);
}

}  // namespace winsys
