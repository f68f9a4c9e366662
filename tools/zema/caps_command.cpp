// `zema caps`: asks libzemaui's DrvDeviceCapabilities what an application
// asks, and prints the answers a person wants to read (papers with their
// names and sizes, bins, resolutions, extents, duplex, colour, N-up, the
// papers in the trays...), or with --raw each answer and its bytes.
#include "caps_command.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cli_text.h"
#include "ui_library.h"
#include "win/winspool.h"

namespace {

// A row ties a command-line word to a DC_ code and to the shape of its output. Fetch makes a
// second call only when entryBytes is nonzero and sizes the buffer from it, so a wrong width makes
// the buffer too small or shifts the entries. The width must also agree with the element type or
// slot length ShowReadable uses: 128 bytes for a paper name is the 64 UTF-16 units passed to
// SlotName.
struct CapName {
  const char* name;
  DWORD code;
  size_t entryBytes;  // bytes of one output entry; 0: no output
};

// Every code the driver answers, by the name the command line takes.
const CapName kCaps[] = {
    {"fields", DC_FIELDS, 0},           {"papers", DC_PAPERS, 2},
    {"papersizes", DC_PAPERSIZE, 8},    {"minextent", DC_MINEXTENT, 4},
    {"maxextent", DC_MAXEXTENT, 4},     {"bins", DC_BINS, 2},
    {"duplex", DC_DUPLEX, 0},           {"size", DC_SIZE, 0},
    {"extra", DC_EXTRA, 0},             {"version", DC_VERSION, 0},
    {"driver", DC_DRIVER, 0},           {"binnames", DC_BINNAMES, 48},
    {"resolutions", DC_ENUMRESOLUTIONS, 8}, {"filedependencies", DC_FILEDEPENDENCIES, 0},
    {"truetype", DC_TRUETYPE, 0},       {"papernames", DC_PAPERNAMES, 128},
    {"orientation", DC_ORIENTATION, 0}, {"copies", DC_COPIES, 0},
    {"binadjust", DC_BINADJUST, 0},     {"emf", DC_EMF_COMPLIANT, 0},
    {"datatype", DC_DATATYPE_PRODUCED, 0}, {"collate", DC_COLLATE, 0},
    {"manufacturer", DC_MANUFACTURER, 0}, {"model", DC_MODEL, 0},
    {"personality", DC_PERSONALITY, 64}, {"printrate", DC_PRINTRATE, 0},
    {"printrateunit", DC_PRINTRATEUNIT, 0}, {"printermem", DC_PRINTERMEM, 0},
    {"mediaready", DC_MEDIAREADY, 128}, {"staple", DC_STAPLE, 0},
    {"printrateppm", DC_PRINTRATEPPM, 0}, {"colour", DC_COLORDEVICE, 0},
    {"nup", DC_NUP, 4},
};

// What the readable form shows with no capability named, in this order.
const char* const kReadable[] = {"papers", "bins", "resolutions", "extents", "duplex", "colour", "nup",
                                 "mediaready", "collate", "staple", "copies", "orientation", "truetype",
                                 "printrate", "personality", "version", "driver", "size", "extra", "fields"};

// The interface reports failure as -1, which is 0xffffffff in a DWORD. Test for it before using a
// value as a count, or a loop would run about four billion times.
constexpr DWORD kNoAnswer = static_cast<DWORD>(-1);

// Returns null for an unknown word. The alias recurses only once, because "colour" is in the
// table.
const CapName* FindCap(const std::string& word) {
  for (const CapName& c : kCaps)
    if (word == c.name) return &c;
  if (word == "color") return FindCap("colour");
  return nullptr;
}

// "extents" is accepted here though kCaps has no such row: ShowReadable builds it from minextent
// and maxextent.
bool IsReadableName(const std::string& word) {
  for (const char* r : kReadable)
    if (word == r) return true;
  return word == "color";
}

// When value is kNoAnswer, bytes is empty. It is also empty for capabilities without output and
// for a count of zero.
struct Answer {
  DWORD value = kNoAnswer;
  std::vector<BYTE> bytes;
};

// The count call, then the call with an output of that many entries.
Answer Fetch(const UiSession& lib, const CapName& cap) {
  Answer a;
  a.value = lib.deviceCapabilities(lib.printer, const_cast<LPWSTR>(lib.printerName.c_str()), cap.code, nullptr,
                                   nullptr);
  if (cap.entryBytes == 0 || a.value == kNoAnswer) return a;
  // The two extent codes return a packed size rather than a count, so they always get one 4-byte
  // entry. For the others the first answer is the count: 3 papers give 3 * 2 = 6 bytes, and their
  // sizes 3 * 8 = 24.
  const size_t entries = (cap.code == DC_MINEXTENT || cap.code == DC_MAXEXTENT) ? 1 : a.value;
  if (entries == 0) return a;
  a.bytes.assign(entries * cap.entryBytes, 0);
  // The second answer replaces the first, so callers see the count that belongs to the filled
  // buffer.
  a.value = lib.deviceCapabilities(lib.printer, const_cast<LPWSTR>(lib.printerName.c_str()), cap.code,
                                   a.bytes.data(), nullptr);
  if (a.value == kNoAnswer) a.bytes.clear();
  return a;
}

// index counts elements of T, not bytes: At<LONG>(b, 3) reads bytes 12 to 15 and needs at least
// 16. An element beyond the end, or any element of an empty buffer, reads as zero, which lets
// callers print a row whose companion answer is missing. memcpy avoids any alignment demand on the
// byte buffer.
template <typename T>
T At(const std::vector<BYTE>& b, size_t index) {
  T v{};
  if ((index + 1) * sizeof v <= b.size()) std::memcpy(&v, b.data() + index * sizeof v, sizeof v);
  return v;
}

// A name of a slot of chars UTF-16 units (not terminated when full);
// "(no name)" for an empty slot (the names come from the language
// resource library, which a machine may lack).
std::string SlotName(const std::vector<BYTE>& b, size_t index, size_t chars) {
  std::u16string s;
  for (size_t i = 0; i < chars; ++i) {
    // Slots lie back to back, so slot 2 of 64 units starts at unit 128, byte 256. A missing buffer
    // yields zero at once and ends as "(no name)".
    const char16_t c = At<char16_t>(b, index * chars + i);
    if (c == 0) break;
    s.push_back(c);
  }
  return s.empty() ? "(no name)" : zemacli::Utf8(s);
}

// Paper sizes and extents come in tenths of a millimetre: 2159 becomes "215.9".
std::string Mm(LONG tenths) {
  char text[32];
  snprintf(text, sizeof text, "%ld.%ld", static_cast<long>(tenths / 10), static_cast<long>(tenths % 10));
  return text;
}

void PrintNumber(const char* label, DWORD v) {
  if (v == kNoAnswer)
    printf("%s: not answered\n", label);
  else
    printf("%s: %lu\n", label, static_cast<unsigned long>(v));
}

// Returns false only where papers, bins or a plain number went unanswered; the other branches
// print a substitute and still return true. Names reaching get must be rows of kCaps, since its
// FindCap result is dereferenced unchecked.
bool ShowReadable(const UiSession& lib, const std::string& what) {
  auto get = [&](const char* name) { return Fetch(lib, *FindCap(name)); };
  if (what == "papers") {
    // Three separate answers are joined by position: entry i of each describes the same paper.
    // Only the codes decide the count and success; absent sizes print as 0.0 and absent names as
    // "(no name)".
    const Answer codes = get("papers"), sizes = get("papersizes"), names = get("papernames");
    if (codes.value == kNoAnswer) {
      printf("papers: not answered\n");
      return false;
    }
    printf("papers: %lu\n", static_cast<unsigned long>(codes.value));
    for (DWORD i = 0; i < codes.value; ++i) {
      // Each size is a pair of LONGs, width then height, so paper 2 uses elements 4 and 5.
      printf("  %5u  %-32s %s x %s mm\n", At<WORD>(codes.bytes, i), SlotName(names.bytes, i, 64).c_str(),
             Mm(At<LONG>(sizes.bytes, i * 2)).c_str(), Mm(At<LONG>(sizes.bytes, i * 2 + 1)).c_str());
    }
  } else if (what == "bins") {
    const Answer codes = get("bins"), names = get("binnames");
    if (codes.value == kNoAnswer) {
      printf("bins: not answered\n");
      return false;
    }
    printf("bins: %lu\n", static_cast<unsigned long>(codes.value));
    for (DWORD i = 0; i < codes.value; ++i)
      printf("  %5u  %s\n", At<WORD>(codes.bytes, i), SlotName(names.bytes, i, 24).c_str());
  } else if (what == "resolutions") {
    const Answer r = get("resolutions");
    printf("resolutions:");
    for (DWORD i = 0; r.value != kNoAnswer && i < r.value; ++i)
      printf(" %ldx%ld", static_cast<long>(At<LONG>(r.bytes, i * 2)), static_cast<long>(At<LONG>(r.bytes, i * 2 + 1)));
    printf(r.value == kNoAnswer ? " not answered\n" : " dpi\n");
  } else if (what == "extents") {
    for (const char* e : {"minextent", "maxextent"}) {
      // The single entry is a POINTS, two SHORTs with x first.
      const Answer a = get(e);
      printf("%s extent: %s x %s mm\n", std::strcmp(e, "minextent") == 0 ? "smallest" : "largest",
             Mm(At<SHORT>(a.bytes, 0)).c_str(), Mm(At<SHORT>(a.bytes, 1)).c_str());
    }
  } else if (what == "duplex" || what == "colour" || what == "color" || what == "collate" || what == "staple") {
    // The lookup uses the table's spelling, while the output line keeps the word as typed.
    const Answer a = get(what == "color" ? "colour" : what.c_str());
    printf("%s: %s\n", what.c_str(), a.value == kNoAnswer ? "unknown" : a.value ? "yes" : "no");
  } else if (what == "nup") {
    const Answer a = get("nup");
    printf("nup (pages per sheet):");
    for (DWORD i = 0; a.value != kNoAnswer && i < a.value; ++i) printf(" %u", At<DWORD>(a.bytes, i));
    printf("\n");
  } else if (what == "mediaready") {
    const Answer a = get("mediaready");
    // An unanswered query is shown as 0 media and does not count as a failure.
    printf("media ready: %lu\n", static_cast<unsigned long>(a.value == kNoAnswer ? 0 : a.value));
    for (DWORD i = 0; a.value != kNoAnswer && i < a.value; ++i) printf("  %s\n", SlotName(a.bytes, i, 64).c_str());
  } else if (what == "personality") {
    const Answer a = get("personality");
    printf("personality: %s\n", SlotName(a.bytes, 0, 32).c_str());
  } else if (what == "truetype") {
    const Answer a = get("truetype");
    printf("truetype: %s\n", a.value == kNoAnswer ? "not answered"
                             : (a.value & 4)      ? "as bitmaps, device fonts substituted"
                                                  : "as bitmaps");
  } else if (what == "fields" || what == "version" || what == "driver") {
    const Answer a = get(what.c_str());
    // Bit masks and version numbers are shown in hex; no answer appears here as 0xffffffff.
    printf("%s: 0x%lx\n", what.c_str(), static_cast<unsigned long>(a.value));
  } else {
    const Answer a = get(what.c_str());
    PrintNumber(what.c_str(), a.value);
    return a.value != kNoAnswer;
  }
  return true;
}

// Prints the code and the signed value, so an unanswered capability shows as -1, then the output
// bytes in hex, 32 to a row.
void ShowRaw(const UiSession& lib, const CapName& cap) {
  const Answer a = Fetch(lib, cap);
  printf("%s (%lu): %ld", cap.name, static_cast<unsigned long>(cap.code), static_cast<long>(static_cast<LONG>(a.value)));
  for (size_t i = 0; i < a.bytes.size(); ++i) printf(i % 32 == 0 ? "\n  %02x" : " %02x", a.bytes[i]);
  printf("\n");
}

}  // namespace

// After "--" every word is a capability name, even one starting with a dash. A lone "-" is also
// taken as a name and then fails the lookup. On false, *request may already be partly filled.
bool ParseCapsWords(const std::vector<std::string>& words, CapsRequest* request, std::string* problem) {
  bool operandsOnly = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (!operandsOnly && w == "--") {
      operandsOnly = true;
    } else if (!operandsOnly && w == "--printer") {
      if (i + 1 >= words.size()) {
        *problem = "--printer needs a name";
        return false;
      }
      request->printer = words[++i];
    } else if (!operandsOnly && w.rfind("--printer=", 0) == 0) {
      // 10 is the length of "--printer=". Nothing after the equals sign leaves the printer name
      // empty.
      request->printer = w.substr(10);
    } else if (!operandsOnly && w == "--raw") {
      request->raw = true;
    } else if (!operandsOnly && w.size() > 1 && w[0] == '-') {
      *problem = "unknown option " + w;
      return false;
    } else {
      request->capabilities.push_back(w);
    }
  }
  // Names are checked only after all words are read, because --raw may follow them and changes
  // what is valid: "extents" passes in readable form but not with --raw. This check is also what
  // lets ZemaCapsMain dereference FindCap directly.
  for (const std::string& c : request->capabilities) {
    if (request->raw ? FindCap(c) == nullptr : !IsReadableName(c) && FindCap(c) == nullptr) {
      *problem = "unknown capability \"" + zemacli::Shown(c) + "\"";
      return false;
    }
  }
  return true;
}

// Returns 1 if the session cannot be opened or a readable answer failed. Raw mode leaves ok true,
// so it returns 0 even when values print as -1.
int ZemaCapsMain(const CapsRequest& request, const std::string& libDir) {
  UiSession lib;
  if (!UiSessionOpen("zema caps", request.printer, libDir, &lib)) return 1;
  printf("printer: %s\n", zemacli::Utf8(lib.printerName).c_str());
  bool ok = true;
  if (request.raw) {
    if (request.capabilities.empty()) {
      for (const CapName& c : kCaps) ShowRaw(lib, c);
    } else {
      for (const std::string& c : request.capabilities) ShowRaw(lib, *FindCap(c));
    }
  } else if (request.capabilities.empty()) {
    // ShowReadable stands left of && so that it still runs after an earlier failure; swapping the
    // operands would stop the listing at the first one.
    for (const char* r : kReadable) ok = ShowReadable(lib, r) && ok;
  } else {
    for (const std::string& c : request.capabilities) ok = ShowReadable(lib, c) && ok;
  }
  // The session is closed last, as each Fetch uses its printer handle and function pointer.
  UiSessionClose(&lib);
  return ok ? 0 : 1;
}
