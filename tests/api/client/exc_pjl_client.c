/* A client of zemaexc's two interfaces (PJL lines and status) as another
 * program sees it: plain C,
 * libzemaexc.so loaded by name with dlopen, every call through the
 * exported entry points. Runs the two-call patterns on the printer named
 * on the command line (the machine is the one ZEMA_ROOT names) and exits 0
 * only when every check held.
 *
 *   exc_pjl_client PRINTER
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zemaexc_api.h"
#include "zemaexc_pjl.h"

typedef ExcHandle* (*GetExclusiveFn)(const char*);
typedef void (*FreeExclusiveFn)(ExcHandle*);
typedef int32_t (*SetBaseFn)(ExcHandle*, const char*, uint32_t*);
typedef int32_t (*GetTextFn)(ExcHandle*, uint32_t, char*, uint32_t*);
typedef int32_t (*UpdateFn)(ExcHandle*, const char*, uint32_t*);
typedef int32_t (*GetValueFn)(ExcHandle*, const char*, int32_t, uint32_t, char*, uint32_t*);
typedef int32_t (*GetNamedFn)(ExcHandle*, const char*, uint32_t, char*, uint32_t*);
typedef int32_t (*GetWatermarksFn)(ExcHandle*, int32_t, uint32_t, char*, uint32_t*);
typedef int32_t (*GetIniFn)(const char*, uint32_t, char*, uint32_t*);
typedef int32_t (*GetDevmodeFn)(const char*, int32_t, uint32_t, ZemaDevmodeA*, uint32_t*);

static struct {
  GetExclusiveFn getExclusive;
  FreeExclusiveFn freeExclusive;
  SetBaseFn setBase;
  GetTextFn getBase;
  UpdateFn update;
  GetTextFn getChange;
  GetValueFn getValue;
  GetNamedFn getOption;
  GetNamedFn getPrinterValue;
  GetWatermarksFn getWatermarks;
  GetIniFn getIni;
  GetDevmodeFn getDevmode;
} api;

static struct {
  int32_t (*checkVersion)(const char*);
  ZemaApiHandle (*enable)(const char*);
  int32_t (*init)(ZemaApiHandle, const ZemaApiInitRecord*);
  int32_t (*getCaps)(ZemaApiHandle, uint32_t, void*);
  int32_t (*getStatus)(ZemaApiHandle, uint32_t, void*, uint32_t);
  int32_t (*setStatus)(ZemaApiHandle, uint32_t, void*, uint8_t*, uint32_t);
  int32_t (*getDevmode)(ZemaApiHandle, uint32_t, ZemaDevmodeW*);
  int32_t (*getDevmodeEx)(ZemaApiHandle, uint32_t, ZemaDevmodeW*, const ZemaDevmodeW*, uint32_t);
  int32_t (*saveQuality)(ZemaApiHandle);
  int32_t (*restoreQuality)(ZemaApiHandle);
  int32_t (*lastError)(ZemaApiHandle);
  int32_t (*disable)(ZemaApiHandle);
} drv;

static int failures;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

/* One two-call getter's arguments: which call and its leading inputs. */
enum Getter { kBase, kChange, kValues, kOption, kPrinterValue, kWatermarks, kIni };
struct Call {
  enum Getter getter;
  ExcHandle* handle;
  const char* name;
  int32_t flag;
};

static int32_t Invoke(const struct Call* c, uint32_t size, char* buf, uint32_t* len) {
  switch (c->getter) {
    case kBase: return api.getBase(c->handle, size, buf, len);
    case kChange: return api.getChange(c->handle, size, buf, len);
    case kValues: return api.getValue(c->handle, c->name, c->flag, size, buf, len);
    case kOption: return api.getOption(c->handle, c->name, size, buf, len);
    case kPrinterValue: return api.getPrinterValue(c->handle, c->name, size, buf, len);
    case kWatermarks: return api.getWatermarks(c->handle, c->flag, size, buf, len);
    case kIni: return api.getIni(c->name, size, buf, len);
  }
  return -9;
}

enum { kGuard = 16 };
static const char kFill = (char)0xEE;

/* Runs a getter by the two-call contract, as a caller would: ask for the
 * size, offer one byte too few, then the size asked for. Checks that the
 * short call writes nothing and the full one writes no byte past the size.
 * Returns the answer (malloc'd, *size its length; null when empty). The
 * change text is handed out once, so it is fetched only by the final call
 * and the short one is skipped for it. */
static char* TwoCall(const struct Call* c, uint32_t* size) {
  uint32_t len = 12345;
  const int32_t first = Invoke(c, 0, NULL, &len);
  *size = 0;
  if (len == 0) {
    CHECK(first == 0);
    return NULL;
  }
  CHECK(first == 1);
  char* buf = malloc(len + kGuard);
  if (!buf) abort();
  memset(buf, kFill, len + kGuard);
  uint32_t again = 0;
  CHECK(Invoke(c, len - 1, buf, &again) == 1);
  CHECK(again == len);
  for (uint32_t i = 0; i < len + kGuard; ++i) {
    if (buf[i] != kFill) {
      fprintf(stderr, "a call with a short buffer wrote byte %u\n", i);
      ++failures;
      break;
    }
  }
  CHECK(Invoke(c, len, buf, &again) == 0);
  CHECK(again == len);
  for (uint32_t i = len; i < len + kGuard; ++i) CHECK(buf[i] == kFill);
  CHECK(buf[len - 1] == '\0');
  *size = len;
  return buf;
}

/* The change text: its size from the call that produced it, then one
 * fetch, then nothing. */
static char* TakeChange(ExcHandle* h, uint32_t expected, uint32_t* size) {
  uint32_t len = 0;
  CHECK(api.getChange(h, 0, NULL, &len) == (expected ? 1 : 0));
  CHECK(len == expected);
  *size = 0;
  if (!expected) return NULL;
  char* buf = malloc(len + kGuard);
  if (!buf) abort();
  memset(buf, kFill, len + kGuard);
  CHECK(api.getChange(h, len, buf, &len) == 0);
  for (uint32_t i = len; i < len + kGuard; ++i) CHECK(buf[i] == kFill);
  CHECK(buf[len - 1] == '\0');
  /* Handed out once: the second fetch is empty. */
  uint32_t after = 99;
  CHECK(api.getChange(h, 0, NULL, &after) == 0);
  CHECK(after == 0);
  *size = len;
  return buf;
}

/* True when a list of NUL-ended texts (ended by one more NUL) holds item. */
static int ListHas(const char* list, uint32_t size, const char* item) {
  uint32_t at = 0;
  while (list && at < size && list[at]) {
    if (strcmp(list + at, item) == 0) return 1;
    at += (uint32_t)strlen(list + at) + 1;
  }
  return 0;
}

/* A list is well formed: texts ended by NUL, then a final NUL at its end. */
static int ListWellFormed(const char* list, uint32_t size) {
  if (size == 0) return 1;
  if (size < 2 || list[size - 1] != '\0') return 0;
  uint32_t at = 0;
  while (at < size && list[at]) at += (uint32_t)strlen(list + at) + 1;
  return at == size - 1;
}

static const char kBaseText[] =
    "@PJL SET APLPAGESIZE = A4 \r\n"
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
    "@PJL SET PAPER = A4 \r\n"
    "@PJL SET TRAY = TRAY1 \r\n"
    "@PJL SET DUPLEX = ON \r\n"
    "@PJL SET BINDING = LEFT \r\n"
    "@PJL SET CALLERVAR = 7 \r\n";

static void *Sym(void* lib, const char* name) {
  void* p = dlsym(lib, name);
  if (!p) {
    fprintf(stderr, "libzemaexc.so lacks %s\n", name);
    exit(2);
  }
  return p;
}

static void HandleCalls(const char* printer) {
  ExcHandle* h = api.getExclusive(printer);
  CHECK(h != NULL);
  if (!h) return;

  /* The base: applied, kept with the caller's own line, and its change
   * (the lines the settings changed) handed out once. */
  uint32_t change = 777;
  const int32_t r = api.setBase(h, kBaseText, &change);
  CHECK(r == 0 || r == 1);
  CHECK((r == 1) == (change > 0));
  uint32_t size = 0;
  free(TakeChange(h, r == 1 ? change : 0, &size));
  struct Call base = {kBase, h, NULL, 0};
  char* text = TwoCall(&base, &size);
  CHECK(text && strstr(text, "@PJL SET APLPAGESIZE = A4 \r\n"));
  CHECK(text && strstr(text, "@PJL SET TRAY = TRAY1 \r\n"));
  CHECK(text && strstr(text, "@PJL SET CALLERVAR = 7 \r\n"));
  free(text);

  /* A line that sticks is merged into the base and never reported itself. */
  change = 777;
  const int32_t u = api.update(h, "@PJL SET DUPLEX = OFF \r\n", &change);
  CHECK(u == 0 || u == 1);
  text = TakeChange(h, u == 1 ? change : 0, &size);
  CHECK(!text || !strstr(text, "DUPLEX = OFF"));
  free(text);
  text = TwoCall(&base, &size);
  CHECK(text && strstr(text, "@PJL SET DUPLEX = OFF \r\n"));
  free(text);
  /* Lines for variables not in use do nothing; malformed lines fail. */
  CHECK(api.update(h, "@PJL SET NOSUCH = 1 \r\n", &change) == 0);
  CHECK(api.update(h, "@PJL SET TRAY=MULTI\r\n", &change) == -1);
  CHECK(api.update(h, NULL, &change) == 0);

  /* Value lists: all values, then only those that force nothing else. */
  struct Call values = {kValues, h, "DUPLEX", 0};
  text = TwoCall(&values, &size);
  CHECK(size == 8 && text && memcmp(text, "ON\0OFF\0\0", 8) == 0);
  free(text);
  values.name = "TRAY";
  text = TwoCall(&values, &size);
  CHECK(ListWellFormed(text, size) && ListHas(text, size, "ALL") && ListHas(text, size, "TRAY1"));
  free(text);
  values.flag = 1;
  text = TwoCall(&values, &size);
  CHECK(ListWellFormed(text, size));
  free(text);
  values.name = "NOSUCH";
  text = TwoCall(&values, &size);
  CHECK(text == NULL);

  /* Installed options, device values and the stamp lists. */
  struct Call option = {kOption, h, "COLLATE", 0};
  text = TwoCall(&option, &size);
  CHECK(ListWellFormed(text, size));
  free(text);
  struct Call value = {kPrinterValue, h, "TRAYPAPERORIENT1", 0};
  text = TwoCall(&value, &size);
  CHECK(text && (strcmp(text, "PORTRAIT") == 0 || strcmp(text, "LANDSCAPE") == 0));
  free(text);
  value.name = "USERCODE"; /* reported only while the user code is on */
  text = TwoCall(&value, &size);
  CHECK(text == NULL);
  for (int32_t kind = 0; kind <= 1; ++kind) {
    struct Call marks = {kWatermarks, h, NULL, kind};
    text = TwoCall(&marks, &size);
    CHECK(size == 0 || (text && text[size - 1] == '\0'));
    free(text);
  }
  api.freeExclusive(h);
}

static void NullHandleCalls(void) {
  uint32_t len = 5;
  CHECK(api.setBase(NULL, kBaseText, &len) == -1);
  CHECK(api.getBase(NULL, 0, NULL, &len) == -1);
  CHECK(api.update(NULL, "@PJL SET TRAY = ALL \r\n", &len) == -1);
  CHECK(api.getChange(NULL, 0, NULL, &len) == -1);
  CHECK(api.getValue(NULL, "TRAY", 0, 0, NULL, &len) == -1);
  CHECK(api.getOption(NULL, "TRAY", 0, NULL, &len) == -1);
  CHECK(api.getPrinterValue(NULL, "TRAY", 0, NULL, &len) == -1);
  CHECK(api.getWatermarks(NULL, 0, 0, NULL, &len) == -1);
  api.freeExclusive(NULL);
  CHECK(api.getExclusive(NULL) == NULL);
  CHECK(api.getExclusive("") == NULL);
  CHECK(api.getExclusive("no such printer") == NULL);
}

static void CallsWithoutHandle(const char* printer) {
  struct Call ini = {kIni, NULL, printer, 0};
  uint32_t size = 0;
  char* text = TwoCall(&ini, &size);
  CHECK(text && size == strlen(text) + 1);
  free(text);
  uint32_t len = 0;
  CHECK(api.getIni("no such printer", 0, NULL, &len) == -1);

  /* The ANSI devmode: its size first, then the filled record. */
  unsigned char* dm = malloc(ZEMA_DEVMODEA_TOTAL + kGuard);
  if (!dm) abort();
  memset(dm, 0xEE, ZEMA_DEVMODEA_TOTAL + kGuard);
  ZemaDevmodeA* out = (ZemaDevmodeA*)dm;
  CHECK(api.getDevmode(printer, 1, 0, NULL, &len) == 1);
  CHECK(len == ZEMA_DEVMODEA_TOTAL);
  CHECK(api.getDevmode(printer, 1, ZEMA_DEVMODEA_TOTAL - 1, out, &len) == 1);
  CHECK(dm[0] == 0xEE);
  CHECK(api.getDevmode(printer, 2, ZEMA_DEVMODEA_TOTAL, out, &len) == -1);
  CHECK(api.getDevmode(printer, 1, ZEMA_DEVMODEA_TOTAL, out, &len) == 0);
  CHECK(out->dmSize == sizeof(ZemaDevmodeA));
  CHECK(out->dmSize + out->dmDriverExtra == ZEMA_DEVMODEA_TOTAL);
  CHECK(strncmp((const char*)out->dmDeviceName, printer, 31) == 0);
  for (unsigned i = ZEMA_DEVMODEA_TOTAL; i < ZEMA_DEVMODEA_TOTAL + kGuard; ++i) CHECK(dm[i] == 0xEE);
  free(dm);
}

/* The status interface in the order a client uses it: version, handle,
 * Init, the supported ids (two calls), the devmode (two calls), the quality
 * snapshot and the last error. */
static void StatusCalls(const char* printer) {
  const int32_t max = drv.checkVersion(printer);
  CHECK(max >= 3 && max <= 16);
  CHECK(drv.checkVersion(NULL) == 0);
  ZemaApiHandle h = drv.enable(printer);
  CHECK(h != NULL);
  if (!h) return;
  const ZemaApiInitRecord init = {0, 16};
  CHECK(drv.init(h, &init) == 1);
  CHECK(drv.init(h, NULL) == 0);

  const int32_t length = drv.getCaps(h, ZEMA_CAPS_STATUS_BITMAP, NULL);
  CHECK(length == (max < 6 ? 32 : 64));
  unsigned char bits[64 + kGuard];
  memset(bits, 0xEE, sizeof bits);
  if (length > 0 && length <= 64) {
    CHECK(drv.getCaps(h, ZEMA_CAPS_STATUS_BITMAP, bits) == length);
    CHECK((bits[0] & 0x80) != 0); /* status id 1 */
    for (int i = length; i < 64 + kGuard; ++i) CHECK(bits[i] == 0xEE);
  }
  CHECK(drv.getCaps(h, 58, NULL) == 0);
  CHECK(drv.getStatus(h, 37, NULL, 0) == -1);
  CHECK(drv.lastError(h) == (max > 8 ? ZEMA_API_ERR_UNSUPPORTED : -1));

  const int32_t size = drv.getDevmode(h, ZEMA_DEVMODE_CURRENT, NULL);
  CHECK(size == (int32_t)ZEMA_DEVMODEW_TOTAL);
  unsigned char* dm = malloc(ZEMA_DEVMODEW_TOTAL + kGuard);
  if (!dm) abort();
  memset(dm, 0xEE, ZEMA_DEVMODEW_TOTAL + kGuard);
  ZemaDevmodeW* out = (ZemaDevmodeW*)dm;
  CHECK(drv.getDevmode(h, ZEMA_DEVMODE_DEFAULTS, out) == size);
  CHECK(out->dmSize == sizeof(ZemaDevmodeW) && out->dmSize + out->dmDriverExtra == ZEMA_DEVMODEW_TOTAL);
  for (unsigned i = ZEMA_DEVMODEW_TOTAL; i < ZEMA_DEVMODEW_TOTAL + kGuard; ++i) CHECK(dm[i] == 0xEE);
  CHECK(drv.getDevmodeEx(h, ZEMA_DEVMODE_MERGE, out, out, 0) == size);
  CHECK(drv.getDevmodeEx(h, ZEMA_DEVMODE_MERGE, out, NULL, 0) == -1);
  CHECK(drv.lastError(h) == (max > 8 ? ZEMA_API_ERR_NO_INPUT : -1));
  CHECK(drv.getDevmode(h, 0, out) == -1);
  free(dm);

  CHECK(drv.saveQuality(h) == 1);
  CHECK(drv.restoreQuality(h) == 1);
  CHECK(drv.disable(h) == 1);
  CHECK(drv.disable(NULL) == 1);
  CHECK(drv.enable("no such printer") == NULL);
}

/* A status write with its change bitmap, then one the rules refuse: the
 * refusal leaves the settings byte for byte as they were and the bitmap all
 * zero. */
static void StatusWrites(const char* printer) {
  ZemaApiHandle h = drv.enable(printer);
  CHECK(h != NULL);
  if (!h) return;
  const ZemaApiInitRecord init = {0, 16};
  CHECK(drv.init(h, &init) == 1);
  const uint32_t bitmapBytes = (uint32_t)drv.getCaps(h, ZEMA_CAPS_STATUS_BITMAP, NULL);
  CHECK(bitmapBytes == ZEMA_STS_BITMAP_SMALL || bitmapBytes == ZEMA_STS_BITMAP_LARGE);
  unsigned char bitmap[ZEMA_STS_BITMAP_LARGE + kGuard];

  /* Duplex on, long edge. */
  ZemaStsValueRecord duplex;
  memset(&duplex, 0, sizeof duplex);
  duplex.version = 1;
  duplex.value = 1;
  duplex.onOff = 1;
  memset(bitmap, 0xEE, sizeof bitmap);
  CHECK(drv.setStatus(h, ZEMA_STS_DUPLEX, &duplex, bitmap, ZEMA_STS_MODE_NORMAL) == 0);
  for (uint32_t i = bitmapBytes; i < sizeof bitmap; ++i) CHECK(bitmap[i] == 0xEE);
  CHECK(!ZEMA_STS_BIT(bitmap, ZEMA_STS_DUPLEX));
  ZemaStsValueRecord got;
  memset(&got, 0, sizeof got);
  CHECK(drv.getStatus(h, ZEMA_STS_DUPLEX, NULL, 0) == (int32_t)sizeof got);
  CHECK(drv.getStatus(h, ZEMA_STS_DUPLEX, &got, 0) == (int32_t)sizeof got);
  CHECK(got.version == 1 && got.value == 1 && got.onOff == 1);

  /* On A5 paper the rules turn a booklet bound on the right into one bound
   * on the left: the bitmap names duplex itself, as the request and the
   * result form a listed pair. */
  ZemaStsValueRecord paper;
  memset(&paper, 0, sizeof paper);
  paper.version = 1;
  paper.value = 11;
  CHECK(drv.setStatus(h, ZEMA_STS_PAPER_SIZE, &paper, bitmap, ZEMA_STS_MODE_NORMAL) == 0);
  ZemaStsValueRecord booklet;
  memset(&booklet, 0, sizeof booklet);
  booklet.version = 1;
  booklet.value = 19;
  booklet.onOff = 1;
  memset(bitmap, 0, sizeof bitmap);
  CHECK(drv.setStatus(h, ZEMA_STS_DUPLEX, &booklet, bitmap, ZEMA_STS_MODE_NORMAL) == 0);
  CHECK(ZEMA_STS_BIT(bitmap, ZEMA_STS_DUPLEX));
  CHECK(drv.getStatus(h, ZEMA_STS_DUPLEX, &got, 0) == (int32_t)sizeof got);
  CHECK(got.value == 17 && got.onOff == 1);
  booklet.value = 1;
  CHECK(drv.setStatus(h, ZEMA_STS_DUPLEX, &booklet, bitmap, ZEMA_STS_MODE_NORMAL) == 0);

  /* Transparencies: the rules switch duplex off. */
  ZemaStsValueRecord media;
  memset(&media, 0, sizeof media);
  media.version = 1;
  media.value = 2;
  CHECK(drv.setStatus(h, ZEMA_STS_MEDIA_TYPE, &media, bitmap, ZEMA_STS_MODE_NORMAL) == 0);
  CHECK(drv.getStatus(h, ZEMA_STS_DUPLEX, &got, 0) == (int32_t)sizeof got);
  CHECK(got.onOff == 0);

  /* Duplex again: refused while the media forbids it, and nothing moves. */
  unsigned char before[ZEMA_DEVMODEW_TOTAL], after[ZEMA_DEVMODEW_TOTAL];
  CHECK(drv.getDevmode(h, ZEMA_DEVMODE_CURRENT, (ZemaDevmodeW*)before) == (int32_t)ZEMA_DEVMODEW_TOTAL);
  memset(bitmap, 0xFF, sizeof bitmap);
  CHECK(drv.setStatus(h, ZEMA_STS_DUPLEX, &duplex, bitmap, ZEMA_STS_MODE_NORMAL) == -1);
  for (uint32_t i = 0; i < bitmapBytes; ++i) CHECK(bitmap[i] == 0);
  CHECK(drv.getDevmode(h, ZEMA_DEVMODE_CURRENT, (ZemaDevmodeW*)after) == (int32_t)ZEMA_DEVMODEW_TOTAL);
  CHECK(memcmp(before, after, sizeof before) == 0);
  CHECK(drv.disable(h) == 1);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: exc_pjl_client PRINTER\n");
    return 2;
  }
  void* lib = dlopen("libzemaexc.so", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "cannot load libzemaexc.so: %s\n", dlerror());
    return 2;
  }
  /* Object pointers to function pointers: the dlsym idiom POSIX blesses. */
  *(void**)&api.getExclusive = Sym(lib, "ExcGetExclusive");
  *(void**)&api.freeExclusive = Sym(lib, "ExcFreeExclusive");
  *(void**)&api.setBase = Sym(lib, "ExcSetCommandBase");
  *(void**)&api.getBase = Sym(lib, "ExcGetCommandBase");
  *(void**)&api.update = Sym(lib, "ExcUpdateCommand");
  *(void**)&api.getChange = Sym(lib, "ExcGetCommandChange");
  *(void**)&api.getValue = Sym(lib, "ExcGetCommandValue");
  *(void**)&api.getOption = Sym(lib, "ExcGetPrinterOption");
  *(void**)&api.getPrinterValue = Sym(lib, "ExcGetPrinterValue");
  *(void**)&api.getWatermarks = Sym(lib, "ExcGetWaterMarkList");
  *(void**)&api.getIni = Sym(lib, "ExcGetIniFileName");
  *(void**)&api.getDevmode = Sym(lib, "ExcGetDriverDevmode");

  *(void**)&drv.checkVersion = Sym(lib, "ZEMADrvCheckAPIVer");
  *(void**)&drv.enable = Sym(lib, "ZEMADrvEnable");
  *(void**)&drv.init = Sym(lib, "ZEMADrvInit");
  *(void**)&drv.getCaps = Sym(lib, "ZEMADrvGetCaps");
  *(void**)&drv.getStatus = Sym(lib, "ZEMADrvGetStatus");
  *(void**)&drv.setStatus = Sym(lib, "ZEMADrvSetStatus");
  *(void**)&drv.getDevmode = Sym(lib, "ZEMADrvGetDevmode");
  *(void**)&drv.getDevmodeEx = Sym(lib, "ZEMADrvGetDevmodeEx");
  *(void**)&drv.saveQuality = Sym(lib, "ZEMADrvSaveQualityData");
  *(void**)&drv.restoreQuality = Sym(lib, "ZEMADrvRestoreQualityData");
  *(void**)&drv.lastError = Sym(lib, "ZEMADrvGetLastError");
  *(void**)&drv.disable = Sym(lib, "ZEMADrvDisable");

  HandleCalls(argv[1]);
  StatusCalls(argv[1]);
  StatusWrites(argv[1]);
  NullHandleCalls();
  CallsWithoutHandle(argv[1]);
  /* The library stays loaded: a sanitizer's leak report needs its symbols. */
  if (failures) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
