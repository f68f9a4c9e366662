// `zema devmode`: runs libzemaui's DrvDocumentProperties without a prompt on
// an input devmode, as an application does (DM_IN_BUFFER | DM_OUT_BUFFER),
// or DrvConvertDevMode with --convert, and shows the result's public
// fields and main settings; -o keeps the result in a file.
#include "devmode_command.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <strings.h>

#include "cli_text.h"
#include "gdiplay/file_read.h"
#include "settings/devmode_layout.h"
#include "settings/dm_convert.h"
#include "settings/env_flags.h"
#include "settings/item_table.h"
#include "ui_library.h"
#include "win/winspool.h"

namespace {

// A public field an application may set: its name, DM_* bit, and where it
// lives.
struct Field {
  const char* name;
  DWORD bit;
  size_t offset;
  bool text;  // dmFormName
};

// Each entry but formname is a 16-bit member of DEVMODEW, and ApplySet and Show copy exactly two
// bytes at its offset. A wider member added here would be half written and half shown. The order
// of the table is the order in which Show prints.
const Field kFields[] = {
    {"orientation", DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), false},
    {"papersize", DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize), false},
    {"paperlength", DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength), false},
    {"paperwidth", DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth), false},
    {"scale", DM_SCALE, offsetof(DEVMODEW, dmScale), false},
    {"copies", DM_COPIES, offsetof(DEVMODEW, dmCopies), false},
    {"defaultsource", DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource), false},
    {"printquality", DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), false},
    {"color", DM_COLOR, offsetof(DEVMODEW, dmColor), false},
    {"duplex", DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), false},
    {"yresolution", DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution), false},
    {"collate", DM_COLLATE, offsetof(DEVMODEW, dmCollate), false},
    {"formname", DM_FORMNAME, offsetof(DEVMODEW, dmFormName), true},
};

// The data-file feature of a field, whose value names the model's
// vocabulary holds (papersize: "IDS_PAPERSIZE_A4", stored 9).
const char* FeatureOf(const Field& f) {
  struct Pair {
    const char* field;
    const char* feature;
  };
  // Fields without a pair, such as copies or scale, have no named values from the model: FeatureOf
  // gives null for them, and they take plain numbers only.
  static const Pair kPairs[] = {{"orientation", "ZPD_dmOrientation"}, {"papersize", "ZPD_dmPaperSize"},
                                {"defaultsource", "ZPD_dmDefaultSource"}, {"printquality", "ZPD_dmPrintQuality"},
                                {"color", "ZPD_dmColor"},           {"duplex", "ZPD_dmDuplex"},
                                {"collate", "ZPD_dmCollate"}};
  for (const Pair& p : kPairs)
    if (std::strcmp(p.field, f.name) == 0) return p.feature;
  return nullptr;
}

// A value symbol as the command line names it: "IDS_PAPERSIZE_A4_EXTRA" is
// "A4_EXTRA", "ZDMORIENT_LANDSCAPE" is "LANDSCAPE".
std::string ValueWord(const char* symbol) {
  // A null symbol gives an empty word. Otherwise only the text up to the first '_' left after
  // "IDS_" goes: "IDS_PAPERSIZE_A4_EXTRA" becomes "PAPERSIZE_A4_EXTRA", then "A4_EXTRA", so later
  // underscores stay part of the word. A symbol without '_' is kept whole.
  std::string s = symbol ? symbol : "";
  if (s.rfind("IDS_", 0) == 0) s.erase(0, 4);
  const size_t bar = s.find('_');
  return bar == std::string::npos ? s : s.substr(bar + 1);
}

// Calls visit(word, stored) for each named value of the field's feature
// until it answers true.
template <class Visit>
bool ForEachValueName(const Field& f, Visit visit) {
  // False has two sources, which callers need not tell apart: the field has no vocabulary, or no
  // visited value was accepted.
  const char* feature = FeatureOf(f);
  if (!feature) return false;
  // Zero stands for "feature not found", so the value tables are not searched with it.
  uint16_t key = 0;
  for (const FeatureNameEntry& e : ItemFeatureNames())
    if (std::strcmp(FeatureEntryName(e), feature) == 0) key = e.key;
  if (key == 0) return false;
  // The first table is walked before the second, so a visitor that stops at its first match
  // prefers the first table when both hold the same word or stored value.
  for (auto table : {ItemValueNamesFirst(), ItemValueNamesSecond()})
    for (const ValueNameEntry& v : table)
      if (v.key == key && v.isValue && visit(ValueWord(ValueEntryName(v)), v.stored)) return true;
  return false;
}

// The name of a field's value, lower case ("a4"); empty when it has none.
std::string ValueName(const Field& f, SHORT value) {
  std::string name;
  ForEachValueName(f, [&](const std::string& word, int32_t stored) {
    if (stored != value) return false;
    name = word;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return true;
  });
  return name;
}

// The match is exact, case included. The pointer goes into the static table, so it stays valid for
// the whole run.
const Field* FindField(const std::string& name) {
  for (const Field& f : kFields)
    if (name == f.name) return &f;
  return nullptr;
}

// Named values of a few fields, beside plain numbers.
bool FieldNumber(const Field& f, const std::string& value, SHORT* out) {
  struct Named {
    const char* field;
    const char* name;
    SHORT value;
  };
  // These words are tried before the model's own names and match in lower case only. A word counts
  // just for its own field: "long" gives 3-way duplex the value 2, but is no value for collate.
  static const Named kNamed[] = {{"orientation", "portrait", 1}, {"orientation", "landscape", 2},
                                 {"color", "mono", 1},           {"color", "colour", 2},
                                 {"color", "color", 2},          {"duplex", "simplex", 1},
                                 {"duplex", "long", 2},          {"duplex", "short", 3},
                                 {"collate", "no", 0},           {"collate", "yes", 1}};
  for (const Named& n : kNamed) {
    if (value == n.name && std::strcmp(f.name, n.field) == 0) {
      *out = n.value;
      return true;
    }
  }
  // The model's own names of the field's values, in any case.
  if (ForEachValueName(f, [&](const std::string& word, int32_t stored) {
        // A stored value that does not fit a SHORT is passed over and the search goes on, so the
        // cast below cannot change the number.
        if (strcasecmp(word.c_str(), value.c_str()) != 0 || stored < SHRT_MIN || stored > SHRT_MAX) return false;
        *out = static_cast<SHORT>(stored);
        return true;
      }))
    return true;
  // strtol reports overflow through errno and leaves it alone on success, so an older error has to
  // be cleared first.
  errno = 0;
  char* end = nullptr;
  const long v = strtol(value.c_str(), &end, 10);
  // An empty text must be refused by itself, since strtol then stops on the terminator as if all
  // had been read. "12x" stops at 'x' and "0x10" stops after the 0, so both are refused; 40000 is
  // read but lies above SHRT_MAX.
  if (value.empty() || *end != 0 || errno != 0 || v < SHRT_MIN || v > SHRT_MAX) return false;
  *out = static_cast<SHORT>(v);
  return true;
}

// Changes dm in place. The caller must have checked that the buffer reaches past the public
// fields. When it returns false, *problem is filled and dm is unchanged, as the writes come after
// the checks.
bool ApplySet(const std::pair<std::string, std::string>& set, std::vector<BYTE>& dm, std::string* problem) {
  const Field* f = FindField(set.first);
  if (!f) {
    *problem = "unknown field \"" + zemacli::Shown(set.first) + "\"";
    return false;
  }
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  if (f->text) {
    std::u16string text;
    // The length is counted in UTF-16 units. 31 of them leave room for the closing zero in the
    // CCHFORMNAME units of the field.
    if (!zemacli::Wide(set.second, &text) || text.size() >= CCHFORMNAME) {
      *problem = "formname needs UTF-8 text of at most 31 characters";
      return false;
    }
    // Clearing the whole field first supplies the terminator and removes the tail of a longer old
    // name: after "A4" is copied as 4 bytes, the rest is zero.
    std::memset(d->dmFormName, 0, sizeof d->dmFormName);
    std::memcpy(d->dmFormName, text.data(), text.size() * sizeof(char16_t));
  } else {
    SHORT v = 0;
    if (!FieldNumber(*f, set.second, &v)) {
      std::string names;
      ForEachValueName(*f, [&](const std::string& word, int32_t) {
        // The limit is tested before a word is added, so the list can pass 400 bytes by one word
        // but no word is cut. Answering false keeps the walk going through all the names.
        if (names.size() < 400) names += (names.empty() ? "" : " ") + word;
        return false;
      });
      *problem = "the value of " + set.first + " is not a number (-32768 to 32767) or a name it takes" +
                 (names.empty() ? std::string() : " (" + names + ")");
      return false;
    }
    std::memcpy(dm.data() + f->offset, &v, sizeof v);
  }
  // The bit marks the field as set by the application. Bits already present stay, so setting
  // papersize leaves an earlier formname marked too.
  d->dmFields |= f->bit;
  return true;
}

// A devmode from a file: at least its header, and every byte its sizes
// claim.
bool ReadDevmode(const std::string& path, std::vector<BYTE>* dm, std::string* problem) {
  std::string bytes, why;
  if (!gdiplay::PlayReadFile(path, zemacli::kDevmodeFileMaxBytes, &bytes, &why)) {
    *problem = "cannot read " + path + ": " + why;
    return false;
  }
  dm->assign(bytes.begin(), bytes.end());
  // This test has to come before the two size fields are read, because they lie inside the header.
  if (dm->size() < kDmHeaderBytes) {
    *problem = path + " is not a devmode (" + std::to_string(dm->size()) + " bytes, shorter than its header)";
    return false;
  }
  // Both sizes are 16-bit values, so their sum can pass 65535 and is formed in size_t.
  const size_t claimed = static_cast<size_t>(DmLoadU16(dm->data(), kDmOffSize)) +
                         DmLoadU16(dm->data(), kDmOffDriverExtra);
  if (claimed > dm->size()) {
    *problem = path + " is cut short: its sizes claim " + std::to_string(claimed) + " bytes, the file holds " +
               std::to_string(dm->size());
    return false;
  }
  // This only shrinks the buffer, since both sizes were checked against it. Bytes after the
  // claimed end are dropped, while a file claiming less than a header still keeps a full header
  // for the later reads.
  dm->resize(std::max<size_t>(claimed, kDmHeaderBytes));
  return true;
}

// The buffer must hold at least a devmode header. A result with a smaller public part than the
// fields need shows just its sizes and field bits.
void Show(const std::vector<BYTE>& bytes) {
  const auto* d = reinterpret_cast<const DEVMODEW*>(bytes.data());
  printf("size: %u + %u bytes, version 0x%04x, driver 0x%04x\n", d->dmSize, d->dmDriverExtra, d->dmSpecVersion,
         d->dmDriverVersion);
  printf("fields: 0x%08x\n", d->dmFields);
  if (d->dmSize < kDmPublicSize351) return;
  for (const Field& f : kFields) {
    if (f.text) {
      std::u16string name;
      // The count bounds the loop because a form name that fills the field has no closing zero.
      for (size_t i = 0; i < CCHFORMNAME && d->dmFormName[i]; ++i) name.push_back(d->dmFormName[i]);
      printf("  %-14s \"%s\"%s\n", f.name, zemacli::Utf8(name).c_str(), (d->dmFields & f.bit) ? "" : " (not set)");
    } else {
      SHORT v = 0;
      std::memcpy(&v, bytes.data() + f.offset, sizeof v);
      const std::string name = ValueName(f, v);
      printf("  %-14s %d%s%s\n", f.name, v, name.empty() ? "" : (" (" + name + ")").c_str(),
             (d->dmFields & f.bit) ? "" : " (not set)");
    }
  }
  // The private getters read at fixed places, so they are used only when both sizes match this
  // driver's layout exactly and the buffer really holds all of it.
  if (d->dmSize == kDmPublicSize && d->dmDriverExtra == kDmPrivateSize && bytes.size() >= kDmTotalSize) {
    const BYTE* dm = bytes.data();
    printf("settings: version %u, model code %u, N-up kind %u, %s, OS level %u%s\n", DmGetPrivVersion(dm),
           DmGetMachineId(dm), DmGetNupPostKind(dm), (DmGetMachineType(dm) & 1) ? "colour model" : "monochrome model",
           DmGetEnvOsLevel(dm), DmGetEnvUserDefault(dm) ? ", user default" : "");
  } else {
    printf("settings: no private part of this driver\n");
  }
}

}  // namespace

bool ParseDevmodeWords(const std::vector<std::string>& words, DevmodeRequest* request, std::string* problem) {
  // Takes the word after the option and moves the loop's index onto it, so the loop does not read
  // it again as an option. The value may itself start with '-'.
  auto value = [&](size_t& i, const std::string& option, std::string* out) {
    if (i + 1 >= words.size()) {
      *problem = option + " needs a value";
      return false;
    }
    *out = words[++i];
    return true;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    std::string v;
    if (w == "--printer") {
      if (!value(i, w, &request->printer)) return false;
    } else if (w == "--in") {
      if (!value(i, w, &request->input)) return false;
    } else if (w == "-o") {
      if (!value(i, w, &request->output)) return false;
    } else if (w == "--convert") {
      request->convert = true;
    } else if (w == "--set") {
      if (!value(i, w, &v)) return false;
      // Only the first '=' splits, so "formname=A=B" sets the name "A=B". An empty value passes
      // here and is judged by ApplySet.
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        *problem = "--set takes FIELD=VALUE, not \"" + zemacli::Shown(v) + "\"";
        return false;
      }
      // A misspelt field is refused now, as a usage error, before a machine is opened; the value
      // is checked later in ApplySet.
      if (!FindField(v.substr(0, eq))) {
        *problem = "unknown field \"" + zemacli::Shown(v.substr(0, eq)) + "\"";
        return false;
      }
      request->sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else {
      *problem = w.size() > 1 && w[0] == '-' ? "unknown option " + w : "devmode takes no operand \"" + zemacli::Shown(w) + "\"";
      return false;
    }
  }
  // An empty output means "shown only" to ZemaDevmodeMain, so `-o ""` has to be refused here or
  // the result would silently not be kept.
  if (request->output.empty() && std::find(words.begin(), words.end(), "-o") != words.end()) {
    *problem = "-o needs a file name";
    return false;
  }
  return true;
}

int ZemaDevmodeMain(const DevmodeRequest& request, const std::string& libDir) {
  std::vector<BYTE> input;
  std::string problem;
  // The file is read before the library is opened, so a bad file needs no session to be closed.
  if (!request.input.empty() && !ReadDevmode(request.input, &input, &problem)) {
    fprintf(stderr, "zema devmode: %s\n", problem.c_str());
    return 1;
  }
  UiSession lib;
  if (!UiSessionOpen("zema devmode", request.printer, libDir, &lib)) return 1;
  // The pointer reaches into lib.printerName, so it is good only while lib lives and that string
  // is unchanged.
  LPWSTR name = const_cast<LPWSTR>(lib.printerName.c_str());
  int rc = 0;
  // The printer's settings: the input when no file is given, and the form
  // a conversion writes into.
  std::vector<BYTE> printerSettings(kDmTotalSize, 0);
  // The answer 1 is IDOK; zero and negative answers are failures.
  if (lib.documentProperties(nullptr, lib.printer, name, reinterpret_cast<DEVMODEW*>(printerSettings.data()),
                             nullptr, DM_OUT_BUFFER) != 1) {
    fprintf(stderr, "zema devmode: the printer's settings cannot be had (%s)\n",
            zemacli::ErrorCode(GetLastError()).c_str());
    UiSessionClose(&lib);
    return 1;
  }
  // After this line input is empty in one case only: --convert with neither --in nor --set, which
  // asks for the driver's default devmode. `--convert --set copies=2` therefore converts the
  // printer's settings with 2 copies.
  if (input.empty() && !(request.convert && request.sets.empty())) input = printerSettings;
  for (const auto& set : request.sets) {
    // The size test stands first because ApplySet writes without one. The sets apply in order, so
    // a later one for the same field wins, and an empty problem tells the message which of the two
    // tests failed.
    if (input.size() < kDmPublicSize351 || !ApplySet(set, input, &problem)) {
      fprintf(stderr, "zema devmode: %s\n", problem.empty() ? "the input has no public fields to set" : problem.c_str());
      UiSessionClose(&lib);
      return 1;
    }
  }
  std::vector<BYTE> out(kDmTotalSize, 0);
  if (request.convert) {
    // Goes in as the room in out; the library may change it, and the failure message shows what it
    // holds then.
    LONG size = kDmTotalSize;
    BOOL ok;
    if (input.empty()) {
      printf("conversion: the driver's default devmode\n");
      ok = lib.convertDevMode(name, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT);
    } else {
      printf("conversion: %u-byte devmode to the current form\n",
             static_cast<unsigned>(DmLoadU16(input.data(), kDmOffSize)));
      out = printerSettings;
      ok = lib.convertDevMode(name, reinterpret_cast<DEVMODEW*>(input.data()), reinterpret_cast<DEVMODEW*>(out.data()),
                              &size, CDM_CONVERT);
    }
    if (!ok) {
      fprintf(stderr, "zema devmode: the conversion failed (%s, size %ld)\n", zemacli::ErrorCode(GetLastError()).c_str(),
              static_cast<long>(size));
      rc = 1;
    }
  } else {
    const LONG answer = lib.documentProperties(nullptr, lib.printer, name, reinterpret_cast<DEVMODEW*>(out.data()),
                                               reinterpret_cast<DEVMODEW*>(input.data()), DM_IN_BUFFER | DM_OUT_BUFFER);
    printf("document properties: %ld\n", static_cast<long>(answer));
    if (answer != 1) {
      fprintf(stderr, "zema devmode: the printer refused the devmode (answer %ld, %s)\n", static_cast<long>(answer),
              zemacli::ErrorCode(GetLastError()).c_str());
      rc = 1;
    }
  }
  if (rc == 0) {
    Show(out);
    // The length comes from the result's own header and is capped at the buffer when written. The
    // file then holds exactly what its sizes claim, which ReadDevmode demands when it comes back
    // through --in.
    const size_t bytes = static_cast<size_t>(DmLoadU16(out.data(), kDmOffSize)) + DmLoadU16(out.data(), kDmOffDriverExtra);
    if (!request.output.empty() &&
        !UiWriteFileReplacing("zema devmode", request.output, out.data(), std::min(bytes, out.size())))
      rc = 1;
  }
  UiSessionClose(&lib);
  return rc;
}
