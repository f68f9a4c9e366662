// Reader of the GDI player's page scripts (format in README.md): turns each
// drawing command into a PlayCommand that carries the pen, brush, clip and
// mix in force, so a page can be replayed into every band unchanged.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "gdiplay/gdiplay.h"

namespace gdiplay {

namespace {

// Coordinates beyond this many pixels would overflow FIX 28.4.
constexpr double kMaxCoord = 100000000.0;

// The comma-separated pieces of a list value, as a stream read with
// getline(',') gives them: an empty value has none, an empty piece between
// commas is kept, a trailing comma adds none. A plain split: a string
// stream would set up the C++ locale for one short line.
std::vector<std::string> CommaPieces(std::string_view s) {
  // An empty piece is kept and a trailing comma adds nothing: "3,,1," gives "3", "" and "1",
  // because pos then equals the size and the loop ends. What an empty piece means is left to the
  // caller: Pen refuses it, Clip skips it.
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t comma = s.find(',', pos);
    if (comma == std::string_view::npos) {
      pieces.emplace_back(s.substr(pos));
      break;
    }
    pieces.emplace_back(s.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return pieces;
}

// isspace in the C locale the player runs in, without the call.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// key stays empty for a bare word. quoted is set by a quote anywhere in the word, so name="My doc"
// gives key name, value My doc and quoted true. Text needs the flag to tell a string from a number
// or a switch of the same spelling.
struct Token {
  std::string key;    // "key" of key=value, else empty
  std::string value;  // the value, or the whole word
  bool quoted = false;
};

// Line cuts a line into commands, Tokenize cuts a command into words and One picks the handler.
// Setting commands change the state below; drawing commands take a copy of it through Command. The
// first failure ends the parse, so a handler need not undo what it has already changed.
struct Parser {
  PlayScript* out;
  std::string* error;
  int line = 0;
  bool in_page = false;
  bool done = false;
  // State in force.
  PlayPen pen;
  PlayBrush brush;
  bool clipped = false;
  std::vector<RECTL> clip;
  ULONG clip_uniq = 0;
  bool clip_uniq_set = false;
  ULONG path_batch = 0;
  ULONG clip_batch = 0;
  // Foreground code in the low byte, background code in the next one, as the mix command builds
  // it: 13 in both.
  MIX mix = 0x0D0D;
  FLONG fill_mode = FP_ALTERNATEMODE;
  PlayFont font;
  // Set by reset and handed over to the next page, which clears it. If it is still set when the
  // text ends, the script is refused.
  bool reset_pending = false;

  // Returns false so that a caller can write return Fail(...). A later call replaces the message
  // of an earlier one: when Number has failed inside Pen, the text reported is "bad pen width"
  // with the same line number.
  bool Fail(const std::string& what) {
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  // The words of one command. A word is read into its token in place: most
  // are plain, and a key=value word moves what was read into the key.
  static bool Tokenize(std::string_view cmd, std::vector<Token>& toks, std::string& why) {
    size_t i = 0;
    while (i < cmd.size()) {
      while (i < cmd.size() && IsSpace(cmd[i])) ++i;
      if (i >= cmd.size()) break;
      // The reference stays valid while the word is read, since the vector next grows when the
      // following word starts. The token exists before any character is read, so "" still gives a
      // word, with an empty value and quoted set.
      Token& t = toks.emplace_back();
      std::string& word = t.value;
      bool in_quote = false;
      while (i < cmd.size() && (in_quote || !IsSpace(cmd[i]))) {
        // The plain characters up to the next one that means something
        // (a quote; outside quotes a space or '=', inside them a backslash)
        // go in at once.
        size_t run = i;
        while (run < cmd.size() && cmd[run] != '"' &&
               (in_quote ? cmd[run] != '\\' : !IsSpace(cmd[run]) && cmd[run] != '='))
          ++run;
        word.append(cmd.data() + i, run - i);
        i = run;
        // A space outside quotes ends the word and is left for the skipping loop above. Inside
        // quotes a space has already been taken in with the plain characters.
        if (i >= cmd.size() || (!in_quote && IsSpace(cmd[i]))) break;
        char c = cmd[i++];
        // A quote switches the mode without ending the word and is not stored, so a"b c"d is the
        // single word ab cd.
        if (c == '"') {
          in_quote = !in_quote;
          t.quoted = true;
          continue;
        }
        if (in_quote && c == '\\' && i < cmd.size()) {
          word += cmd[i++];
          continue;
        }
        // The first '=' of an unquoted word ends its key. Later ones belong to the value, so a=b=c
        // is key a with value b=c, and once a quote has been seen '=' is plain text.
        if (!in_quote && c == '=' && t.key.empty() && !t.quoted) {
          t.key = std::move(word);
          // A moved-from string has an unspecified content, so it is emptied before the value is
          // collected in it.
          word.clear();
          continue;
        }
        word += c;
      }
      if (in_quote) {
        why = "unterminated quote";
        return false;
      }
    }
    return true;
  }

  bool Number(const std::string& s, double& v) {
    if (s.empty()) return Fail("number expected");
    // A whole number of up to eight digits (most coordinates) is its own
    // value, as strtod reads it (-0 included); anything else goes to strtod.
    const size_t neg = s[0] == '-' ? 1 : 0;
    // Eight digits reach at most 99999999, which fits uint32_t and lies below kMaxCoord, so this
    // path needs no range check. A value such as 12.5 stops at the point, k falls short of the
    // length, and strtod reads it from the start. A lone "-" has no digits and goes to strtod too,
    // which rejects it.
    if (s.size() > neg && s.size() - neg <= 8) {
      uint32_t n = 0;
      size_t k = neg;
      while (k < s.size() && s[k] >= '0' && s[k] <= '9') n = n * 10 + static_cast<uint32_t>(s[k++] - '0');
      if (k == s.size()) {
        // The sign is applied after the conversion to double, since an integer zero could not
        // carry it.
        v = neg ? -static_cast<double>(n) : static_cast<double>(n);
        return true;
      }
    }
    char* end = nullptr;
    errno = 0;
    v = strtod(s.c_str(), &end);
    // The end pointer catches trailing characters, errno a value out of range for double, and
    // isfinite the words inf and nan that strtod accepts. The limit keeps Fix in range: 100000000
    // * 16 is 1600000000, below the 2147483647 that 32 bits hold.
    if (*end || errno || !std::isfinite(v) || std::fabs(v) > kMaxCoord) return Fail("bad number '" + s + "'");
    return true;
  }

  bool Integer(const std::string& s, LONG& v, LONG lo = -100000000, LONG hi = 100000000) {
    if (s.empty()) return Fail("integer expected");
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: 0xCCCC is hexadecimal and 010 is eight. The range is
    // checked on the long long, before the narrowing to LONG, and v is left alone on failure.
    long long x = strtoll(s.c_str(), &end, 0);
    if (*end || errno || x < lo || x > hi) return Fail("bad integer '" + s + "'");
    v = static_cast<LONG>(x);
    return true;
  }

  bool Color(const std::string& s, ULONG& c) {
    // The length is checked first because strtoul would take fewer or more digits. #FF8000 gives
    // 0xFF8000, red in the highest of the three bytes.
    if (s.size() != 7 || s[0] != '#') return Fail("colour must be #RRGGBB, not '" + s + "'");
    char* end = nullptr;
    unsigned long x = strtoul(s.c_str() + 1, &end, 16);
    if (*end) return Fail("colour must be #RRGGBB, not '" + s + "'");
    c = static_cast<ULONG>(x);
    return true;
  }

  bool Hex(const std::string& s, std::vector<BYTE>& out) {
    // Bytes are appended to what out already holds. Brush empties its list first; Escape and Image
    // do not, so a repeated in= or bits= continues the bytes of the one before. An empty string
    // adds nothing and succeeds.
    if (s.size() % 2) return Fail("hex bytes must come in pairs");
    for (size_t i = 0; i < s.size(); i += 2) {
      char buf[3] = {s[i], s[i + 1], 0};
      char* end = nullptr;
      unsigned long b = strtoul(buf, &end, 16);
      if (*end) return Fail("bad hex '" + s + "'");
      out.push_back(static_cast<BYTE>(b));
    }
    return true;
  }

  static std::u16string Wide(const std::string& s) {
    // UTF-8 to UTF-16; a broken sequence becomes U+FFFD.
    std::u16string w;
    // The index moves in the body, by one byte for an unusable lead byte and by the whole sequence
    // otherwise.
    for (size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      uint32_t cp = 0xFFFD;
      // The sequence length from the lead byte's top bits: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx
      // is 3, 11110xxx is 4. Anything else, a stray continuation byte included, is 0 and gives one
      // U+FFFD, as does a sequence that the end of the string cuts short.
      size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      if (n == 0 || i + n > s.size()) {
        ++i;
      } else {
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. E2 82 AC starts as 2, becomes 0x82 after the second byte and 0x20AC after the
        // third.
        cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
      }
      if (cp >= 0x10000) {
        // Above the first plane a character takes two units, so the length limits of the callers
        // count it twice. U+1F600 leaves 0xF600, which splits into D83D and DE00.
        cp -= 0x10000;
        w += static_cast<char16_t>(0xD800 + (cp >> 10));
        w += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      } else {
        w += static_cast<char16_t>(cp);
      }
    }
    return w;
  }

  static POINTFIX Fix(double x, double y) {
    // FIX 28.4 counts sixteenths of a pixel. Rounding to the nearest one, halves away from zero,
    // treats both signs alike: 10.3 is 164.8 and becomes 165, and -10.3 becomes -165.
    return POINTFIX{static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))};
  }

  PlayCommand Command(PlayOp op) const {
    // Copies the state, so a later pen or clip command leaves this drawing as it was. Whatever
    // belongs to one kind of drawing (rect, rop4, image, text, figures) keeps its default here and
    // is filled in by the caller.
    PlayCommand c;
    c.op = op;
    c.line = line;
    c.pen = pen;
    c.brush = brush;
    c.clipped = clipped;
    c.clip = clip;
    c.clip_uniq = clip_uniq;
    c.clip_uniq_set = clip_uniq_set;
    c.path_batch = path_batch;
    c.clip_batch = clip_batch;
    c.mix = mix;
    c.fill_mode = fill_mode;
    c.font = font;
    return c;
  }

  bool Add(PlayCommand c) {
    // in_page is set together with the new entry in pages, so back() exists past this check.
    // Drawing commands get here after their words are parsed, so outside a page a bad argument is
    // reported before the misplaced command is.
    if (!in_page) return Fail("drawing outside a page");
    out->pages.back().commands.push_back(std::move(c));
    return true;
  }

  // Points as x y pairs from toks[from...].
  bool Points(const std::vector<Token>& t, size_t from, std::vector<POINTFIX>& pts) {
    // The handlers pass from = 1 and t holds at least the command word, so the subtraction cannot
    // wrap. An even count also guarantees that t[i + 1] exists in the loop.
    if ((t.size() - from) % 2) return Fail("coordinates come in x y pairs");
    for (size_t i = from; i < t.size(); i += 2) {
      double x = 0, y = 0;
      if (!Number(t[i].value, x) || !Number(t[i + 1].value, y)) return false;
      pts.push_back(Fix(x, y));
    }
    return true;
  }

  // M x y  L x y ...  C x1 y1 x2 y2 x3 y3 ...  Z
  bool PathOps(const std::vector<Token>& t, size_t from, std::vector<PlayFigure>& figs) {
    // op is the operator in force and carries over to further numbers, so "L 10 10 20 20" adds two
    // lines; 0 means that an operator must come next. open says whether the last figure can still
    // take segments.
    char op = 0;
    bool open = false;
    size_t i = from;
    auto need = [&](size_t n) { return i + n <= t.size(); };
    while (i < t.size()) {
      const std::string& w = t[i].value;
      if (w == "M" || w == "L" || w == "C" || w == "Z") {
        op = w[0];
        ++i;
        if (op == 'Z') {
          // Z clears both open and op, so the next thing has to be M with a new start point. An M
          // that comes while a figure is open leaves that figure unclosed.
          if (!open) return Fail("Z without an open figure");
          figs.back().closed = true;
          open = false;
          op = 0;
        }
        continue;
      }
      if (!op) return Fail("path operator M, L, C or Z expected, not '" + w + "'");
      if (op == 'M' || (op != 'M' && !open)) {
        if (op != 'M') return Fail("path must start with M");
        double x = 0, y = 0;
        // need comes first in the condition because it guards the reads of t[i] and t[i + 1]. The
        // same order is kept for L.
        if (!need(2) || !Number(t[i].value, x) || !Number(t[i + 1].value, y)) return Fail("M needs x y");
        figs.push_back(PlayFigure{Fix(x, y), {}, false});
        open = true;
        i += 2;
        op = 'L';  // further pairs after M are lines
        continue;
      }
      if (op == 'L') {
        double x = 0, y = 0;
        if (!need(2) || !Number(t[i].value, x) || !Number(t[i + 1].value, y)) return Fail("L needs x y");
        figs.back().segs.push_back(PlaySegment{false, {Fix(x, y), {}, {}}});
        i += 2;
        continue;
      }
      // Three points make one curve: two control points, then the end point. op stays C, so six
      // more numbers add another curve that starts where this one ended.
      double v[6];
      if (!need(6)) return Fail("C needs three points");
      for (int k = 0; k < 6; ++k)
        if (!Number(t[i + k].value, v[k])) return false;
      figs.back().segs.push_back(PlaySegment{true, {Fix(v[0], v[1]), Fix(v[2], v[3]), Fix(v[4], v[5])}});
      i += 6;
    }
    // Reached with no figure when there were no words, or just an M without numbers. "M 0 0"
    // passes, as a figure with a start point and no segments.
    if (figs.empty()) return Fail("empty path");
    return true;
  }

  bool Pen(const std::vector<Token>& t) {
    // Starts from the pen in force, so settings not named here persist, unlike Brush and Font,
    // which begin from defaults. After style=3,1 a plain "pen width=1" still draws dashes.
    PlayPen p = pen;
    for (size_t i = 1; i < t.size(); ++i) {
      const Token& k = t[i];
      if (k.key == "width") {
        if (!Number(k.value, p.width) || p.width < 0) return Fail("bad pen width");
      } else if (k.key == "color") {
        if (!Color(k.value, p.color)) return false;
      } else if (k.key == "style") {
        // The new list replaces the old one, and an empty value has no pieces, so style= is the
        // way back to a solid line.
        p.style.clear();
        for (const std::string& part : CommaPieces(k.value)) {
          double v = 0;
          if (!Number(part, v) || v < 0) return Fail("bad style entry");
          p.style.push_back(v);
        }
        if (p.style.size() > 64) return Fail("too many style entries");
      } else if (k.key == "join") {
        // 99 lies outside the JOIN_* values and stands for an unknown word until the check below;
        // cap uses the same marker.
        p.join = k.value == "round" ? JOIN_ROUND : k.value == "bevel" ? JOIN_BEVEL : k.value == "miter" ? JOIN_MITER : 99;
        if (p.join == 99) return Fail("join is round, bevel or miter");
      } else if (k.key == "cap") {
        p.cap = k.value == "round" ? ENDCAP_ROUND : k.value == "square" ? ENDCAP_SQUARE : k.value == "butt" ? ENDCAP_BUTT : 99;
        if (p.cap == 99) return Fail("cap is round, square or butt");
      } else if (k.key == "miter") {
        if (!Number(k.value, p.miter)) return false;
      } else if (k.key.empty() && k.value == "geometric") {
        p.geometric = true;
      } else if (k.key.empty() && k.value == "cosmetic") {
        p.geometric = false;
      } else if (k.key.empty() && k.value == "startgap") {
        p.start_gap = true;
      } else {
        return Fail("unknown pen setting '" + k.value + "'");
      }
    }
    pen = p;
    return true;
  }

  bool Brush(const std::vector<Token>& t) {
    // A fresh brush: colours and bits of the previous one do not carry over.
    PlayBrush b;
    if (t.size() < 2) return Fail("brush needs a kind");
    const Token& kind = t[1];
    size_t i = 2;
    if (kind.key.empty() && kind.value == "null") {
      b.kind = PlayBrushKind::kNone;
    } else if (kind.key.empty() && kind.value == "solid") {
      b.kind = PlayBrushKind::kSolid;
    } else if (kind.key == "hatch") {
      // The position in this list is the hatch number that is stored, so the order matters: cross
      // is 4, the same as hatch=4.
      static const char* names[] = {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"};
      b.kind = PlayBrushKind::kHatch;
      b.hatch = 99;
      for (ULONG h = 0; h < 6; ++h)
        if (kind.value == names[h]) b.hatch = h;
      if (b.hatch == 99) {
        LONG n = 0;
        if (!Integer(kind.value, n, 0, 5)) return Fail("hatch is one of horizontal, vertical, fdiagonal, bdiagonal, cross, diagcross or 0-5");
        b.hatch = static_cast<ULONG>(n);
      }
    } else if (kind.key == "pattern") {
      b.kind = PlayBrushKind::kPattern;
      size_t x = kind.value.find('x');
      LONG cx = 0, cy = 0;
      // The npos test must come first, as it guards the two substr calls. 8x8 is cut at the x into
      // width and height.
      if (x == std::string::npos || !Integer(kind.value.substr(0, x), cx, 1, 256) ||
          !Integer(kind.value.substr(x + 1), cy, 1, 256))
        return Fail("pattern size is WxH, 1 to 256 each");
      b.cx = cx;
      b.cy = cy;
    } else {
      return Fail("brush is null, solid, hatch=NAME or pattern=WxH");
    }
    for (; i < t.size(); ++i) {
      const Token& k = t[i];
      if (k.key == "color") {
        if (!Color(k.value, b.color)) return false;
      } else if (k.key == "fg") {
        if (!Color(k.value, b.fg)) return false;
      } else if (k.key == "bg") {
        if (!Color(k.value, b.bg)) return false;
      } else if (k.key == "bpp") {
        LONG v = 0;
        if (!Integer(k.value, v) || (v != 1 && v != 24)) return Fail("pattern bpp is 1 or 24");
        b.bpp = static_cast<ULONG>(v);
      } else if (k.key == "bits") {
        b.bits.clear();
        if (!Hex(k.value, b.bits)) return false;
      } else {
        return Fail("unknown brush setting '" + k.value + "'");
      }
    }
    if (b.kind == PlayBrushKind::kPattern) {
      // Checked after all words are read, so bpp may follow bits. Rows are padded to whole bytes:
      // 8x8 at 1 bit needs 1 * 8 = 8 bytes, 9x8 at 1 bit needs 2 * 8 = 16, and 10x2 at 24 bits
      // needs 30 * 2 = 60. For other kinds bits is accepted without a size check.
      size_t need = (static_cast<size_t>(b.cx) * b.bpp + 7) / 8 * b.cy;
      if (b.bits.size() != need)
        return Fail("pattern bits: " + std::to_string(need) + " bytes expected, " + std::to_string(b.bits.size()) + " given");
    }
    brush = b;
    return true;
  }

  bool Clip(const std::vector<Token>& t) {
    if (t.size() >= 2 && t[1].value == "none") {
      clipped = false;
      clip.clear();
      clip_uniq = 0;
      clip_uniq_set = false;
      return t.size() == 2 ? true : Fail("clip none takes nothing more");
    }
    if (t.size() < 2 || t[1].value != "rects") return Fail("clip is none or rects L T R B, ...");
    std::vector<LONG> nums;
    ULONG uniq = 0;
    bool uniq_set = false;
    for (size_t i = 2; i < t.size(); ++i) {
      if (t[i].key == "uniq") {
        // A given 0 differs from no uniq at all, which is why uniq_set is kept beside the number.
        // Each clip command starts over, so an earlier uniq does not carry on to new rectangles.
        LONG u = 0;
        if (!Integer(t[i].value, u, 0, 0x7FFFFFFF)) return false;
        uniq = static_cast<ULONG>(u);
        uniq_set = true;
        continue;
      }
      for (const std::string& part : CommaPieces(t[i].value)) {
        // Spaces and commas both separate numbers. "1000, 1650" comes as the words "1000," and
        // "1650", and a comma standing alone adds nothing.
        if (part.empty()) continue;
        LONG v = 0;
        if (!Integer(part, v)) return false;
        nums.push_back(v);
      }
    }
    // Rectangles are formed by count alone, four numbers each, wherever the commas stand: eight
    // numbers give two. Having none is an error, since removing the clip is the job of clip none.
    if (nums.empty() || nums.size() % 4) return Fail("clip rects need groups of L T R B");
    // The new rectangles replace the old ones; they are neither added to nor intersected with
    // them.
    clip.clear();
    for (size_t i = 0; i < nums.size(); i += 4) clip.push_back(RECTL{nums[i], nums[i + 1], nums[i + 2], nums[i + 3]});
    clipped = true;
    clip_uniq = uniq;
    clip_uniq_set = uniq_set;
    return true;
  }

  bool Escape(const std::vector<Token>& t) {
    PlayCommand c = Command(PlayOp::kEscape);
    LONG n = 0;
    if (t.size() < 2 || !Integer(t[1].value, n, 0, 0x7FFFFFFF)) return Fail("escape needs its number");
    c.escape = static_cast<ULONG>(n);
    for (size_t i = 2; i < t.size(); ++i) {
      if (t[i].key == "in") {
        if (!Hex(t[i].value, c.escape_in)) return false;
      } else if (t[i].key == "out") {
        LONG o = 0;
        if (!Integer(t[i].value, o, 0, 65536)) return false;
        c.escape_out = static_cast<ULONG>(o);
      } else {
        return Fail("escape takes in=HEX and out=SIZE");
      }
    }
    // Inside a page the escape keeps its place among the drawing commands; outside one it joins
    // the script's own list.
    if (in_page) return Add(std::move(c));
    out->escapes.push_back(std::move(c));
    return true;
  }

  // image X Y W H bpp=N bits=HEX [bottomup] [palette=#..,#..] [mask=HEX]
  //       [size=DW,DH] [rop=0xCCCC] [copy]
  // image X Y png=FILE [size=DW,DH] [rop=0xCCCC] [copy]
  bool Image(const std::vector<Token>& t) {
    PlayCommand c = Command(PlayOp::kImage);
    // SRCCOPY in both halves: a plain copy of the source, with or without a mask bit.
    c.rop4 = 0xCCCC;
    PlayImage& im = c.image;
    // k counts the bare numbers seen so far, and v holds values just up to k. The checks on k
    // further down must therefore stay ahead of the reads of v.
    LONG v[4];
    size_t k = 0;
    bool rop_given = false;
    // Collected here and judged after the loop, because png= may come before or after the raw
    // settings.
    bool raw_given = false;  // bpp, bits, palette, mask or bottomup: a raw image
    for (size_t i = 1; i < t.size(); ++i) {
      const Token& x = t[i];
      if (x.key == "bpp" || x.key == "bits" || x.key == "palette" || x.key == "mask" ||
          (x.key.empty() && x.value == "bottomup"))
        raw_given = true;
      if (x.key == "png") {
        // A quoted word can hold a NUL, and the name would end there once passed to the system as
        // a C string.
        if (x.value.empty() || x.value.find('\0') != std::string::npos) return Fail("png needs a file name");
        im.png = x.value;
      } else if (x.key.empty() && x.value == "bottomup") {
        im.bottom_up = true;
      } else if (x.key.empty() && x.value == "copy") {
        im.copy = true;
      } else if (x.key.empty() && k < 4) {
        // The first two numbers are the position and may be negative; the next two are the size,
        // from 1 to 65536.
        if (!Integer(x.value, v[k], k < 2 ? -100000000 : 1, k < 2 ? 100000000 : 65536)) return false;
        ++k;
      } else if (x.key == "bpp") {
        LONG b = 0;
        if (!Integer(x.value, b, 1, 32) || (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32))
          return Fail("image bpp is 1, 4, 8, 16, 24 or 32");
        im.bpp = static_cast<ULONG>(b);
      } else if (x.key == "bits") {
        if (!Hex(x.value, im.bits)) return false;
      } else if (x.key == "mask") {
        if (!Hex(x.value, im.mask)) return false;
      } else if (x.key == "palette") {
        for (const std::string& part : CommaPieces(x.value)) {
          ULONG col = 0;
          if (!Color(part, col)) return false;
          im.palette.push_back(col);
        }
      } else if (x.key == "size") {
        size_t comma = x.value.find(',');
        // The sign is kept in dst_cx and dst_cy, where a negative value mirrors. Zero is refused
        // in either.
        if (comma == std::string::npos || !Integer(x.value.substr(0, comma), im.dst_cx, -65536, 65536) ||
            !Integer(x.value.substr(comma + 1), im.dst_cy, -65536, 65536) || !im.dst_cx || !im.dst_cy)
          return Fail("image size is DW,DH (non-zero; negative mirrors)");
        im.stretch = true;
      } else if (x.key == "rop") {
        LONG r = 0;
        if (!Integer(x.value, r, 0, 0xFFFF)) return false;
        c.rop4 = static_cast<ROP4>(r);
        rop_given = true;
      } else {
        return Fail("unknown image setting '" + x.value + "'");
      }
    }
    if (!im.png.empty()) {
      // The file's size and pixels come when the script's images are loaded.
      if (raw_given) return Fail("a png image takes no bpp, bits, palette, mask or bottomup");
      if (k != 2) return Fail("image takes X Y png=FILE");
      // The size is unknown until the file is read, so the rectangle is empty and carries just the
      // position.
      c.rect = RECTL{v[0], v[1], v[0], v[1]};
      im.cx = im.cy = 0;
      im.bits.clear();
      if (im.copy && im.stretch) return Fail("copy takes no size and no mask");
      return Add(std::move(c));
    }
    if (k != 4) return Fail("image takes X Y W H");
    c.rect = RECTL{v[0], v[1], v[0] + v[2], v[1] + v[3]};
    im.cx = v[2];
    im.cy = v[3];
    // Rows end on a byte boundary, with no padding to four bytes: 10 pixels take 2 bytes at 1 bit,
    // 5 at 4 bits and 30 at 24 bits.
    const size_t row = (static_cast<size_t>(im.cx) * im.bpp + 7) / 8;
    if (im.bits.size() != row * im.cy)
      return Fail("image bits: " + std::to_string(row * im.cy) + " bytes expected, " + std::to_string(im.bits.size()) + " given");
    if (!im.mask.empty() && im.mask.size() != (static_cast<size_t>(im.cx) + 7) / 8 * im.cy)
      return Fail("image mask: " + std::to_string((static_cast<size_t>(im.cx) + 7) / 8 * im.cy) + " bytes expected");
    // At most one colour per pixel value: 2, 16 or 256 entries for 1, 4 and 8 bits. Above 8 bits
    // the limit is 0, so any palette is refused, while a short or missing one passes.
    if (im.palette.size() > (im.bpp <= 8 ? (1u << im.bpp) : 0u)) return Fail("image palette too long for its bpp");
    // Decided after the loop, since rop= may follow mask=. A rop given by the script stays, even
    // when it equals the default.
    if (!im.mask.empty() && !rop_given) c.rop4 = 0xAACC;  // show the source where the mask is set
    if (im.copy && (im.stretch || !im.mask.empty())) return Fail("copy takes no size and no mask");
    return Add(std::move(c));
  }

  // font [face="Name"] [em=N] [file=FILE] [angle=N] [family="Name"] [embed=N]
  //      [fixed] [device=N] [bold] [italic] [vertical] [reversed] [glyphindex]
  bool Font(const std::vector<Token>& t) {
    // Font settings do not add up over commands: one that gives em alone goes back to the default
    // face and drops bold.
    PlayFont f;
    for (size_t i = 1; i < t.size(); ++i) {
      const Token& k = t[i];
      LONG n = 0;
      if (k.key == "face") {
        f.face = Wide(k.value);
        f.face_given = true;
        if (f.face.empty() || f.face.size() > 31) return Fail("a face name has 1 to 31 characters");
      } else if (k.key == "family") {
        f.family = Wide(k.value);
        if (f.family.empty() || f.family.size() > 127) return Fail("a family name has 1 to 127 characters");
      } else if (k.key == "file") {
        if (k.value.empty() || k.value.find('\0') != std::string::npos) return Fail("file needs a font file name");
        f.file = k.value;
      } else if (k.key == "angle") {
        if (!Integer(k.value, n, 0, 359)) return false;
        f.angle = n;
      } else if (k.key == "embed") {
        if (!Integer(k.value, n, 0, 0xFFFF)) return false;
        // 0 is a real value here, so "not given" is the default of -1.
        f.embed = n;
      } else if (k.key == "em") {
        if (!Integer(k.value, n, 1, 65535)) return false;
        f.em = n;
      } else if (k.key == "device") {
        if (!Integer(k.value, n, 1, 255)) return false;
        f.device = static_cast<ULONG>(n);
      } else if (k.key.empty() && k.value == "fixed") {
        f.fixed = true;
      } else if (k.key.empty() && k.value == "bold") {
        f.flags |= FO_SIM_BOLD;
      } else if (k.key.empty() && k.value == "italic") {
        f.flags |= FO_SIM_ITALIC;
      } else if (k.key.empty() && k.value == "vertical") {
        // Vertical text needs both the vertical form of the face and the string flag, so one word
        // sets the two together.
        f.flags |= FO_VERT_FACE;
        f.accel |= SO_VERTICAL;
      } else if (k.key.empty() && k.value == "reversed") {
        f.accel |= SO_REVERSED;
      } else if (k.key.empty() && k.value == "glyphindex") {
        f.accel |= SO_GLYPHINDEX_TEXTOUT;
      } else {
        return Fail("unknown font setting '" + k.value + "'");
      }
    }
    // Waits for the end of the loop, because file= may come after the settings that depend on it.
    if (f.file.empty() && (!f.family.empty() || f.embed >= 0))
      return Fail("family and embed need a font file");
    if (f.file.empty() && f.angle && !f.device) return Fail("angle needs a font file or a device font");
    font = f;
    return true;
  }

  // text X Y "string" [color=#..] [opaque=#..] [enum]
  bool Text(const std::vector<Token>& t) {
    PlayCommand c = Command(PlayOp::kText);
    LONG v[2];
    size_t k = 0;
    bool have_text = false;
    for (size_t i = 1; i < t.size(); ++i) {
      const Token& x = t[i];
      if (x.key == "color") {
        if (!Color(x.value, c.text_color)) return false;
      } else if (x.key == "opaque") {
        if (!Color(x.value, c.opaque_color)) return false;
        c.opaque = true;
      } else if (x.key.empty() && !x.quoted && x.value == "enum") {
        c.give_pgp = false;
      } else if (x.key.empty() && !x.quoted && k < 2) {
        // A quoted "12" does not count as a coordinate, and the k < 2 above keeps the index inside
        // v.
        if (!Integer(x.value, v[k++])) return false;
      } else if (x.key.empty() && x.quoted && !have_text) {
        c.text = Wide(x.value);
        have_text = true;
      } else {
        return Fail("text takes X Y \"string\" [color=#..] [opaque=#..] [enum]");
      }
    }
    // have_text is separate from the string itself, so "" is a valid, empty text. The limit below
    // counts UTF-16 units.
    if (k != 2 || !have_text) return Fail("text takes X Y \"string\"");
    if (c.text.size() > 4096) return Fail("a text command holds at most 4096 characters");
    c.rect = RECTL{v[0], v[1], v[0], v[1]};
    return Add(std::move(c));
  }

  bool One(const std::vector<Token>& t) {
    // Line calls this with at least one word, so t[0] exists.
    const std::string& w = t[0].value;
    if (done) return Fail("nothing may follow enddoc");
    if (w == "doc") {
      if (in_page || !out->pages.empty()) return Fail("doc must come before the first page");
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].key == "name") {
          out->doc_name = Wide(t[i].value);
        } else if (t[i].key == "job") {
          LONG j = 0;
          if (!Integer(t[i].value, j, 0, 0x7FFFFFFF)) return false;
          out->job_id = static_cast<DWORD>(j);
        } else {
          return Fail("doc takes name=\"...\" and job=N");
        }
      }
      return true;
    }
    if (w == "docstrings") {
      if (in_page || !out->pages.empty()) return Fail("docstrings must come before the first page");
      if (t.size() != 4) return Fail("docstrings takes three texts");
      for (int i = 0; i < 3; ++i) {
        out->doc_strings[i] = Wide(t[i + 1].value);
        // Counted in UTF-16 units; 260 leaves one unit free in the 261 that the escape record of
        // PlayDocStringsEscape has for a text.
        if (out->doc_strings[i].size() > 260) return Fail("a document string holds at most 260 characters");
      }
      out->has_doc_strings = true;
      return true;
    }
    if (w == "icm") {
      if (in_page || !out->pages.empty()) return Fail("icm must come before the first page");
      if (t.size() != 2 || t[1].key != "profile" || t[1].value.empty()) return Fail("icm takes profile=FILE");
      out->icm_profile = t[1].value;
      return true;
    }
    if (w == "escape") return Escape(t);
    if (w == "page") {
      if (in_page) return Fail("page inside a page");
      in_page = true;
      out->pages.emplace_back();
      out->pages.back().reset_before = reset_pending;
      reset_pending = false;
      return true;
    }
    if (w == "reset") {
      // A reset needs a page before it, and repeating it before the next page changes nothing.
      if (in_page || out->pages.empty()) return Fail("reset comes between pages");
      if (t.size() != 1) return Fail("reset takes nothing");
      reset_pending = true;
      return true;
    }
    if (w == "endpage") {
      if (!in_page) return Fail("endpage without page");
      in_page = false;
      // All commands of the page are in place by now. A command added after this point would not
      // be in the plan.
      PlayPlanPage(&out->pages.back());
      return true;
    }
    if (w == "enddoc") {
      if (in_page) return Fail("enddoc inside a page");
      // Comments and blank lines may still follow, as they do not reach this method. enddoc itself
      // is optional: the parser does not ask for it at the end.
      done = true;
      return true;
    }
    if (w == "pen") return Pen(t);
    if (w == "brush") return Brush(t);
    if (w == "clip") return Clip(t);
    if (w == "mix") {
      // Both codes start at 13 and not at the values in force, so "mix fg=7" also sets the
      // background back to 13.
      LONG fg = 13, bg = 13;
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].key == "fg" || t[i].key.empty()) {
          if (!Integer(t[i].value, fg, 1, 16)) return false;
          if (t[i].key.empty()) bg = fg;
        } else if (t[i].key == "bg") {
          if (!Integer(t[i].value, bg, 1, 16)) return false;
        } else {
          return Fail("mix takes ROP2 codes 1-16: mix N or mix fg=N bg=N");
        }
      }
      // The foreground goes to the low byte: fg=7 and bg=13 give 0x0D07.
      mix = static_cast<MIX>(fg | (bg << 8));
      return true;
    }
    if (w == "batch") {
      // batch path=N clip=N: how many points or rectangles the engine hands
      // out per enumeration call (0: its default).
      for (size_t i = 1; i < t.size(); ++i) {
        LONG n = 0;
        if ((t[i].key != "path" && t[i].key != "clip") || !Integer(t[i].value, n, 0, 1000000))
          return Fail("batch takes path=N and clip=N");
        (t[i].key == "path" ? path_batch : clip_batch) = static_cast<ULONG>(n);
      }
      return true;
    }
    if (w == "fillmode") {
      if (t.size() != 2 || (t[1].value != "alternate" && t[1].value != "winding"))
        return Fail("fillmode is alternate or winding");
      fill_mode = t[1].value == "winding" ? FP_WINDINGMODE : FP_ALTERNATEMODE;
      return true;
    }
    if (w == "line" || w == "polyline" || w == "polygon") {
      std::vector<POINTFIX> pts;
      if (!Points(t, 1, pts)) return false;
      // line takes exactly two points; polyline and polygon take two or more.
      if (pts.size() < 2 || (w == "line" && pts.size() != 2)) return Fail(w + " needs " + (w == "line" ? "two points" : "at least two points"));
      PlayCommand c = Command(w == "polygon" ? PlayOp::kFill : PlayOp::kStroke);
      // The first point becomes the start and the others one line segment each, so four points
      // give three segments. For a polygon the closing edge comes from the closed flag, not from a
      // repeated point.
      PlayFigure f{pts[0], {}, w == "polygon"};
      for (size_t i = 1; i < pts.size(); ++i) f.segs.push_back(PlaySegment{false, {pts[i], {}, {}}});
      c.figures.push_back(std::move(f));
      return Add(std::move(c));
    }
    if (w == "bezier") {
      std::vector<POINTFIX> pts;
      if (!Points(t, 1, pts)) return false;
      // Valid counts are 4, 7, 10 and so on: one start point, then two control points and an end
      // point per curve. With 7 points the loop below starts curves at 1 and 4.
      if (pts.size() < 4 || (pts.size() - 1) % 3) return Fail("bezier needs a start point and whole triples");
      PlayCommand c = Command(PlayOp::kStroke);
      PlayFigure f{pts[0], {}, false};
      for (size_t i = 1; i + 2 < pts.size(); i += 3) f.segs.push_back(PlaySegment{true, {pts[i], pts[i + 1], pts[i + 2]}});
      c.figures.push_back(std::move(f));
      return Add(std::move(c));
    }
    if (w == "rect") {
      PlayCommand c = Command(PlayOp::kRect);
      LONG v[4];
      size_t k = 0;
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].key == "rop") {
          LONG r = 0;
          if (!Integer(t[i].value, r, 0, 0xFFFF)) return false;
          // Without rop= the command keeps 0xF0F0, which is PATCOPY in both halves, so the brush
          // alone decides the result.
          c.rop4 = static_cast<ROP4>(r);
        } else if (k < 4) {
          if (!Integer(t[i].value, v[k++])) return false;
        } else {
          return Fail("rect takes L T R B [rop=0xF0F0]");
        }
      }
      if (k != 4) return Fail("rect takes L T R B");
      c.rect = RECTL{v[0], v[1], v[2], v[3]};
      return Add(std::move(c));
    }
    if (w == "image") return Image(t);
    if (w == "font") return Font(t);
    if (w == "text") return Text(t);
    if (w == "fill" || w == "stroke" || w == "strokefill") {
      PlayCommand c = Command(w == "fill" ? PlayOp::kFill : w == "stroke" ? PlayOp::kStroke : PlayOp::kStrokeFill);
      if (!PathOps(t, 1, c.figures)) return false;
      return Add(std::move(c));
    }
    return Fail("unknown command '" + w + "'");
  }

  bool Line(std::string_view text) {
    // Commands are separated by ';' outside quotes; a word starting with '#'
    // outside quotes starts a comment. Each command is the text between its
    // separators, read where it lies.
    std::vector<Token> toks;
    std::string why;
    size_t start = 0;
    // start is captured by reference, so each call runs the text from the last separator up to
    // end. A command without words succeeds, which allows blank lines, ";;" and a trailing ';'.
    auto flush = [&](size_t end) {
      toks.clear();
      if (!Tokenize(text.substr(start, end - start), toks, why)) return Fail(why);
      return toks.empty() ? true : One(toks);
    };
    bool q = false;
    // Starts as a space so that '#' in the first column opens a comment. In color=#000000 the
    // character before '#' is '=', and the word goes on.
    char prev = ' ';
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') q = !q;
      // A comment begins with a word that starts with '#' (colours follow '=').
      if (!q && c == '#' && (IsSpace(prev) || prev == ';')) return flush(i);
      // Updated after the comment test, which has to see the character before the current one.
      prev = c;
      if (!q && c == ';') {
        if (!flush(i)) return false;
        start = i + 1;
      }
    }
    return flush(text.size());
  }
};

}  // namespace

bool PlayParseScript(std::string_view text, PlayScript* out, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  *out = PlayScript{};
  Parser p{out, error};
  size_t pos = 0;
  // The <= lets an empty text, or the piece after a final newline, through as one empty line. find
  // then returns npos, end becomes the size, and pos moves past it, which ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    // Counted before the line is parsed, so messages number lines from 1.
    ++p.line;
    std::string_view ln = text.substr(pos, end - pos);
    // Drops the carriage return of a CRLF line ending.
    if (!ln.empty() && ln.back() == '\r') ln.remove_suffix(1);
    if (!p.Line(ln)) return false;
    pos = end + 1;
  }
  // The two checks at the end report the number of the last line read. On failure out keeps what
  // had been parsed up to there.
  if (p.in_page) return p.Fail("page not ended (endpage missing)");
  if (p.reset_pending) return p.Fail("reset must be followed by a page");
  return true;
}

namespace {

// The state a path call draws with, as bytes: two calls with the same key
// make the same calls of the clip, pen and brush objects.
void StateKey(const PlayCommand& c, std::string* key) {
  // Fields are appended one by one, since the bytes of a whole struct would bring in padding and
  // vector pointers that differ between equal states. A state field added to PlayCommand for path
  // calls has to be added here as well, or calls that differ in it would share one state.
  key->clear();
  auto put = [key](const void* p, size_t n) { key->append(static_cast<const char*>(p), n); };
  auto val = [&put](const auto& v) { put(&v, sizeof v); };
  const PlayPen& pen = c.pen;
  val(pen.width), val(pen.color), val(pen.geometric), val(pen.start_gap), val(pen.join), val(pen.cap);
  // The length goes in ahead of the elements, here and for bits and clip, so that two lists of
  // different length cannot run together into the same key.
  val(pen.miter), val(pen.style.size());
  put(pen.style.data(), pen.style.size() * sizeof(double));
  const PlayBrush& b = c.brush;
  val(b.kind), val(b.color), val(b.hatch), val(b.fg), val(b.bg), val(b.cx), val(b.cy), val(b.bpp), val(b.bits.size());
  put(b.bits.data(), b.bits.size());
  val(c.clipped), val(c.clip_uniq_set), val(c.clip_uniq), val(c.path_batch), val(c.clip_batch), val(c.mix);
  val(c.fill_mode), val(c.clip.size());
  put(c.clip.data(), c.clip.size() * sizeof(RECTL));
}

bool LinesOnly(const PlayCommand& c) {
  // Curves are left out because the plan stores one point per segment, which is enough for a line
  // but not for a bezier. A path with no figures counts as lines.
  if (c.op != PlayOp::kStroke && c.op != PlayOp::kFill && c.op != PlayOp::kStrokeFill) return false;
  for (const PlayFigure& f : c.figures)
    for (const PlaySegment& s : f.segs)
      if (s.bezier) return false;
  return true;
}

}  // namespace

void PlayPlanPage(PlayPage* page) {
  // Dropped first, so that the early return leaves the page without a plan and not with an
  // outdated one.
  page->plan.reset();
  const std::vector<PlayCommand>& cmds = page->commands;
  // Steps hold 32-bit command indices, so a page with more commands than they can number gets no
  // plan.
  if (cmds.size() >= kPlayPlanWhole) return;
  auto plan = std::make_shared<PlayPagePlan>();
  plan->steps.reserve(cmds.size());
  std::unordered_map<std::string, uint32_t> states;
  std::string key;
  for (size_t i = 0; i < cmds.size(); ++i) {
    const PlayCommand& c = cmds[i];
    const uint32_t at = static_cast<uint32_t>(i);
    // Begins as a command played as it stands, with its own state; the branch below overwrites
    // this for paths of lines.
    PlayPlanStep step{at, at, 0, kPlayPlanWhole, c.op};
    size_t points = 0;
    // One start point per figure and one end point per segment. The sum is known before anything
    // is stored, so the limits are tested before the pools grow.
    for (const PlayFigure& f : c.figures) points += 1 + f.segs.size();
    if (LinesOnly(c) && plan->points.size() + points < kPlayPlanWhole &&
        plan->figures.size() + c.figures.size() < kPlayPlanWhole) {
      StateKey(c, &key);
      // emplace leaves an existing entry alone, so the first command with a given state stays its
      // representative. If commands 0 and 2 share a pen and command 1 has another, their states
      // are 0, 1 and 0.
      step.state = states.emplace(key, at).first->second;
      step.first_figure = static_cast<uint32_t>(plan->figures.size());
      step.figures = static_cast<uint32_t>(c.figures.size());
      for (const PlayFigure& f : c.figures) {
        // first_point is the pool's size before the start point goes in, so it is that point's
        // index. A triangle stored as a start and two lines takes three points, with lines = 2 and
        // closed kept apart.
        plan->figures.push_back(PlayPlanFigure{static_cast<uint32_t>(plan->points.size()),
                                               static_cast<uint32_t>(f.segs.size()), f.closed});
        plan->points.push_back(f.start);
        for (const PlaySegment& s : f.segs) plan->points.push_back(s.p[0]);
      }
    }
    // The marker is still there when the command was not laid out, be it an image, a curve or a
    // path too large for the pools. The limits above keep a real figure count below the marker.
    if (step.figures == kPlayPlanWhole) plan->whole.push_back(at);
    plan->steps.push_back(step);
  }
  // The plan is attached once complete, and as const, so holders of the shared pointer cannot
  // change it.
  page->plan = std::move(plan);
}

const char* PlayTestPageScript() {
  // The order of commands matters, since settings persist: the curve is still drawn with the 3,1
  // style of the second line. The two nested squares come before fillmode winding, so alternate
  // filling leaves the inner one open. The clip comes last so that it limits just the final
  // rectangle.
  return R"(# The built-in test page: lines, curves, every brush kind, a clip.
doc name="Test page" job=1
page
  pen width=1 color=#000000
  line 100 100 2000 100
  pen width=1 color=#000000 style=3,1
  line 100 150 2000 150
  pen width=1 color=#FF0000
  bezier 100 300 600 100 1400 500 2000 300
  brush solid color=#00A000
  rect 100 400 600 700
  brush hatch=cross fg=#000000 bg=#FFFFFF
  rect 700 400 1200 700
  brush pattern=8x8 bpp=1 bits=AA55AA55AA55AA55 fg=#0000FF bg=#FFFFFF
  rect 1300 400 1800 700
  brush solid color=#808080
  pen width=1 color=#000000
  strokefill M 100 800 L 600 800 600 1200 100 1200 Z M 200 900 L 500 900 500 1100 200 1100 Z
  fillmode winding
  brush hatch=diagcross fg=#000000 bg=#FFFFFF
  fill M 700 800 C 900 700 1100 1300 1300 800 Z
  clip rects 1400 800 1600 1000, 1650 1050 1900 1250
  brush solid color=#000000
  rect 1400 800 1900 1250
endpage
)";
}

}  // namespace gdiplay
