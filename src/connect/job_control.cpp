// The job-control client: the driver's side of the maker's job-control
// library ("norvajc.dll"), which keeps a user's job values (user code,
// names, passwords, fax number, authentication strings) per user and
// printer. The library is loaded on demand and its interface negotiated;
// a session for the printer moves values between the library and the
// setting items. The state lives in the context's WorkArea (JcBlock).
#include <cstring>
#include <vector>

#include "connect/connect.h"
#include "connect/jc_api.h"
#include "settings/build_constants.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "settings/res_text.h"
#include "settings/sys_memory.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// Binds the job-control library for a short time and copies job values between it and the setting
// items, kind by kind. Connect, pull, push, clear and registration calls become event codes for
// JcDispatchEvent, which picks the kinds by mask bit and hands them to JcPullKind or JcPushKind.
// Module, function table, negotiated version and session are shared through the context's JcBlock,
// so a session must be closed before its table is released. The Once events run the whole cycle
// themselves, while plain pull, push and clear do nothing outside a JcConnect/JcDisconnect
// bracket. JcAuthAtStartDoc has no context and keeps its own library and session in locals.
constexpr DWORD kEventRegister = 0x30001;
constexpr DWORD kEventConnect = 0x10004;
constexpr DWORD kEventDisconnect = 0x20008;
constexpr DWORD kEventPull = 256;
constexpr DWORD kEventPush = 512;
constexpr DWORD kEventClear = 1024;
constexpr DWORD kEventPullOnce = 0x30040;
constexpr DWORD kEventPushOnce = 0x30080;

// Flag of kind 9's DWORD: the library takes over authentication.
constexpr DWORD kJcAuthTakenOver = 0x100;
// Kinds with a number, a fixed text, or the DWORD language id.
constexpr DWORD kKindTelLine = 7;
constexpr DWORD kKindDriverType = 256;
constexpr DWORD kKindDriverVersion = 257;
constexpr DWORD kKindLanguage = 258;
// Wide characters of the number and fixed-text kinds' buffers.
constexpr DWORD kShortTextChars = 16;

bool IsAuthKind(DWORD kind) { return kind >= 9 && kind <= 11; }
// Kinds 256 to 258 describe the driver itself, so they are sent to the library but never pulled or
// reset.
bool IsSendOnlyKind(DWORD kind) { return kind >= kKindDriverType && kind <= kKindLanguage; }

// Null when the context has no work area; the event and kind functions treat that as nothing to
// do.
JcBlock* State(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  return wa ? &wa->jc : nullptr;
}
const JcInterface* Api(const JcBlock* st) { return static_cast<const JcInterface*>(st->interface); }

// A session counts only while the library's table is still bound: a
// release inside a Connect/Disconnect bracket (a nested Once event,
// registration or probe) leaves the session field but unbinds the table.
bool SessionOpen(const JcBlock* st) { return st && st->session && st->interface; }

// Wide characters of a text kind's exchange buffer (twice the item's
// characters in bytes); the short buffer of the number and fixed-text kinds.
DWORD BufferChars(const JcKindRow& row) {
  // Kind 257 takes the short buffer too, so its 9 in the kind table does not size the exchange.
  if (row.kind == kKindTelLine || row.kind == kKindDriverType || row.kind == kKindDriverVersion)
    return kShortTextChars;
  return row.itemChars;
}

// The printer's name as the library knows it.
void PrinterName(DriverContext* ctx, WCHAR* name) {
  // Emptied first, so an unfilled step leaves an empty name; the caller's buffer must hold
  // kNameChars characters.
  name[0] = 0;
  if (CtxStepTable().printerName) CtxStepTable().printerName(ctx, name);
  name[kNameChars - 1] = 0;
}

// The name openSession takes; notifyPrinter gets the one from PrinterName instead.
void ServerSideName(DriverContext* ctx, WCHAR* name) {
  name[0] = 0;
  if (CtxStepTable().serverSideName) CtxStepTable().serverSideName(ctx, name);
  name[kNameChars - 1] = 0;
}

// Callers read 0 as success, so a failure that set no last error still has to yield a non-zero
// code.
DWORD LastErrorOr(DWORD fallback) {
  const DWORD e = GetLastError();
  return e ? e : fallback;
}

// The user code now comes from the job-control service, not a provider.
void ClearProviderFlags(DriverContext* ctx) {
  ItemSetById(ctx, ItemId::zdmUserCodeGet, 0);
  ItemSetById(ctx, ItemId::zdmUserCodeDLL, 0);
}

// Walks the versions, newest first, until the library hands out a table.
DWORD Negotiate(JcGetInterfaceFn get, WORD* version, void** table) {
  // A library that knows nothing newer than 0x103 refuses 0x105 and 0x104 and answers on the third
  // pass, leaving *version at 0x103. If all are refused, the status of the last try is returned.
  DWORD result = ERROR_INVALID_FUNCTION;
  for (WORD v : kJcVersions) {
    *version = v;
    void* t = nullptr;
    result = get(v, &t);
    if (result == 0 && t) {
      *table = t;
      return 0;
    }
    if (result == 0) result = ERROR_INVALID_FUNCTION;  // success without a table
  }
  return result;
}

DWORD ReleaseAll(JcBlock* st) {
  JcReleaseInterface(st);
  return 0;
}

// Needs a bound interface. A session already open is kept and reported as success, so a second
// call does not open another one.
DWORD OpenSession(DriverContext* ctx) {
  JcBlock* st = State(ctx);
  if (!st || !st->interface) return kJcSizeAnswer;
  if (st->session) return 0;
  WCHAR name[kNameChars];
  ServerSideName(ctx, name);
  HANDLE session = nullptr;
  const DWORD r = Api(st)->openSession(name, &session);
  if (r == 0) st->session = session;
  return r;
}

// Has to run before the release, because closing goes through the library's table. The field is
// cleared whatever the library answers, so the handle is not used again.
DWORD CloseSession(DriverContext* ctx) {
  JcBlock* st = State(ctx);
  if (!st || !st->session) return 0;
  // A session whose library was released went with it.
  const DWORD r = st->interface ? Api(st)->closeSession(st->session) : 0;
  st->session = nullptr;
  return r;
}

// Precondition: JcLoadInterface has succeeded, since the table is used without a check. No session
// is needed.
DWORD NotifyPrinter(DriverContext* ctx) {
  JcBlock* st = State(ctx);
  WCHAR name[kNameChars];
  PrinterName(ctx, name);
  return Api(st)->notifyPrinter(name);
}

// The language index item 169 shows, as (sub-language << 10) | primary.
const LanguageRow* DisplayLanguage(DriverContext* ctx) {
  const LONG index = ItemGetShownById(ctx, ItemId::zdmLanguageID);
  // The list ends at a row whose code is 0. An index without a row gives null, which the callers
  // send as language 0.
  for (const LanguageRow* r = TabGetLanguages(); r && r->code; ++r)
    if (r->index == index) return r;
  return nullptr;
}

// Runs in table order and drops each result, so one failing kind does not stop the rest. Mask 0x42
// picks kind 2 (0x2) and kind 7 (0x40).
void ForEachKind(DriverContext* ctx, DWORD mask, DWORD (*op)(DriverContext*, DWORD, DWORD), DWORD code) {
  for (const JcKindRow& row : kJcKinds)
    if (mask & row.mask) op(ctx, row.kind, code);
}
DWORD PullOne(DriverContext* ctx, DWORD kind, DWORD) { return JcPullKind(ctx, kind); }
DWORD PushOne(DriverContext* ctx, DWORD kind, DWORD code) { return JcPushKind(ctx, kind, code); }

}  // namespace

// Columns are kind, mask bit, item and the item's characters with the terminator. Item 0 means the
// kind has no item, and 0 characters means its buffer size does not come from the item. Kind 9
// must stay ahead of kind 10: the job's pull in secure mode accepts a password only after the user
// name was stored.
const JcKindRow kJcKinds[kJcKindCount] = {
    {1, 0x1, ItemId::zdmUserCode, 9},
    {2, 0x2, ItemId::zdmOwnerName, 17},
    {3, 0x4, ItemId::zdmJOBPassword, 9},
    {4, 0x8, ItemId::zdmUserID, 9},
    {5, 0x10, ItemId::zdmDocumentName, 17},
    {6, 0x20, ItemId::zdmTelNo, 65},
    {7, 0x40, ItemId::zdmTelLine, 0},
    {8, 0x80, ItemId::zdmStoredPassword, 9},
    {256, 0x100, 0, 0},
    {257, 0x200, ItemId::wdmDriverVersion, 9},
    {258, 0x400, ItemId::zdmLanguageID, 0},
    {9, 0x800, ItemId::wdmAuthenticationUserName, 129},
    {10, 0x1000, ItemId::wdmAuthenticationPassword, 193},
    {11, 0x2000, ItemId::wdmAuthenticationNetworkKey, 33},
};

const JcKindRow* JcFindKind(DWORD kind) {
  for (const JcKindRow& row : kJcKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

// Leaves module, exports and table all set on success; a failure after the module is loaded
// releases everything again. Calling it while bound loads nothing more, so one release undoes any
// number of calls.
DWORD JcLoadInterface(JcBlock* st) {
  if (!st) return ERROR_INVALID_PARAMETER;
  // A new load starts from an empty block. That also drops a session handle left behind by an
  // earlier release, which OpenSession would otherwise take for a live one.
  if (!st->module) {
    *st = JcBlock{};
    st->module = LoadLibraryW(kJcDllName);
    if (!st->module) return LastErrorOr(ERROR_MOD_NOT_FOUND);
  }
  st->getInterface = GetProcAddress(st->module, kJcGetInterfaceName);
  st->disposeInterface = GetProcAddress(st->module, kJcDisposeInterfaceName);
  if (!st->getInterface || !st->disposeInterface) {
    // Read before the release, whose own calls may change the last error.
    const DWORD e = LastErrorOr(ERROR_PROC_NOT_FOUND);
    JcReleaseInterface(st);
    return e;
  }
  // A library already bound keeps its table: negotiating again would hand
  // out a second one that nothing disposes.
  if (st->interface) return 0;
  WORD version = 0;
  void* table = nullptr;
  const DWORD r = Negotiate(reinterpret_cast<JcGetInterfaceFn>(st->getInterface), &version, &table);
  st->version = version;
  if (r != 0) {
    JcReleaseInterface(st);
    return r;
  }
  st->interface = table;
  return 0;
}

// The table goes back before the module is freed, because the dispose function lives in that
// module. The session field is not touched here; a second call finds the fields null and does
// nothing.
DWORD JcReleaseInterface(JcBlock* st) {
  if (!st) return 0;
  if (st->getInterface && st->disposeInterface && st->interface)
    reinterpret_cast<JcDisposeInterfaceFn>(st->disposeInterface)(st->interface);
  st->getInterface = nullptr;
  st->disposeInterface = nullptr;
  st->interface = nullptr;
  if (st->module) {
    FreeLibrary(st->module);
    st->module = nullptr;
  }
  return 0;
}

// Returns 0 without touching the library when job control is off, so a 0 does not prove that
// anything was exchanged.
DWORD JcDispatchEvent(DriverContext* ctx, DWORD code, DWORD mask) {
  JcBlock* st = State(ctx);
  if (!st || !SysIsJobControlOn()) return 0;
  DWORD r = 0;
  switch (code) {
    case kEventRegister:
      if ((r = JcLoadInterface(st)) != 0) return r;
      // Registration needs the table but no session. The release and the cleared provider flags
      // follow whatever the library answered; only a failed load leaves the flags alone.
      r = NotifyPrinter(ctx);
      ReleaseAll(st);
      ClearProviderFlags(ctx);
      return r;
    // When the session fails to open, the library stays loaded, so JcDisconnect is due after a
    // failed connect as well.
    case kEventConnect:
      if ((r = JcLoadInterface(st)) != 0) return r;
      return OpenSession(ctx);
    case kEventDisconnect:
      CloseSession(ctx);
      return ReleaseAll(st);
    // Kinds are exchanged only in a session opened earlier; their individual results are not
    // reported.
    case kEventPull: ForEachKind(ctx, mask, PullOne, 0); return 0;
    case kEventPush: ForEachKind(ctx, mask, PushOne, kEventPush); return 0;
    case kEventClear: ForEachKind(ctx, mask, PushOne, kEventClear); return 0;
    case kEventPullOnce:
      if ((r = JcLoadInterface(st)) != 0) return r;
      // If no session opens, each pull returns at its SessionOpen check and the items keep their
      // values. The result is the open status, not that of the kinds.
      r = OpenSession(ctx);
      ForEachKind(ctx, mask, PullOne, 0);
      CloseSession(ctx);
      ReleaseAll(st);
      ClearProviderFlags(ctx);
      return r;
    case kEventPushOnce:
      if ((r = JcLoadInterface(st)) != 0) return r;
      r = OpenSession(ctx);
      ForEachKind(ctx, mask, PushOne, kEventPush);
      CloseSession(ctx);
      ReleaseAll(st);
      return r;
    default: return 0;
  }
}

// 0 is success, but also the answer with job control off; code that needs the session checks
// SessionOpen.
int JcConnect(DriverContext* ctx) { return static_cast<int>(JcDispatchEvent(ctx, kEventConnect, 0)); }
void JcDisconnect(DriverContext* ctx) { JcDispatchEvent(ctx, kEventDisconnect, 0); }
void JcPullSettings(DriverContext* ctx, DWORD mask) { JcDispatchEvent(ctx, kEventPull, mask); }
void JcPushSettings(DriverContext* ctx, DWORD mask) { JcDispatchEvent(ctx, kEventPush, mask); }
void JcClearSettings(DriverContext* ctx, DWORD mask) { JcDispatchEvent(ctx, kEventClear, mask); }
void JcPullSettingsOnce(DriverContext* ctx, DWORD mask) { JcDispatchEvent(ctx, kEventPullOnce, mask); }
void JcPushSettingsOnce(DriverContext* ctx, DWORD mask) { JcDispatchEvent(ctx, kEventPushOnce, mask); }
void JcRegisterPrinter(DriverContext* ctx) { JcDispatchEvent(ctx, kEventRegister, 0); }

// Copies one kind from the library into its item: ask whether a value is held, ask for its size,
// read it, then store it as text or, for kind 7, as a number. Without an open session it returns 0
// and changes nothing.
DWORD JcPullKind(DriverContext* ctx, DWORD kind) {
  JcBlock* st = State(ctx);
  if (!SessionOpen(st)) return 0;
  const JcKindRow* row = JcFindKind(kind);
  if (!row || IsSendOnlyKind(kind)) return kJcSizeAnswer;
  if (IsAuthKind(kind) && !SysIsFeatureOn(ctx, 0)) return 0;
  const JcInterface* api = Api(st);
  const DWORD chars = BufferChars(*row);
  const DWORD bytes = chars * sizeof(WCHAR);
  std::vector<WCHAR> buffer(chars, 0);

  DWORD flags = 0;
  DWORD r = api->queryKind(st->session, kind, &flags);
  if (r != 0) return r;
  // No value held is not an error, and the item keeps what it had.
  if (!(flags & 1)) return 0;
  DWORD needed = 0;
  r = api->getValue(st->session, kind, kJcFormatText, nullptr, 0, &needed);
  // A size query may answer with 0 or with kJcSizeAnswer; both mean that needed is filled in.
  if ((r != 0 && r != kJcSizeAnswer) || needed == 0) return r;
  // Kind 1 has 9 characters, so 18 bytes. A value of 24 bytes is read into a 24-byte block, its
  // first 18 are copied, and the terminator set below leaves 8 characters.
  if (needed > bytes) {
    // A longer value is read whole and cut to the item's capacity.
    std::vector<BYTE> block(needed, 0);
    r = api->getValue(st->session, kind, kJcFormatText, block.data(), needed, &needed);
    std::memcpy(buffer.data(), block.data(), bytes);
  } else {
    r = api->getValue(st->session, kind, kJcFormatText, buffer.data(), needed, &needed);
  }
  // Terminated whatever the library wrote: a value that fills the buffer
  // exactly comes without a terminator of its own.
  buffer[chars - 1] = 0;
  // An empty text does not overwrite the item.
  if (buffer[0] != 0) {
    ItemRecord* rec = ItemFindById(ctx, row->item);
    if (kind == kKindTelLine) ItemWrite(ctx, rec, static_cast<ItemValue>(WToI(buffer.data())));
    else ItemSetString(ctx, rec, buffer.data());
  }
  return r;
}

// Reads one kind as text without touching its item; 1 only when a value was read, else out is
// empty. It ends with the shared session closed and the library released, so a caller that was
// connected must connect again.
int JcGetKindText(DriverContext* ctx, DWORD kind, WCHAR* out, DWORD chars) {
  if (!out || chars == 0) return 0;
  out[0] = 0;
  JcBlock* st = State(ctx);
  if (!st || !SysIsJobControlOn() || JcLoadInterface(st) != 0) return 0;
  int got = 0;
  if (OpenSession(ctx) == 0) {
    const JcInterface* api = Api(st);
    DWORD flags = 0, needed = 0;
    if (api->queryKind(st->session, kind, &flags) == 0 && (flags & 1)) {
      const DWORD r = api->getValue(st->session, kind, kJcFormatText, nullptr, 0, &needed);
      if ((r == 0 || r == kJcSizeAnswer) && needed >= sizeof(WCHAR)) {
        // Read whole and cut to the caller's buffer, always terminated.
        std::vector<WCHAR> block(needed / sizeof(WCHAR) + 1, 0);
        if (api->getValue(st->session, kind, kJcFormatText, block.data(), needed, &needed) == 0) {
          DWORD i = 0;
          // With chars at 5, a value of "12345678" comes out as "1234" and the terminator.
          for (; i + 1 < chars && block[i]; ++i) out[i] = block[i];
          out[i] = 0;
          got = 1;
        }
      }
    }
    CloseSession(ctx);
  }
  ReleaseAll(st);
  return got;
}

// Sends one kind's item to the library. With the clear code the item is emptied first and the
// emptied value is then sent, so both sides end up alike; send-only kinds ignore the clear and
// send their usual value.
DWORD JcPushKind(DriverContext* ctx, DWORD kind, DWORD code) {
  JcBlock* st = State(ctx);
  if (!SessionOpen(st)) return 0;
  // Older interface versions are not offered the newer kinds: 256 to 258 need 0x102, and 9 to 11
  // need 0x104 plus the feature. Skipping them counts as success.
  if (IsSendOnlyKind(kind) && st->version < 0x102) return 0;
  if (IsAuthKind(kind) && (st->version < 0x104 || !SysIsFeatureOn(ctx, 0))) return 0;
  const JcKindRow* row = JcFindKind(kind);
  if (!row) return kJcSizeAnswer;
  const JcInterface* api = Api(st);
  ItemRecord* rec = row->item ? ItemFindById(ctx, row->item) : nullptr;
  const DWORD chars = BufferChars(*row);
  // Kind 258 has 0 characters and sends a DWORD instead, so its buffer is only a one-character
  // placeholder.
  std::vector<WCHAR> buffer(chars ? chars : 1, 0);

  if (code == kEventClear && !IsSendOnlyKind(kind)) {
    if (kind == kKindTelLine) {
      // The number goes back to the item's default, or to 0 when no default step is filled in.
      const auto reset = CtxStepTable().itemDefault;
      ItemWrite(ctx, rec, static_cast<ItemValue>(reset ? reset(ctx, row->item) : 0));
    } else {
      ItemSetString(ctx, rec, u"");
    }
  }
  // When the library has taken over authentication, the user name and password are not sent; kind
  // 11 still is. The test stands after the clearing above, so a clear empties the items even then.
  if ((kBuildFlags & 2) && st->version >= 0x105 && (kind == 9 || kind == 10) &&
      (JcGetAuthCaps(api, st->session) & kJcAuthTakenOver))
    return 0;

  if (kind == kKindLanguage) {
    const LanguageRow* lang = DisplayLanguage(ctx);
    // Primary 9 with sub-language 1 gives (1 << 10) | 9 = 0x409.
    DWORD langId = lang ? MAKELANGID(lang->primary, lang->sub) : 0;
    return api->setValue(st->session, kind, kJcFormatDword, &langId, sizeof langId);
  }
  if (kind == kKindDriverType) {
    ResWideCopy(buffer.data(), static_cast<int>(chars), u"ZEMA");
  } else if (kind == kKindDriverVersion) {
    ItemGetString(ctx, rec, buffer.data(), static_cast<int>(chars));
    // The modules get the item's text with its capacity and may rewrite it in place, hence the
    // terminator set after the broadcast.
    ModEvDriverVersionTextArgs args{buffer.data(), static_cast<LONG>(chars)};
    ModBroadcast(ctx, kModEvDriverVersionText, &args);
    buffer[chars - 1] = 0;
  } else if (kind == kKindTelLine) {
    WFormat(buffer.data(), chars, u"%d", static_cast<int>(ItemRead(ctx, rec)));
  } else {
    ItemGetString(ctx, rec, buffer.data(), static_cast<int>(chars));
  }
  // The size is that of the whole buffer, not of the text: 18 bytes for kind 1 even when its code
  // has two digits.
  return api->setValue(st->session, kind, kJcFormatText, buffer.data(), chars * sizeof(WCHAR));
}

// Reads kind 9's DWORD in mode 2 and then returns to mode 0, so it must be called in mode 0. A
// failed query counts as no flags. Callers check for version 0x105 first.
DWORD JcGetAuthCaps(const JcInterface* api, HANDLE session) {
  if (!api) return 0;
  api->switchMode(session, 2, 0);
  DWORD value = 0, needed = 0;
  // This slot takes format 1 although the value is a DWORD; the two sizes are both 4.
  if (api->queryDword(session, 9, kJcFormatText, sizeof value, &value, sizeof value, &needed) != 0) value = 0;
  api->switchMode(session, 0, 2);
  return value;
}

// Runs its own connect and disconnect, which also ends a session the caller had open. A failed
// connect or a version below 0x105 leaves caps at 0 and the answer at 0.
int JcHasAuthSupport(DriverContext* ctx) {
  JcConnect(ctx);
  DWORD caps = 0;
  JcBlock* st = State(ctx);
  if (SessionOpen(st) && st->version >= 0x105) caps = JcGetAuthCaps(Api(st), st->session);
  JcDisconnect(ctx);
  return caps & kJcAuthTakenOver ? 1 : 0;
}

// Clears the value in the library only; the item keeps its own.
DWORD JcClearValue(DriverContext* ctx, DWORD kind) {
  JcBlock* st = State(ctx);
  if (!SessionOpen(st)) return 0;
  return Api(st)->clearValue(st->session, kind);
}

// Sends the display language as separate primary and sub-language words, whereas kind 258 packs
// them into one DWORD.
DWORD JcSendLanguage(DriverContext* ctx) {
  JcBlock* st = State(ctx);
  if (!SessionOpen(st)) return 0;
  const LanguageRow* lang = DisplayLanguage(ctx);
  JcLanguageRecord record{sizeof(JcLanguageRecord), static_cast<WORD>(lang ? lang->primary : 0),
                          static_cast<WORD>(lang ? lang->sub : 0)};
  return Api(st)->setLanguage(st->session, 1, &record);
}

// Empties the item only; the library is not told, so no session is needed. Kind 7 becomes 0 here,
// not the default that a clear event uses.
DWORD JcResetItem(DriverContext* ctx, DWORD kind) {
  const JcKindRow* row = JcFindKind(kind);
  if (!row || IsSendOnlyKind(kind)) return kJcNotAccepted;
  if (IsAuthKind(kind) && !SysIsFeatureOn(ctx, 0)) return kJcNotAccepted;
  ItemRecord* rec = ItemFindById(ctx, row->item);
  if (kind == kKindTelLine) ItemWrite(ctx, rec, 0);
  else ItemSetString(ctx, rec, u"");
  return 0;
}

void JcResetItems(DriverContext* ctx, DWORD mask) {
  for (const JcKindRow& row : kJcKinds)
    if (mask & row.mask) JcResetItem(ctx, row.kind);
}

namespace {
// The items of the masked kinds as printer data under their own names.
void ItemsByName(DriverContext* ctx, DWORD mask, int (*step)(DriverContext*, ItemRecord*)) {
  if (!step || !ctx) return;
  for (const JcKindRow& row : kJcKinds) {
    // Kind 256 has no item at all, and the other send-only kinds are not stored here either.
    if (!(mask & row.mask) || IsSendOnlyKind(row.kind)) continue;
    if (IsAuthKind(row.kind) && !SysIsFeatureOn(ctx, 0)) continue;
    if (ItemRecord* rec = ItemFindById(ctx, row.item)) step(ctx, rec);
  }
}
}  // namespace

int JcLoadItemsFromPrinterData(DriverContext* ctx, DWORD mask) {
  ItemsByName(ctx, mask, CtxStepTable().readItemByName);
  return 0;
}
void JcSaveItemsToPrinterData(DriverContext* ctx, DWORD mask) {
  ItemsByName(ctx, mask, CtxStepTable().writeItemByName);
}

// Tests whether the library opens a session for this printer. The trial session stays in a local
// and is closed at once, and the library is released on the way out, so the caller is left
// unbound.
int JcProbeSession(DriverContext* ctx) {
  JcBlock* st = State(ctx);
  if (!st || !SysIsJobControlOn() || JcLoadInterface(st) != 0) return 0;
  int answer = 0;
  if (SessionOpen(st)) {
    answer = 1;
  } else {
    WCHAR name[kNameChars];
    ServerSideName(ctx, name);
    HANDLE session = nullptr;
    if (Api(st)->openSession(name, &session) == 0) {
      Api(st)->closeSession(session);
      answer = 1;
    }
  }
  JcReleaseInterface(st);
  return answer;
}

// Copies the log code into the user code item and pushes it with a complete Once cycle. An empty
// log code leaves the user code alone, and the result is 1 in every case.
int JcSeedUserCode(DriverContext* ctx) {
  if (UserCodeServerSettings(ctx) && ItemGetById(ctx, ItemId::zdmLogCodeUse)) {
    WCHAR code[kJcUserCodeChars] = {};
    ItemGetString(ctx, ItemFindById(ctx, ItemId::zdmLogCode), code, kJcUserCodeChars);
    if (code[0]) {
      ItemSetString(ctx, ItemFindById(ctx, ItemId::zdmUserCode), code);
      JcPushSettingsOnce(ctx, kJcMaskUserCode);
    }
  }
  return 1;
}

void JcInitPrinter(DriverContext* ctx) {
  // A printer the library already opens a session for is not registered again and its user code is
  // not seeded. The identity kinds are pushed in both cases, after any registration.
  if (!JcProbeSession(ctx)) {
    JcRegisterPrinter(ctx);
    JcSeedUserCode(ctx);
  }
  JcPushSettingsOnce(ctx, kJcMaskIdentity);
}

// Returns a block the caller frees with SysFree, or null on failure. The size query is expected to
// fail with ERROR_INSUFFICIENT_BUFFER; any other outcome gives no usable size.
BYTE* JcGetPrinterInfo(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  if (GetPrinterW(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return nullptr;
  auto* block = static_cast<BYTE*>(SysAllocZeroed(needed));
  if (!block) return nullptr;
  // The data can grow between the two calls; the second one then fails and the block is freed
  // here.
  if (!GetPrinterW(printer, level, block, needed, &needed)) {
    SysFree(block);
    return nullptr;
  }
  return block;
}

void JcAuthAtStartDoc(HANDLE printer) {
  if (!SysIsJobControlOn()) return;
  auto* name = static_cast<WCHAR*>(SysAllocZeroed(kNameChars * sizeof(WCHAR)));
  BYTE* info = name ? JcGetPrinterInfo(printer, 2) : nullptr;
  if (!name || !info) {
    SysFree(name);
    SysFree(info);
    return;
  }
  HMODULE module = LoadLibraryW(kJcDllName);
  auto get = module ? reinterpret_cast<JcGetInterfaceFn>(GetProcAddress(module, kJcGetInterfaceName)) : nullptr;
  auto dispose =
      module ? reinterpret_cast<JcDisposeInterfaceFn>(GetProcAddress(module, kJcDisposeInterfaceName)) : nullptr;
  WORD version = 0;
  void* table = nullptr;
  // Below 0x105 no session is opened, but the table obtained is still disposed of at the end.
  if (get && dispose && Negotiate(get, &version, &table) == 0 && version >= 0x105) {
    const auto* api = static_cast<const JcInterface*>(table);
    // Without this step the name stays empty, as the block was allocated zeroed.
    if (CtxStepTable().serverSideNameFromInfo)
      CtxStepTable().serverSideNameFromInfo(printer, reinterpret_cast<const PRINTER_INFO_2W*>(info), name);
    name[kNameChars - 1] = 0;
    HANDLE session = nullptr;
    if (api->openSession(name, &session) == 0) {
      if (JcGetAuthCaps(api, session) & kJcAuthTakenOver) {
        DWORD needed = 0;
        // In mode 3 only the size of kind 9's value is asked for; no value is read or stored. Mode
        // 0 is restored before the session closes.
        api->switchMode(session, 3, 0);
        api->getValue(session, 9, kJcFormatText, nullptr, 0, &needed);
        api->switchMode(session, 0, 3);
      }
      api->closeSession(session);
    }
  }
  // Table first, then module: dispose is code inside the library.
  if (table && dispose) dispose(table);
  if (module) FreeLibrary(module);
  SysFree(info);
  SysFree(name);
}
