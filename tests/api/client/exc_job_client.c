/* A program that prepares a print job through zemaexc's status interface,
 * as another vendor's application would: plain C, libzemaexc.so loaded by
 * name with dlopen, every call through the exported entry points. Each
 * step works on one handle of the printer and leaves its settings for the
 * next; the last step writes the handle's settings as a devmode file that
 * `zema print --devmode` prints with.
 *
 *   exc_job_client PRINTER DEVMODE-FILE USER PASSWORD
 *
 * Exits 0 only when every step held.
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zemaexc_api.h"

static struct {
  ZemaApiHandle (*enable)(const char*);
  int32_t (*init)(ZemaApiHandle, const ZemaApiInitRecord*);
  int32_t (*getStatus)(ZemaApiHandle, uint32_t, void*, uint32_t);
  int32_t (*setStatus)(ZemaApiHandle, uint32_t, void*, uint8_t*, uint32_t);
  int32_t (*getDevmode)(ZemaApiHandle, uint32_t, ZemaDevmodeW*);
  int32_t (*getCaps)(ZemaApiHandle, uint32_t, void*);
  int32_t (*lastError)(ZemaApiHandle);
  int32_t (*disable)(ZemaApiHandle);
} drv;

static int failures;

#define CHECK(cond)                                                               \
  do {                                                                            \
    if (!(cond)) {                                                                \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);    \
      ++failures;                                                                 \
    }                                                                             \
  } while (0)

static void* Sym(void* lib, const char* name) {
  void* p = dlsym(lib, name);
  if (!p) {
    fprintf(stderr, "libzemaexc.so lacks %s\n", name);
    exit(2);
  }
  return p;
}

/* Copies text into a fixed field, always leaving its terminator. */
static void PutText(char* field, size_t bytes, const char* text) {
  memset(field, 0, bytes);
  strncpy(field, text, bytes - 1);
}

/* The address a 32-bit field of the all-capabilities record holds. */
static const void* At(uint32_t address) { return (const void*)(uintptr_t)address; }

/* Step: the all-capabilities record, checked against the single answers it
 * gathers (the paper list and its count), then given back; a second free of
 * the same record is refused. */
static void StepAllCaps(ZemaApiHandle h) {
  const int32_t r = drv.getCaps(h, ZEMA_CAPS_COLLECT_ALL, NULL);
  CHECK(r > 0);
  if (r <= 0) return;
  const ZemaAllCapsRecord* rec = (const ZemaAllCapsRecord*)At((uint32_t)r);
  CHECK(rec->bitmap != 0);
  const int32_t papers = drv.getCaps(h, 10, NULL);
  CHECK(papers > 0 && rec->papers.count == (uint32_t)papers);
  CHECK(rec->paperNames.count == rec->papers.count);
  if (papers > 0 && rec->papers.count == (uint32_t)papers) {
    int32_t* single = (int32_t*)calloc((size_t)papers, sizeof *single);
    CHECK(single != NULL);
    if (single) {
      CHECK(drv.getCaps(h, 10, single) == papers);
      CHECK(memcmp(single, At(rec->papers.items), (size_t)papers * sizeof *single) == 0);
      free(single);
    }
  }
  printf("all capabilities: %u papers, the first named \"%.64s\"\n", rec->papers.count,
         rec->paperNames.count ? (const char*)At(rec->paperNames.items) : "");
  CHECK(drv.getCaps(h, ZEMA_CAPS_FREE_ALL, (void*)rec) == 1);
  CHECK(drv.getCaps(h, ZEMA_CAPS_FREE_ALL, (void*)rec) == -1);
}

/* One chapter request of version 2: the function on, an operation (1 adds,
 * 2 deletes entry `entry`) and the entry's page, kind and tray. */
static int32_t ChapterRequest(ZemaApiHandle h, int32_t operation, int32_t entry, int32_t page, int32_t kind) {
  ZemaStsChapterRecord r;
  memset(&r, 0, sizeof r);
  r.version = 2;
  r.onOff = 1;
  r.unused = operation; /* the request's operation shares the get's spare field */
  r.entry = entry;
  r.fields[0] = page;
  r.fields[1] = kind;
  r.fields[2] = 4; /* the bypass tray */
  r.field5 = 0; /* a page, not a range */
  const int32_t rc = drv.setStatus(h, ZEMA_STS_CHAPTER, &r, NULL, 0);
  if (rc != 0) fprintf(stderr, "chapter request %d at page %d: rc=%d last error %d\n", operation, page, rc, drv.lastError(h));
  return rc;
}

/* Step: a chapter list edited through status id 67: chapters at pages 7
 * and 3 merge in page order, a third at 5 is taken out again, and the list
 * reads back as 3, 7. */
static void StepChapters(ZemaApiHandle h) {
  CHECK(ChapterRequest(h, 1, 0, 7, 0) == 0); /* kind 0: a chapter from the bypass tray */
  CHECK(ChapterRequest(h, 1, 0, 3, 0) == 0);
  CHECK(ChapterRequest(h, 1, 0, 5, 0) == 0);
  CHECK(ChapterRequest(h, 2, 2, 0, 0) == 0);
  ZemaStsChapterRecord got;
  memset(&got, 0, sizeof got);
  got.version = 2;
  CHECK(drv.getStatus(h, ZEMA_STS_CHAPTER, &got, 2) > 0);
  CHECK(got.onOff == 1 && got.count == 2);
  const int32_t want[2] = {3, 7};
  for (int32_t n = 1; n <= 2; ++n) {
    ZemaStsChapterRecord e;
    memset(&e, 0, sizeof e);
    e.version = 2;
    e.entry = n;
    CHECK(drv.getStatus(h, ZEMA_STS_CHAPTER, &e, 2) > 0);
    CHECK(e.fields[0] == want[n - 1]);
  }
  printf("chapters at pages 3 and 7\n");
}

/* Step: a locked print (print method 1) with the user id and a job password
 * of 4 to 8 digits, set through status id 10 and read back. */
static void StepLockedPrint(ZemaApiHandle h, const char* user, const char* password) {
  ZemaStsPrintMethodRecord r;
  memset(&r, 0, sizeof r);
  r.version = 3;
  r.method = 1;
  r.flags = 0x1 | 0x80; /* user id; job password of version 2 and later */
  PutText(r.userId, sizeof r.userId, user);
  PutText(r.jobPassword8, sizeof r.jobPassword8, password);
  uint8_t bitmap[ZEMA_STS_BITMAP_LARGE];
  const int32_t rc = drv.setStatus(h, ZEMA_STS_PRINT_METHOD, &r, bitmap, 0);
  if (rc != 0) fprintf(stderr, "locked print: rc=%d last error %d\n", rc, drv.lastError(h));
  CHECK(rc == 0);
  ZemaStsPrintMethodRecord got;
  memset(&got, 0, sizeof got);
  CHECK(drv.getStatus(h, ZEMA_STS_PRINT_METHOD, &got, 3) == (int32_t)sizeof got);
  CHECK(got.method == 1);
  CHECK(strncmp(got.userId, user, sizeof got.userId) == 0);
  printf("locked print set for %s\n", user);
}

/* Step: a method the interface refuses (4) changes nothing. */
static void StepRefusedMethod(ZemaApiHandle h) {
  ZemaStsPrintMethodRecord r;
  memset(&r, 0, sizeof r);
  r.version = 3;
  r.method = 4;
  CHECK(drv.setStatus(h, ZEMA_STS_PRINT_METHOD, &r, NULL, 0) == -1);
  ZemaStsPrintMethodRecord got;
  memset(&got, 0, sizeof got);
  CHECK(drv.getStatus(h, ZEMA_STS_PRINT_METHOD, &got, 3) == (int32_t)sizeof got);
  CHECK(got.method == 1);
}

/* Step: the handle's settings into the devmode file the print takes. */
static void StepWriteDevmode(ZemaApiHandle h, const char* path) {
  static uint8_t dm[ZEMA_DEVMODEW_TOTAL];
  const int32_t size = drv.getDevmode(h, ZEMA_DEVMODE_CURRENT, (ZemaDevmodeW*)dm);
  CHECK(size == (int32_t)sizeof dm);
  FILE* f = fopen(path, "wb");
  CHECK(f != NULL);
  if (!f) return;
  CHECK(fwrite(dm, 1, sizeof dm, f) == sizeof dm);
  CHECK(fclose(f) == 0);
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: exc_job_client PRINTER DEVMODE-FILE USER PASSWORD\n");
    return 2;
  }
  void* lib = dlopen("libzemaexc.so", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "cannot load libzemaexc.so: %s\n", dlerror());
    return 2;
  }
  /* Object pointers to function pointers: the dlsym idiom POSIX blesses. */
  *(void**)&drv.enable = Sym(lib, "ZEMADrvEnable");
  *(void**)&drv.init = Sym(lib, "ZEMADrvInit");
  *(void**)&drv.getStatus = Sym(lib, "ZEMADrvGetStatus");
  *(void**)&drv.setStatus = Sym(lib, "ZEMADrvSetStatus");
  *(void**)&drv.getDevmode = Sym(lib, "ZEMADrvGetDevmode");
  *(void**)&drv.getCaps = Sym(lib, "ZEMADrvGetCaps");
  *(void**)&drv.lastError = Sym(lib, "ZEMADrvGetLastError");
  *(void**)&drv.disable = Sym(lib, "ZEMADrvDisable");

  ZemaApiHandle h = drv.enable(argv[1]);
  if (!h) {
    fprintf(stderr, "no handle on %s\n", argv[1]);
    return 1;
  }
  const ZemaApiInitRecord init = {0, 16};
  CHECK(drv.init(h, &init) == 1);
  StepAllCaps(h);
  StepChapters(h);
  StepLockedPrint(h, argv[3], argv[4]);
  StepRefusedMethod(h);
  StepWriteDevmode(h, argv[2]);
  CHECK(drv.disable(h) == 1);
  /* The library stays loaded: a sanitizer's leak report needs its symbols. */
  if (failures) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("all steps held\n");
  return 0;
}
