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
  *(void**)&drv.lastError = Sym(lib, "ZEMADrvGetLastError");
  *(void**)&drv.disable = Sym(lib, "ZEMADrvDisable");

  ZemaApiHandle h = drv.enable(argv[1]);
  if (!h) {
    fprintf(stderr, "no handle on %s\n", argv[1]);
    return 1;
  }
  const ZemaApiInitRecord init = {0, 16};
  CHECK(drv.init(h, &init) == 1);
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
