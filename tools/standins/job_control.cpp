// Stand-in of the maker's job-control library ("norvajc.dll"): a store of
// job values per kind, read from the script "<own path>.script" when the
// library is loaded, and a call log "<own path>.log" with one line per call.
// The script is lines of "key = value"; the keys are listed in README.md.
// Build switches OMIT_GET and OMIT_DISPOSE leave out an export.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "standin_files.h"
#include "connect/jc_api.h"
#include "win/kernel.h"
#include "win/loader.h"

// C linkage keeps the exported names unmangled, so a lookup by plain name finds them, and default
// visibility keeps them exported even in a build that hides symbols.
#define JC_EXPORT extern "C" __attribute__((visibility("default")))

// Every load starts afresh (the attach below resets all the library holds:
// script, values, handle counters), so the loader may keep this library's
// image mapped between loads: the driver loads and frees it for each of its
// settings contexts.
JC_EXPORT const int PlatImageReusable = 1;

namespace {
// Guards all the state below. The functions of both tables and the exports take it on entry; the
// helpers do not lock and rely on their caller holding it.
std::recursive_mutex g_mu;
std::map<std::string, std::string> g_keys;
// A kind missing here has no value, while an empty text is a value: it is still delivered, as a
// lone terminator.
std::map<DWORD, std::u16string> g_values;  // kind -> value held
// TxClose takes the entry out, so being in this map is what makes a transform handle valid.
std::map<uintptr_t, DWORD> g_txModes;      // open transform handles -> mode
// Sessions count up from here and transforms from 0x6200, so the two number ranges stay apart for
// the first 256 sessions of a load.
constexpr uintptr_t kFirstSession = 0x6100;
constexpr uintptr_t kFirstTx = 0x6200;
uintptr_t g_nextSession = kFirstSession;
uintptr_t g_nextTx = kFirstTx;
int g_openSessions = 0;

std::string OwnPath() { return standin::OwnLibraryPath("norvajc.so"); }

void Log(const std::string& line) { standin::AppendLine(OwnPath() + ".log", line); }

std::string Trim(const std::string& s) { return standin::TrimBlanks(s); }

std::string Key(const std::string& k, const std::string& def = "") {
  auto it = g_keys.find(k);
  return it == g_keys.end() ? def : it->second;
}
// An absent or empty key gives def. Base 0 lets the script write 0x1F as well as 31, and a text
// that is no number reads as 0.
long Num(const std::string& k, long def) {
  auto it = g_keys.find(k);
  return it == g_keys.end() || it->second.empty() ? def : std::strtol(it->second.c_str(), nullptr, 0);
}

// Widens byte by byte without decoding UTF-8. The unsigned loop variable keeps bytes from 0x80 up
// at U+0080 to U+00FF instead of sign-extending them.
std::u16string Wide(const std::string& s) {
  std::u16string w;
  for (unsigned char c : s) w.push_back(c);
  return w;
}
// Meant for log lines, since it loses information: each UTF-16 unit outside ASCII becomes one '?',
// so a surrogate pair shows as two.
std::string Narrow(const std::u16string& w) {
  std::string s;
  for (char16_t c : w) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s;
}
// The null test comes first because building a string from a null pointer is undefined.
std::string Narrow(const WCHAR* w) { return w ? Narrow(std::u16string(w)) : std::string("<null>"); }

// A value given in the script: "value.K = text"; a text "*N*c" stands for
// N characters c (long values without long scripts).
std::u16string ScriptText(const std::string& v) {
  // "*300*a" gives 300 times 'a'. Just the one character after the second star counts, and a text
  // with a leading star but no second one is taken as it stands.
  if (v.size() >= 3 && v[0] == '*') {
    const size_t star = v.find('*', 1);
    if (star != std::string::npos) return Wide(std::string(std::strtoul(v.c_str() + 1, nullptr, 10), v[star + 1]));
  }
  return Wide(v);
}

// With "keep = 1" the values held outlive the load, as a user's values at
// the real service outlive one program: they are kept in "<own path>.store",
// one line "K = HEX" per kind (the UTF-16 units in hexadecimal, four digits
// each), replaced whole at every change.
std::string StorePath() { return OwnPath() + ".store"; }

// Lays the stored values over those already in g_values: a kind in the store replaces the script's
// value, other kinds keep theirs. A store that does not exist yet changes nothing.
void LoadStore() {
  std::ifstream in(StorePath());
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string hex = Trim(line.substr(eq + 1));
    std::u16string text;
    // Four digits make one unit, so "00410042" reads back as "AB"; a remainder of fewer than four
    // digits is dropped.
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
      text.push_back(static_cast<char16_t>(std::strtoul(hex.substr(i, 4).c_str(), nullptr, 16)));
    g_values[std::strtoul(Trim(line.substr(0, eq)).c_str(), nullptr, 0)] = text;
  }
}

void SaveStore() {
  // The count test comes first so that the subscript does not add an empty "keep" to g_keys.
  if (g_keys.count("keep") == 0 || g_keys["keep"] != "1") return;
  // The new content goes to a side file that is then renamed over the store, so a reader finds
  // either the old store or the new one, not a half-written one.
  const std::string next = StorePath() + ".new";
  {
    // The inner block closes the stream, and so flushes it, before the rename below.
    std::ofstream out(next, std::ios::trunc);
    for (const auto& [kind, text] : g_values) {
      out << kind << " = ";
      for (char16_t c : text) {
        char unit[8];
        std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
        out << unit;
      }
      out << "\n";
    }
  }
  std::rename(next.c_str(), StorePath().c_str());
}

// Both maps are emptied first because the image, and with it these globals, may survive from an
// earlier load. For a key given twice the last line wins.
void ReadScript() {
  g_keys.clear();
  g_values.clear();
  std::ifstream in(OwnPath() + ".script");
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = Trim(line.substr(0, eq));
    const std::string v = Trim(line.substr(eq + 1));
    g_keys[k] = v;
    // rfind at position 0 is a starts-with test, and the kind is the number after the six
    // characters of "value.": "value.5 = abc" sets kind 5, as does "value.0x5 = abc". The line
    // stays in g_keys too.
    if (k.rfind("value.", 0) == 0) g_values[std::strtoul(k.c_str() + 6, nullptr, 0)] = ScriptText(v);
  }
  // This has to follow the loop: "keep" is known only once the script is read, and stored values
  // must win over the script's.
  if (Key("keep") == "1") LoadStore();
}

std::string Hex(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}
std::string N(uint64_t v) { return std::to_string(v); }

HANDLE AsHandle(uintptr_t v) { return reinterpret_cast<HANDLE>(v); }
// Goes by range alone: any handle given out since the load passes, one already closed included.
// After two opens, 0x6100 and 0x6101 pass and 0x6102 does not.
bool LiveSession(HANDLE h) {
  const auto v = reinterpret_cast<uintptr_t>(h);
  return v >= kFirstSession && v < g_nextSession;
}

// The bytes a text value is exchanged as: its characters and a terminator
// ("unterminated = 1": without it).
std::u16string Exchanged(const std::u16string& text) {
  // The terminator is added as a counted string because appending an empty literal would add
  // nothing. An empty value therefore travels as two bytes, or as none when unterminated.
  return Num("unterminated", 0) ? text : text + std::u16string(1, u'\0');
}

DWORD NotifyPrinter(const WCHAR* name) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Log("NotifyPrinter name=" + Narrow(name) + " result=0");
  return 0;
}

DWORD OpenSession(const WCHAR* name, HANDLE* session) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  // Any "session" value other than "ok" refuses the open, before a handle number is used up.
  if (Key("session", "ok") != "ok") {
    Log("OpenSession name=" + Narrow(name) + " result=5");
    return 5;
  }
  // Numbers are not reused within a load, so each session can be told apart in the log.
  const uintptr_t h = g_nextSession++;
  ++g_openSessions;
  if (session) *session = AsHandle(h);
  Log("OpenSession name=" + Narrow(name) + " result=0 session=" + Hex(static_cast<DWORD>(h)));
  return 0;
}

DWORD CloseSession(HANDLE session) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  // The count test keeps g_openSessions from going below zero when a handle is closed again.
  const bool ok = LiveSession(session) && g_openSessions > 0;
  if (ok) --g_openSessions;
  Log("CloseSession session=" + Hex(static_cast<DWORD>(reinterpret_cast<uintptr_t>(session))) +
      " result=" + (ok ? "0" : "6"));
  return ok ? 0 : 6;
}

DWORD QueryKind(HANDLE session, DWORD kind, DWORD* flags) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (!LiveSession(session) || Key("querykind") == "fail") {
    Log("QueryKind kind=" + N(kind) + " result=31");
    return 31;
  }
  // A kind without a value is no failure here: the call succeeds with flags 0.
  const DWORD f = g_values.count(kind) ? 1 : 0;
  if (flags) *flags = f;
  Log("QueryKind kind=" + N(kind) + " flags=" + N(f) + " result=0");
  return 0;
}

// The size query (null buffer) and the read of a kind's value.
DWORD Deliver(const char* call, const std::string& extra, HANDLE session, DWORD kind, void* buffer, DWORD size,
              DWORD* needed) {
  // GetValue and GetUserValue both end here with the lock held; call and extra only shape the log
  // line. The order of the tests decides the answer: session, then missing value, then size query,
  // then buffer size.
  if (!LiveSession(session)) {
    Log(std::string(call) + " kind=" + N(kind) + extra + " result=6");
    return 6;
  }
  auto it = g_values.find(kind);
  if (it == g_values.end()) {
    if (needed) *needed = 0;
    Log(std::string(call) + " kind=" + N(kind) + extra + " needed=0 result=13");
    return kJcNoValue;
  }
  const std::u16string bytes = Exchanged(it->second);
  // The size is in bytes, not characters: "A4" with its terminator is 3 units, so 6 bytes, or 4
  // when unterminated. It is stored in needed before the tests below, so a caller whose buffer is
  // too small learns the size to retry with.
  const DWORD total = static_cast<DWORD>(bytes.size() * sizeof(char16_t));
  if (needed) *needed = total;
  if (buffer == nullptr) {
    // The script can make the size query answer a status other than 0 although needed has been
    // filled in.
    const DWORD answer = static_cast<DWORD>(Num("sizeanswer", 0));
    Log(std::string(call) + " kind=" + N(kind) + extra + " query needed=" + N(total) + " result=" + Hex(answer));
    return answer;
  }
  if (size < total) {
    Log(std::string(call) + " kind=" + N(kind) + extra + " size=" + N(size) + " needed=" + N(total) + " result=122");
    return 122;
  }
  std::memcpy(buffer, bytes.data(), total);
  Log(std::string(call) + " kind=" + N(kind) + extra + " size=" + N(size) + " got=" + N(total) + " result=0");
  return 0;
}

DWORD GetValue(HANDLE session, DWORD kind, DWORD format, void* buffer, DWORD size, DWORD* needed) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  return Deliver("GetValue", " format=" + N(format), session, kind, buffer, size, needed);
}

// The user name is only logged; the value comes from the same store that GetValue reads.
// "uservalue = fail" makes this call fail while GetValue goes on working.
DWORD GetUserValue(HANDLE session, DWORD kind, DWORD format, const WCHAR* user, void* buffer, DWORD size,
                   DWORD* needed) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (Key("uservalue") == "fail") {
    Log("GetUserValue kind=" + N(kind) + " user=" + Narrow(user) + " result=31");
    return 31;
  }
  return Deliver("GetUserValue", " format=" + N(format) + " user=" + Narrow(user), session, kind, buffer, size,
                 needed);
}

DWORD SetValue(HANDLE session, DWORD kind, DWORD format, const void* data, DWORD size) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (!LiveSession(session) || !data) {
    Log("SetValue kind=" + N(kind) + " result=6");
    return 6;
  }
  std::string shown;
  // A number is logged but not stored, so a later GetValue does not return it. The copy through
  // memcpy makes no demand on the alignment of data.
  if (format == kJcFormatDword && size == 4) {
    DWORD v = 0;
    std::memcpy(&v, data, 4);
    shown = Hex(v);
  } else {
    // The text up to its terminator within the size given.
    std::u16string text;
    // size is in bytes and need not cover a terminator: the loop stops at size / 2 units or at the
    // first zero, and an odd last byte is ignored. The terminator is not stored, as Exchanged adds
    // it again on delivery.
    const auto* w = static_cast<const char16_t*>(data);
    for (DWORD i = 0; i < size / 2 && w[i]; ++i) text.push_back(w[i]);
    g_values[kind] = text;
    shown = "\"" + Narrow(text) + "\"";
    SaveStore();
  }
  Log("SetValue kind=" + N(kind) + " format=" + N(format) + " size=" + N(size) + " value=" + shown + " result=0");
  return 0;
}

DWORD ClearValue(HANDLE session, DWORD kind) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  const bool ok = LiveSession(session);
  // The store is rewritten only if something was erased; clearing a kind that has no value still
  // succeeds.
  if (ok && g_values.erase(kind)) SaveStore();
  Log("ClearValue kind=" + N(kind) + " result=" + (ok ? "0" : "6"));
  return ok ? 0 : 6;
}

// The language is checked for presence and logged, but nothing is kept, so it has no effect on
// later calls.
DWORD SetLanguage(HANDLE session, DWORD code, const JcLanguageRecord* record) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (!LiveSession(session) || !record) {
    Log("SetLanguage result=6");
    return 6;
  }
  Log("SetLanguage code=" + N(code) + " size=" + N(record->size) + " primary=" + Hex(record->primary) +
      " sub=" + Hex(record->sub) + " result=0");
  return 0;
}

// Takes any handle, without the session test the other calls make, and answers 0.
DWORD SwitchMode(HANDLE, DWORD mode, DWORD previous) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Log("SwitchMode mode=" + N(mode) + " previous=" + N(previous));
  return 0;
}

DWORD QueryDword(HANDLE session, DWORD kind, DWORD format, DWORD size, DWORD* value, DWORD valueSize,
                 DWORD* needed) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  // At least four bytes are required because a whole DWORD is written to value. Kind 9 then gives
  // the script's "authcaps", and other kinds give 0.
  if (!LiveSession(session) || Key("querydword") == "fail" || !value || valueSize < 4) {
    Log("QueryDword kind=" + N(kind) + " result=31");
    return 31;
  }
  *value = kind == 9 ? static_cast<DWORD>(Num("authcaps", 0)) : 0;
  if (needed) *needed = 4;
  Log("QueryDword kind=" + N(kind) + " format=" + N(format) + " size=" + N(size) + " value=" + Hex(*value) +
      " result=0");
  return 0;
}

void Unexpected() {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Log("unexpected");
}

// The transform: modes 2 and 4 reverse the bytes (and add "txpad" bytes),
// mode 1 writes them as upper-case hexadecimal.
std::string Transformed(DWORD mode, const std::string& in) {
  // Each byte becomes two digits, so the output is twice as long: the byte 0x1F gives "1F".
  // "txpad" does not apply to this mode.
  if (mode == 1) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 within 0 to 15; a negative char would index outside the
    // digits.
    for (unsigned char c : in) out += {digits[c >> 4], digits[c & 15]};
    return out;
  }
  // Any mode other than 1 lands here. "abc" with "txpad = 2" gives "cbapp"; without padding, a
  // second pass restores the input.
  std::string out(in.rbegin(), in.rend());
  return out + std::string(static_cast<size_t>(Num("txpad", 0)), 'p');
}

DWORD TxOpen(DWORD mode, HANDLE* handle) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (Key("txopen") == "fail" || !handle) {
    Log("TxOpen mode=" + N(mode) + " result=31");
    return 31;
  }
  const uintptr_t h = g_nextTx++;
  // The mode is fixed at opening and looked up by handle at each TxTransform.
  g_txModes[h] = mode;
  *handle = AsHandle(h);
  Log("TxOpen mode=" + N(mode) + " result=0");
  return 0;
}

DWORD TxClose(HANDLE handle) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  // erase returns 0 for an unknown handle, so a second close of the same one answers 6.
  const bool ok = g_txModes.erase(reinterpret_cast<uintptr_t>(handle)) == 1;
  Log(std::string("TxClose result=") + (ok ? "0" : "6"));
  return ok ? 0 : 6;
}

DWORD TxSetKey(HANDLE handle, DWORD keyId, const void* key, DWORD size) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  std::string shown;
  // For this id the key is an array of two string pointers, and it is read only when the size
  // matches exactly, 16 bytes with 64-bit pointers. Nothing is kept: the key has no influence on
  // what TxTransform produces.
  if (keyId == 256 && key && size == 2 * sizeof(void*)) {
    const WCHAR* const* pair = static_cast<const WCHAR* const*>(key);
    shown = " user=" + Narrow(pair[0]) + " key=" + Narrow(pair[1]);
  }
  const bool ok = g_txModes.count(reinterpret_cast<uintptr_t>(handle)) && Key("txkey") != "fail";
  Log("TxSetKey id=" + Hex(keyId) + " size=" + N(size) + shown + " result=" + (ok ? "0" : "31"));
  return ok ? 0 : 31;
}

DWORD TxTransform(HANDLE handle, const void* in, DWORD inLength, void* out, DWORD outSize, DWORD* outLength) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  auto it = g_txModes.find(reinterpret_cast<uintptr_t>(handle));
  // A null input is accepted when its length is 0.
  if (it == g_txModes.end() || (inLength && !in)) {
    Log("TxTransform result=6");
    return 6;
  }
  const std::string result =
      Transformed(it->second, std::string(static_cast<const char*>(in), static_cast<const char*>(in) + inLength));
  // "txfail = empty" reports success with length 0, in the query and in the read alike.
  const DWORD length = Key("txfail") == "empty" ? 0 : static_cast<DWORD>(result.size());
  if (outLength) *outLength = length;
  const std::string head = "TxTransform mode=" + N(it->second) + " in=" + N(inLength);
  // The size query comes before the failure test, so "txfail = status" lets the query succeed and
  // fails the read that follows it.
  if (out == nullptr) {
    Log(head + " query length=" + N(length) + " result=0");
    return 0;
  }
  if (Key("txfail") == "status" || outSize < length) {
    Log(head + " size=" + N(outSize) + " result=31");
    return 31;
  }
  std::memcpy(out, result.data(), length);
  Log(head + " size=" + N(outSize) + " length=" + N(length) + " result=0");
  return 0;
}

// The entries are matched to the members of JcInterface by position, so their order must follow
// that struct. Unexpected fills the second and tenth slots, where a call leaves a line in the log;
// the second needs the cast because its type differs.
JcInterface g_api = {NotifyPrinter, reinterpret_cast<JcOpNotifyPrinterFn>(Unexpected), OpenSession, CloseSession,
                     QueryKind,     GetValue,     SetValue,   ClearValue, SetLanguage, Unexpected, GetUserValue,
                     SwitchMode,    QueryDword};
JcTransformInterface g_tx = {TxOpen, TxClose, TxSetKey, TxTransform};
// Tables given out less tables disposed of, reported in the log line written at unload.
[[maybe_unused]] int g_tablesOut = 0;

// Compares numerically, so the script may list versions in hexadecimal or decimal. The attribute
// avoids a warning under OMIT_GET, which leaves out the one caller.
[[maybe_unused]] bool Accepted(WORD version) {
  const std::string list = Key("versions", "0x105,0x104,0x103,0x102,0x101");
  std::stringstream ss(list);
  std::string piece;
  while (std::getline(ss, piece, ','))
    if (std::strtoul(Trim(piece).c_str(), nullptr, 0) == version) return true;
  return false;
}
}  // namespace

// The script is read at load ("attach = 0" makes the load fail); load and
// free show in the log.
JC_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (reason == DLL_PROCESS_ATTACH) {
    // The script has to be read before the "attach" test, which looks the key up in it. The resets
    // matter because an image kept mapped does not have its globals initialised again.
    ReadScript();
    g_tablesOut = 0;
    g_openSessions = 0;
    g_nextSession = kFirstSession;
    g_nextTx = kFirstTx;
    g_txModes.clear();
    if (Num("attach", 1) == 0) {
      Log("load result=0");
      return FALSE;
    }
    Log("load");
  }
  if (reason == DLL_PROCESS_DETACH) {
    // Shows what the user of the library left open: after balanced calls all three counts are 0.
    Log("free tables=" + N(static_cast<uint64_t>(g_tablesOut)) + " sessions=" +
        N(static_cast<uint64_t>(g_openSessions)) + " transforms=" + N(g_txModes.size()));
  }
  return TRUE;
}

#ifndef OMIT_GET
JC_EXPORT DWORD JCGetInterface(WORD version, void** table) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  void* out = nullptr;
  // The transform table has an id of its own, tested first, so the "versions" list has no say in
  // it; "transform = 0" refuses it.
  if (version == kJcTransformInterfaceId) {
    if (Num("transform", 1)) out = &g_tx;
  } else if (Accepted(version)) {
    out = &g_api;
  }
  // On refusal the caller's pointer is left untouched and no table is counted.
  if (!table || !out) {
    Log("JCGetInterface version=" + Hex(version) + " result=50");
    return 50;
  }
  *table = out;
  ++g_tablesOut;
  Log("JCGetInterface version=" + Hex(version) + " result=0");
  return 0;
}
#endif

#ifndef OMIT_DISPOSE
JC_EXPORT DWORD JCDisposeInterface(void* table) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  // Tables are recognised by address. Both are static, so disposing of one frees nothing and just
  // lowers the count.
  const bool ok = table == &g_api || table == &g_tx;
  if (ok) --g_tablesOut;
  Log(std::string("JCDisposeInterface table=") + (table == &g_tx ? "transform" : table == &g_api ? "main" : "other") +
      " result=" + (ok ? "0" : "6"));
  return ok ? 0 : 6;
}
#endif
