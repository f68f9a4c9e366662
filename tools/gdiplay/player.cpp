// The GDI player's run: loads the graphics driver, enables it the way GDI
// does (DrvEnableDriver, DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface),
// sends the document strings, runs the document and its pages, and disables
// everything again. Drawing calls go to the driver when its surface hooks
// them and to the engine (Eng*) otherwise. A banding surface gets each
// page's journal replayed into every band the driver asks for.
#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "gdiplay/gdiplay.h"
#include "plat/ddi_objects.h"
#include "plat/plat.h"

#if __has_include("win/loader.h")
#include "win/icm.h"
#include "win/loader.h"
#define GDIPLAY_HAVE_LOADER 1
#endif

namespace gdiplay {

namespace {

// Reference a page-band loop must never pass: a driver that never reports
// (-1, -1) would otherwise loop for ever.
constexpr ULONG kMaxBands = 100000;
// The abort flag GDI passes to DrvEndDoc when a job is cancelled.
constexpr FLONG kEndDocAbort = 1;
// Document-string keys and string ids of escape 122, and the record size:
// 16-bit key + 16-bit id + 261 UTF-16 units.
constexpr WORD kDocKeys[3] = {731, 733, 735};
constexpr WORD kDocIds[3] = {15000, 15001, 15002};
constexpr size_t kDocRecord = 2 + 2 + 261 * 2;

// The loaded driver library: through the platform loader when there is one
// and the name is a library name, else dlopen.
struct Library {
  void* dl = nullptr;
#ifdef GDIPLAY_HAVE_LOADER
  HMODULE mod = nullptr;
#endif
  ~Library() {
#ifdef GDIPLAY_HAVE_LOADER
    if (mod) FreeLibrary(mod);
#endif
    if (dl) dlclose(dl);
  }
  bool Open(const std::string& name, std::string& why) {
    if (name.find('/') == std::string::npos) {
#ifdef GDIPLAY_HAVE_LOADER
      std::u16string w(name.begin(), name.end());
      mod = LoadLibraryW(w.c_str());
      if (mod) return true;
#endif
      // Without the loader: the folders of ZEMA_LIB_PATH, as the loader
      // would search them.
      const char* env = getenv("ZEMA_LIB_PATH");
      std::string dirs = env ? env : "";
      size_t pos = 0;
      while (pos <= dirs.size()) {
        size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(pos, end - pos);
        pos = end + 1;
        if (dir.empty()) continue;
        for (const std::string& f : {dir + "/lib" + name + ".so", dir + "/" + name + ".so"})
          if ((dl = dlopen(f.c_str(), RTLD_NOW | RTLD_LOCAL))) return true;
      }
      why = "cannot load driver " + name;
      return false;
    }
    dl = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) why = std::string("cannot load driver: ") + dlerror();
    return dl != nullptr;
  }
  PFN Find(const char* sym) {
#ifdef GDIPLAY_HAVE_LOADER
    if (mod) return reinterpret_cast<PFN>(GetProcAddress(mod, sym));
#endif
    return dl ? reinterpret_cast<PFN>(dlsym(dl, sym)) : nullptr;
  }
};

// Colours of the script are 0x00RRGGBB; a 1-bit device takes palette
// indices (0 black, 1 white), everything else the colour itself.
ULONG DeviceColor(ULONG rgb, SURFOBJ* so) {
  if (so->iBitmapFormat != BMF_1BPP) return rgb & 0xFFFFFF;
  ULONG grey = (306 * ((rgb >> 16) & 0xFF) + 601 * ((rgb >> 8) & 0xFF) + 117 * (rgb & 0xFF)) >> 10;
  return grey >= 128 ? 1 : 0;
}

// Pixels a command may touch: its rectangle, or its points (control points
// included) widened by the pen.
RECTL Bounds(const PlayCommand& c) {
  if (c.op == PlayOp::kRect || c.op == PlayOp::kImage) {
    RECTL r = c.rect;
    if (c.op == PlayOp::kImage && c.image.stretch)
      r = RECTL{c.rect.left, c.rect.top, c.rect.left + c.image.dst_cx, c.rect.top + c.image.dst_cy};
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
  }
  if (c.op == PlayOp::kText) {
    // Generous: every glyph at most one em wide, one em around the baseline.
    const LONG len = static_cast<LONG>(std::min<size_t>(c.text.size(), 4096)) * c.font.em;
    const LONG em = c.font.em;
    if (c.font.angle)
      return RECTL{c.rect.left - len - em, c.rect.top - len - em, c.rect.left + len + em, c.rect.top + len + em};
    if (c.font.accel & SO_VERTICAL)
      return RECTL{c.rect.left - em, c.rect.top - len - em, c.rect.left + em, c.rect.top + len + em};
    return RECTL{c.rect.left - len - em, c.rect.top - em, c.rect.left + len + em, c.rect.top + em};
  }
  FIX l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  auto add = [&](const POINTFIX& p) {
    l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  };
  for (const PlayFigure& f : c.figures) {
    add(f.start);
    for (const PlaySegment& s : f.segs)
      for (int i = 0; i < (s.bezier ? 3 : 1); ++i) add(s.p[i]);
  }
  if (l > r) return RECTL{0, 0, 0, 0};
  const LONG pad = c.op == PlayOp::kFill ? 1 : static_cast<LONG>(c.pen.width / 2 + 2);
  return RECTL{(l >> 4) - pad, (t >> 4) - pad, (r >> 4) + pad + 1, (b >> 4) + pad + 1};
}

// Asks the processor for what drawing the commands after i will read: the
// leading fields of a command some way ahead, the figure list of a nearer
// one (its address now at hand), the first segments of the next but one.
// Commands, figure lists and segment lists are separate blocks of the heap,
// an order the processor cannot guess; fetched this way they arrive while
// the driver works on the calls before them.
void FetchAhead(const std::vector<PlayCommand>& cmds, size_t i) {
  constexpr size_t kCommand = 8, kFigures = 4, kSegments = 2;
  if (i + kCommand < cmds.size()) {
    const char* p = reinterpret_cast<const char*>(&cmds[i + kCommand]);
    // The fields from op to fill_mode.
    for (size_t at = 0; at < offsetof(PlayCommand, fill_mode) + sizeof(FLONG); at += 64) __builtin_prefetch(p + at);
    __builtin_prefetch(p + offsetof(PlayCommand, fill_mode));
  }
  if (i + kFigures < cmds.size() && !cmds[i + kFigures].figures.empty())
    __builtin_prefetch(cmds[i + kFigures].figures.data());
  if (i + kSegments < cmds.size()) {
    const std::vector<PlayFigure>& figs = cmds[i + kSegments].figures;
    for (size_t k = 0; k < figs.size() && k < 2; ++k)
      if (!figs[k].segs.empty()) __builtin_prefetch(figs[k].segs.data());
  }
}

bool SameBrush(const PlayBrush& a, const PlayBrush& b) {
  return a.kind == b.kind && a.color == b.color && a.hatch == b.hatch && a.fg == b.fg && a.bg == b.bg &&
         a.cx == b.cx && a.cy == b.cy && a.bpp == b.bpp && a.bits == b.bits;
}

class Player {
 public:
  Player(const PlayScript& s, const PlayOptions& o, PlayReport* r) : script_(s), opt_(o), rep_(r) {}
  bool Run();

 private:
  // The driver's functions are read from the engine's device once, when it
  // is made: the table does not change while the device lives.
  template <typename F>
  F Fn(ULONG index) {
    return reinterpret_cast<F>(index < INDEX_LAST ? fns_[index] : EngPlatDriverFunction(hdev_, index));
  }
  void Trace(const std::string& call, long long result) {
    if (opt_.trace) rep_->trace.push_back(call + "=" + std::to_string(result));
  }
  // Whether to trace is asked where the call is made, so an untraced run
  // (a benchmark's) pays one test per drawing call.
  __attribute__((always_inline)) void Trace(const char* call, long long result) {
    if (opt_.trace) TraceLine(call, result);
  }
  // The line is made in place and stored once: a drawing call's trace
  // line is short enough to need no allocation of its own.
  __attribute__((noinline)) void TraceLine(const char* call, long long result) {
    char line[64];
    const size_t n = strlen(call);
    if (n + 22 > sizeof line) {
      Trace(std::string(call), result);
      return;
    }
    memcpy(line, call, n);
    line[n] = '=';
    const auto end = std::to_chars(line + n + 1, line + sizeof line, result).ptr;
    rep_->trace.emplace_back(line, static_cast<size_t>(end - line));
  }
  // Room for a page's trace lines at once, growing by doubling.
  void TraceRoom(size_t more) {
    if (!opt_.trace) return;
    std::vector<std::string>& t = rep_->trace;
    if (t.capacity() - t.size() < more) t.reserve(std::max(t.size() + more, 2 * t.capacity()));
  }
  bool Fail(const std::string& why) {
    if (rep_->error.empty()) rep_->error = why;
    return false;
  }
  bool Enable();
  void Disable();
  bool Escape(const PlayCommand& c);
  bool Page(const PlayPage& page);
  bool Reset();
  bool Draw(const PlayCommand& c, POINTL band, const RECTL* band_rect);
  // Setup and PathCall are made for every path of a page: inline, the
  // call itself and its saving of registers cost more than some of them do.
  [[gnu::always_inline]] inline bool Setup(const PlayCommand& st, PlayOp op, const PlayCommand& at, POINTL band,
                                           const RECTL* band_rect, bool* skip, BRUSHOBJ** pbo);
  bool DrawPlanned(const PlayPagePlan& plan, const PlayPlanStep& step, const std::vector<PlayCommand>& cmds);
  [[gnu::always_inline]] inline bool PathCall(const PlayCommand& st, PlayOp op, const PlayCommand& at, PATHOBJ* ppo,
                                              BRUSHOBJ* pbo, POINTL brush_org);
  // The brush in use when it is the one wanted (inline: most calls), else
  // SelectNewBrush.
  BRUSHOBJ* SelectBrush(const PlayBrush& wanted) {
    if (brush_ && SameBrush(brush_->wanted, wanted)) return brush_->bo;
    return SelectNewBrush(wanted);
  }
  BRUSHOBJ* SelectNewBrush(const PlayBrush& wanted);
  bool Image(const PlayCommand& c, POINTL band, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* brush_org);
  bool Text(const PlayCommand& c, POINTL band, CLIPOBJ* pco);
  bool IcmStart();
  void IcmEnd();
  bool IcmTranslate(ddi::Bitmap& src, const PlayImage& im, std::vector<ULONG>* palette);

  const PlayScript& script_;
  const PlayOptions& opt_;
  PlayReport* rep_;
  Library lib_;
  DRVENABLEDATA ded_{};
  HDEV hdev_ = nullptr;
  DHPDEV pdev_ = nullptr;
  HSURF hsurf_ = nullptr;
  SURFOBJ* so_ = nullptr;
  bool driver_enabled_ = false;
  // Host colour management: the driver's transform into the printer's
  // profile, through which image colours pass before the driver sees them.
  HANDLE icm_ = nullptr;
  PFN fns_[INDEX_LAST] = {};
  // The objects of one drawing call, kept for the next as GDI keeps a DC's
  // clip, path, transform and pen: each call sets them afresh without
  // making (and registering) new engine objects.
  ddi::Region clip_;
  bool clip_fresh_ = false;  // clip_ is as Reset left it, with no batch limit
  ddi::PathBuilder path_;
  // The path's driver-side record: it does not move either, and a path made
  // by ResetPolyline leaves it up to date.
  PATHOBJ* const path_po_ = path_.Get();
  ddi::Xform xform_;  // the identity
  // The objects' driver-side records do not move while they live: fetched once.
  CLIPOBJ* const clip_co_ = clip_.Get();
  XFORMOBJ* const xform_xo_ = xform_.Get();
  ddi::Brush pen_;
  BRUSHOBJ* pen_bo_ = pen_.Get();
  SURFOBJ* pen_target_ = nullptr;
  ddi::Brush text_fore_, text_back_;
  std::vector<FLOAT_LONG> style_;
  std::vector<POINTFIX> line_pts_;  // a figure's line points, gathered for the path
  // The brush in use: GDI realizes a brush once while it stays selected,
  // so consecutive calls with the same brush share one BRUSHOBJ.
  struct BrushSlot {
    PlayBrush wanted;
    ddi::Brush brush;
    BRUSHOBJ* bo = brush.Get();  // does not move while the brush lives
    SURFOBJ* target = nullptr;   // as last set on the brush
    std::unique_ptr<ddi::Bitmap> pattern;
    ddi::Xlate xlate;
  };
  std::unique_ptr<BrushSlot> brush_;
  // The font in use: one FONTOBJ (one font id) while the script's font
  // stays the same, as GDI keeps a realized font.
  struct FontSlot {
    PlayFont wanted;
    ddi::Font font;
  };
  std::unique_ptr<FontSlot> font_;
  ddi::Font* FontFor(const PlayFont& f, std::string* error);
  bool DeviceFont(const PlayFont& f, ddi::Font& font);
};

bool SameFont(const PlayFont& a, const PlayFont& b) {
  return a.face == b.face && a.face_given == b.face_given && a.file == b.file && a.angle == b.angle &&
         a.family == b.family && a.embed == b.embed && a.em == b.em && a.fixed == b.fixed &&
         a.device == b.device && a.flags == b.flags;
}


BRUSHOBJ* Player::SelectNewBrush(const PlayBrush& wanted) {
  // A solid brush has no realization to keep: the one in use takes the new
  // colour, as a new solid brush would have it.
  if (brush_ && brush_->wanted.kind == PlayBrushKind::kSolid && wanted.kind == PlayBrushKind::kSolid) {
    brush_->wanted.color = wanted.color;
    if (brush_->target != so_) {
      brush_->brush.SetTarget(so_);
      brush_->target = so_;
    }
    brush_->brush.SetSolid(DeviceColor(wanted.color, so_));
    return brush_->bo;
  }
  brush_.reset();
  auto slot = std::make_unique<BrushSlot>();
  slot->wanted = wanted;
  ddi::Brush& b = slot->brush;
  b.SetTarget(so_);
  slot->target = so_;
  switch (wanted.kind) {
    case PlayBrushKind::kNone: return nullptr;
    case PlayBrushKind::kSolid: b.SetSolid(DeviceColor(wanted.color, so_)); break;
    case PlayBrushKind::kHatch:
      if (!b.SetHatch(wanted.hatch, DeviceColor(wanted.fg, so_), DeviceColor(wanted.bg, so_))) return nullptr;
      break;
    case PlayBrushKind::kPattern: {
      slot->pattern = std::make_unique<ddi::Bitmap>(wanted.cx, wanted.cy, wanted.bpp == 1 ? BMF_1BPP : BMF_24BPP);
      if (!slot->pattern->ok()) return nullptr;
      const size_t row = (static_cast<size_t>(wanted.cx) * wanted.bpp + 7) / 8;
      for (LONG y = 0; y < wanted.cy; ++y) memcpy(slot->pattern->Row(y), &wanted.bits[y * row], row);
      if (wanted.bpp == 1) {
        const ULONG table[2] = {DeviceColor(wanted.bg, so_), DeviceColor(wanted.fg, so_)};
        slot->xlate.SetTable(table);
      }
      b.SetPattern(slot->pattern->so(), wanted.bpp == 1 ? slot->xlate.Get() : nullptr);
      break;
    }
  }
  brush_ = std::move(slot);
  return brush_->bo;
}

bool Player::Enable() {
  std::string why;
  if (!lib_.Open(opt_.driver, why)) return Fail(why);
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(lib_.Find("DrvEnableDriver"));
  if (!enable) return Fail("the driver has no DrvEnableDriver");
  BOOL ok = enable(ENGINE_VERSION_STANDIN, sizeof ded_, &ded_);
  Trace("DrvEnableDriver", ok);
  if (!ok) return Fail("DrvEnableDriver failed");
  driver_enabled_ = true;
  hdev_ = EngPlatCreateDevice(&ded_);
  if (!hdev_) return Fail("the driver's function table is unusable");
  for (ULONG i = 0; i < INDEX_LAST; ++i) fns_[i] = EngPlatDriverFunction(hdev_, i);
  auto enable_pdev = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  if (!enable_pdev) return Fail("the driver has no DrvEnablePDEV");
  HSURF patterns[HS_DDI_MAX] = {};
  std::u16string name = opt_.device_name;
  std::u16string log_address;
  pdev_ = enable_pdev(opt_.devmode, log_address.data(), HS_DDI_MAX, patterns, sizeof rep_->gdiinfo,
                      reinterpret_cast<ULONG*>(&rep_->gdiinfo), sizeof rep_->devinfo, &rep_->devinfo,
                      hdev_, name.data(), opt_.printer);
  Trace("DrvEnablePDEV", pdev_ != nullptr);
  if (!pdev_) return Fail("DrvEnablePDEV failed");
  EngPlatSetDevicePdev(hdev_, pdev_);
  if (auto complete = Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)) {
    complete(pdev_, hdev_);
    Trace("DrvCompletePDEV", 1);
  }
  auto enable_surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  if (!enable_surface) return Fail("the driver has no DrvEnableSurface");
  hsurf_ = enable_surface(pdev_);
  Trace("DrvEnableSurface", hsurf_ != nullptr);
  if (!hsurf_) return Fail("DrvEnableSurface failed");
  so_ = EngLockSurface(hsurf_);
  if (!so_) return Fail("DrvEnableSurface returned no engine surface");
  rep_->hooks = EngPlatSurfaceHooks(hsurf_);
  rep_->banding = EngPlatIsBandingSurface(hsurf_) != FALSE;
  return true;
}

// The transform GDI asks of the driver for host colour management: sRGB
// into the printer's profile (the script's profile bytes as the
// destination), kept for the whole document.
typedef PVOID (*IcmCreateFn)(DHPDEV, void*, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD);
typedef BOOL (*IcmDeleteFn)(DHPDEV, HANDLE);

bool Player::IcmStart() {
  auto create = Fn<IcmCreateFn>(INDEX_DrvIcmCreateColorTransform);
  if (!create) return Fail("the driver has no DrvIcmCreateColorTransform");
  LOGCOLORSPACEW lcs{};
  lcs.lcsSignature = LCS_SIGNATURE;
  lcs.lcsVersion = 0x400;
  lcs.lcsSize = sizeof lcs;
  lcs.lcsCSType = LCS_sRGB;
  lcs.lcsIntent = LCS_GM_IMAGES;
  std::vector<BYTE> profile = script_.icm_profile_bytes;
  icm_ = create(pdev_, &lcs, nullptr, 0, profile.data(), static_cast<ULONG>(profile.size()), nullptr, 0, 0);
  Trace("DrvIcmCreateColorTransform", icm_ != nullptr);
  return icm_ ? true : Fail("the driver made no colour transform of " + script_.icm_profile);
}

void Player::IcmEnd() {
  if (!icm_ || !pdev_) return;
  if (auto del = Fn<IcmDeleteFn>(INDEX_DrvIcmDeleteColorTransform)) Trace("DrvIcmDeleteColorTransform", del(pdev_, icm_));
  icm_ = nullptr;
}

// Runs an image's colours through the transform: the pixels of 24- and
// 32-bit bitmaps (blue, green, red in memory), the colour table of indexed
// ones. 16-bit pixels are left as they are.
bool Player::IcmTranslate(ddi::Bitmap& src, const PlayImage& im, std::vector<ULONG>* palette) {
  if (!palette->empty()) {
    std::vector<BYTE> rgb, out(palette->size() * 4);
    for (ULONG c : *palette) rgb.insert(rgb.end(), {BYTE(c >> 16), BYTE(c >> 8), BYTE(c)});
    if (!PlatTranslateRgb(icm_, rgb.data(), out.data(), static_cast<DWORD>(palette->size()))) return false;
    for (size_t i = 0; i < palette->size(); ++i)
      (*palette)[i] = ULONG{out[3 * i]} << 16 | ULONG{out[3 * i + 1]} << 8 | out[3 * i + 2];
    return true;
  }
  if (im.bpp != 24 && im.bpp != 32) return true;
  const size_t step = im.bpp / 8, n = static_cast<size_t>(im.cx);
  std::vector<BYTE> rgb(n * 3), out(n * 4);
  for (LONG y = 0; y < im.cy; ++y) {
    BYTE* row = static_cast<BYTE*>(src.Row(y));
    for (size_t x = 0; x < n; ++x) {
      rgb[3 * x] = row[x * step + 2];
      rgb[3 * x + 1] = row[x * step + 1];
      rgb[3 * x + 2] = row[x * step];
    }
    if (!PlatTranslateRgb(icm_, rgb.data(), out.data(), static_cast<DWORD>(n))) return false;
    for (size_t x = 0; x < n; ++x) {
      row[x * step + 2] = out[3 * x];
      row[x * step + 1] = out[3 * x + 1];
      row[x * step] = out[3 * x + 2];
    }
  }
  return true;
}

void Player::Disable() {
  IcmEnd();  // the transform is the device's; it goes before the device
  brush_.reset();  // a realization belongs to the device; it goes first
  if (so_) EngUnlockSurface(so_);
  so_ = nullptr;
  if (hsurf_) {
    if (auto f = Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) {
      f(pdev_);
      Trace("DrvDisableSurface", 1);
    }
  }
  if (pdev_) {
    if (auto f = Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) {
      f(pdev_);
      Trace("DrvDisablePDEV", 1);
    }
  }
  if (driver_enabled_) {
    if (auto f = reinterpret_cast<PFN_DrvDisableDriver>(lib_.Find("DrvDisableDriver"))) {
      f();
      Trace("DrvDisableDriver", 1);
    }
  }
  if (hdev_) EngPlatDeleteDevice(hdev_);
  hdev_ = nullptr;
  std::fill(std::begin(fns_), std::end(fns_), nullptr);
  pdev_ = nullptr;
  hsurf_ = nullptr;
}

bool Player::Escape(const PlayCommand& c) {
  auto esc = Fn<PFN_DrvEscape>(INDEX_DrvEscape);
  if (!esc) return Fail("the driver has no DrvEscape");
  std::vector<BYTE> in = c.escape_in;
  std::vector<BYTE> out(c.escape_out);
  ULONG r = esc(so_, c.escape, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
                static_cast<ULONG>(out.size()), out.empty() ? nullptr : out.data());
  Trace("DrvEscape(" + std::to_string(c.escape) + ")", static_cast<LONG>(r));
  return true;  // an escape's answer is the application's business, not a failure
}

// The state a drawing call sets up before the call itself: clip, pen and
// brush, from the command whose state it shares (st: the call's own command,
// or one the page plan found equal), for the call's operation op. at is the
// call's own command, for messages. Returns false when the job fails; *skip when the call is not
// made (its drawing misses the band).
bool Player::Setup(const PlayCommand& st, PlayOp op, const PlayCommand& at, POINTL band, const RECTL* band_rect,
                   bool* skip, BRUSHOBJ** pbo) {
  *skip = false;
  // The clip: an unclipped call on a clip that is still trivial sets
  // nothing (a driver's enumeration of a trivial clip changes nothing).
  ddi::Region& clip = clip_;
  const bool plain = !st.clipped && !band_rect && st.clip_batch == 0;
  if (!plain || !clip_fresh_) {
    clip.Reset();
    if (st.clipped) {
      clip.SetRects(st.clip);
      if (st.clip_uniq_set) clip.SetUniq(st.clip_uniq);
    }
    clip.SetBatchLimit(st.clip_batch);
  }
  clip_fresh_ = plain;
  if (band_rect) {
    // A call whose drawing misses the band is not made for that band, as
    // GDI leaves it out of the band's replay.
    RECTL b = Bounds(at);
    if (b.right <= band_rect->left || b.left >= band_rect->right || b.bottom <= band_rect->top ||
        b.top >= band_rect->bottom) {
      *skip = true;
      return true;
    }
    clip.Intersect(*band_rect);
    if (clip.IsEmpty()) {  // nothing of this call falls in the band
      *skip = true;
      return true;
    }
    clip.Offset(-band.x, -band.y);
    if (!st.clipped) clip.SetTrivial();  // the engine clips to the band bitmap itself
    else if (st.clip_uniq_set) clip.SetUniq(st.clip_uniq);
  }
  // The pen: a solid brush, set again only when its colour or surface
  // changes, or the driver left a realization on it.
  const ULONG pen_color = DeviceColor(st.pen.color, so_);
  if (pen_target_ != so_ || pen_bo_->iSolidColor != pen_color || pen_bo_->pvRbrush) {
    if (pen_target_ != so_) pen_.SetTarget(so_);
    pen_.SetSolid(pen_color);
    pen_target_ = so_;
  }
  *pbo = nullptr;
  // A stroke draws with the pen alone. Its solid brush is not selected
  // while the brush in use is solid too (or none): the call that fills
  // with a brush selects it, and a solid brush has no realization that
  // selecting it in between would have dropped.
  const bool unused = op == PlayOp::kStroke && st.brush.kind == PlayBrushKind::kSolid &&
                      (!brush_ || brush_->wanted.kind == PlayBrushKind::kSolid);
  if (st.brush.kind != PlayBrushKind::kNone && !unused) {
    *pbo = SelectBrush(st.brush);
    if (!*pbo) return Fail("line " + std::to_string(at.line) + ": brush cannot be made");
  }
  return true;
}

// One drawing call. band is the band origin (0, 0 without banding); the
// command's coordinates are moved by -band and clipped to band_rect.
bool Player::Draw(const PlayCommand& c, POINTL band, const RECTL* band_rect) {
  if (c.op == PlayOp::kEscape) {
    // An escape inside a page is made once, with the first band.
    return band_rect && (band.x != 0 || band.y != 0) ? true : Escape(c);
  }
  bool skip = false;
  BRUSHOBJ* pbo = nullptr;
  if (!Setup(c, c.op, c, band, band_rect, &skip, &pbo)) return false;
  if (skip) return true;
  ddi::Region& clip = clip_;
  POINTL brush_org{-band.x, -band.y};
  const FLONG hooks = rep_->hooks;
  auto where = [&c] { return " line " + std::to_string(c.line); };

  if (c.op == PlayOp::kRect) {
    RECTL r{c.rect.left - band.x, c.rect.top - band.y, c.rect.right - band.x, c.rect.bottom - band.y};
    BOOL ok;
    auto blt = Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    if ((hooks & HOOK_BITBLT) && blt) {
      ok = blt(so_, nullptr, nullptr, clip.Get(), nullptr, &r, nullptr, nullptr, pbo, &brush_org, c.rop4);
      Trace("DrvBitBlt", ok);
    } else {
      ok = EngBitBlt(so_, nullptr, nullptr, clip.Get(), nullptr, &r, nullptr, nullptr, pbo, &brush_org, c.rop4);
      Trace("EngBitBlt", ok);
    }
    return ok ? true : Fail("DrvBitBlt failed at" + where());
  }

  if (c.op == PlayOp::kImage) return Image(c, band, clip.Get(), pbo, &brush_org);
  if (c.op == PlayOp::kText) return Text(c, band, clip.Get());

  ddi::PathBuilder& path = path_;
  path.Reset();
  for (const PlayFigure& f : c.figures) {
    // A figure of lines goes over in one call; one with curves segment by
    // segment.
    std::vector<POINTFIX>& line_pts = line_pts_;
    const size_t n = f.segs.size();
    line_pts.resize(n);
    POINTFIX* out = line_pts.data();
    bool lines = true;
    for (size_t k = 0; k < n; ++k) {
      const PlaySegment& s = f.segs[k];
      lines &= !s.bezier;
      out[k] = s.p[0];
    }
    if (lines) {
      path.Polyline(f.start, line_pts, f.closed);
      continue;
    }
    path.MoveTo(f.start);
    for (const PlaySegment& s : f.segs) {
      if (s.bezier) path.BezierTo(s.p[0], s.p[1], s.p[2]);
      else path.LineTo(s.p[0]);
    }
    if (f.closed) path.Close();
  }
  if (band.x || band.y) path.Offset(-band.x * 16, -band.y * 16);
  return PathCall(c, c.op, c, path.Get(), pbo, brush_org);
}

// A path call of the page plan: the state of its state command, its
// figures of lines from the plan's pools; never in bands.
bool Player::DrawPlanned(const PlayPagePlan& plan, const PlayPlanStep& step, const std::vector<PlayCommand>& cmds) {
  const PlayCommand& st = cmds[step.state];
  const PlayCommand& at = cmds[step.command];
  bool skip = false;
  BRUSHOBJ* pbo = nullptr;
  if (!Setup(st, step.op, at, POINTL{0, 0}, nullptr, &skip, &pbo)) return false;
  ddi::PathBuilder& path = path_;
  const POINTFIX* pts = plan.points.data();
  const PlayPlanFigure* figs = plan.figures.data() + step.first_figure;
  PATHOBJ* ppo = path_po_;
  if (step.figures == 1) {  // the usual path: one figure, made in one call
    path.ResetPolyline(pts[figs->first_point], std::span<const POINTFIX>(pts + figs->first_point + 1, figs->lines),
                       figs->closed);
  } else {
    path.Reset();
    for (uint32_t k = 0; k < step.figures; ++k) {
      const PlayPlanFigure& f = figs[k];
      path.Polyline(pts[f.first_point], std::span<const POINTFIX>(pts + f.first_point + 1, f.lines), f.closed);
    }
    ppo = path.Get();
  }
  return PathCall(st, step.op, at, ppo, pbo, POINTL{0, 0});
}

// The path call itself, on the path built: st's pen, mix, fill mode and
// batch size, op's driver function (or the engine's).
bool Player::PathCall(const PlayCommand& st, PlayOp op, const PlayCommand& at, PATHOBJ* const ppo, BRUSHOBJ* pbo,
                      POINTL brush_org) {
  ddi::PathBuilder& path = path_;
  const FLONG hooks = rep_->hooks;
  auto where = [&at] { return " line " + std::to_string(at.line); };
  if (st.path_batch) path.SetBatchLimit(st.path_batch);
  CLIPOBJ* const pco = clip_co_;
  XFORMOBJ* const pxo = xform_xo_;
  BRUSHOBJ* const pen = pen_bo_;

  BOOL ok = FALSE;
  if (op == PlayOp::kFill) {
    if (!pbo) return true;  // a null brush fills nothing
    auto f = Fn<PFN_DrvFillPath>(INDEX_DrvFillPath);
    if ((hooks & HOOK_FILLPATH) && f) {
      ok = f(so_, ppo, pco, pbo, &brush_org, st.mix, st.fill_mode);
      Trace("DrvFillPath", ok);
    } else {
      ok = EngFillPath(so_, ppo, pco, pbo, &brush_org, st.mix, st.fill_mode);
      Trace("EngFillPath", ok);
    }
    return ok ? true : Fail("drawing failed at" + where());
  }
  // Line attributes: cosmetic pens carry LONG style entries, geometric pens
  // FLOATL ones and a FLOATL width.
  const PlayPen& pn = st.pen;
  std::vector<FLOAT_LONG>& style = style_;
  style.resize(pn.style.size());
  LINEATTRS la{};
  la.fl = (pn.geometric ? LA_GEOMETRIC : 0) | (pn.style.empty() ? 0 : LA_STYLED) | (pn.start_gap ? LA_STARTGAP : 0);
  la.iJoin = pn.join;
  la.iEndCap = pn.cap;
  if (pn.geometric) la.elWidth.e = static_cast<FLOATL>(pn.width);
  else la.elWidth.l = static_cast<LONG>(pn.width + 0.5);
  la.eMiterLimit = static_cast<FLOATL>(pn.miter);
  for (size_t i = 0; i < style.size(); ++i) {
    if (pn.geometric) style[i].e = static_cast<FLOATL>(pn.style[i]);
    else style[i].l = static_cast<LONG>(pn.style[i] + 0.5);
  }
  la.cstyle = static_cast<ULONG>(style.size());
  la.pstyle = style.empty() ? nullptr : style.data();

  if (op == PlayOp::kStroke) {
    auto f = Fn<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
    if ((hooks & HOOK_STROKEPATH) && f) {
      ok = f(so_, ppo, pco, pxo, pen, &brush_org, &la, st.mix);
      Trace("DrvStrokePath", ok);
    } else {
      ok = EngStrokePath(so_, ppo, pco, pxo, pen, &brush_org, &la, st.mix);
      Trace("EngStrokePath", ok);
    }
  } else {
    auto f = Fn<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
    if ((hooks & HOOK_STROKEANDFILLPATH) && f && pbo) {
      ok = f(so_, ppo, pco, pxo, pen, &la, pbo, &brush_org, st.mix, st.fill_mode);
      Trace("DrvStrokeAndFillPath", ok);
    } else {
      ok = pbo ? EngStrokeAndFillPath(so_, ppo, pco, pxo, pen, &la, pbo, &brush_org, st.mix, st.fill_mode)
               : EngStrokePath(so_, ppo, pco, pxo, pen, &brush_org, &la, st.mix);
      Trace(pbo ? "EngStrokeAndFillPath" : "EngStrokePath", ok);
    }
  }
  return ok ? true : Fail("drawing failed at" + where());
}

// An image command: the source (and mask) become engine bitmaps, then
// DrvBitBlt, DrvCopyBits or DrvStretchBlt when hooked, else the engine.
bool Player::Image(const PlayCommand& c, POINTL band, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* brush_org) {
  const PlayImage& im = c.image;
  const ULONG fmt = im.bpp == 1 ? BMF_1BPP : im.bpp == 4 ? BMF_4BPP : im.bpp == 8 ? BMF_8BPP
                  : im.bpp == 16 ? BMF_16BPP : im.bpp == 24 ? BMF_24BPP : BMF_32BPP;
  const std::string where = " line " + std::to_string(c.line);
  ddi::Bitmap src(im.cx, im.cy, fmt, im.bottom_up ? 0 : BMF_TOPDOWN);
  if (!src.ok()) return Fail("image bitmap cannot be made at" + where);
  const size_t row = (static_cast<size_t>(im.cx) * im.bpp + 7) / 8;
  for (LONG y = 0; y < im.cy; ++y) memcpy(src.Row(y), &im.bits[y * row], row);
  std::unique_ptr<ddi::Bitmap> mask;
  if (!im.mask.empty()) {
    mask = std::make_unique<ddi::Bitmap>(im.cx, im.cy, BMF_1BPP);
    if (!mask->ok()) return Fail("image mask cannot be made at" + where);
    const size_t mrow = (static_cast<size_t>(im.cx) + 7) / 8;
    for (LONG y = 0; y < im.cy; ++y) memcpy(mask->Row(y), &im.mask[y * mrow], mrow);
  }
  // The colour table maps source indices to device colours; sources of 16
  // bits and more get a trivial one, as GDI passes for same-format copies.
  ddi::Xlate xlate;
  std::vector<ULONG> colours = im.palette;
  if (icm_ && !IcmTranslate(src, im, &colours)) return Fail("colour transform failed at" + where);
  if (!colours.empty()) {
    std::vector<ULONG> table;
    for (ULONG col : colours) table.push_back(DeviceColor(col, so_));
    xlate.SetTable(table);
  }
  if (icm_ && (im.bpp != 16 || !colours.empty())) xlate.SetFlags(XO_HOST_ICM);
  POINTL origin{0, 0};
  const FLONG hooks = rep_->hooks;
  RECTL dst{c.rect.left - band.x, c.rect.top - band.y, c.rect.right - band.x, c.rect.bottom - band.y};
  BOOL ok;
  if (im.stretch) {
    dst.right = dst.left + im.dst_cx;
    dst.bottom = dst.top + im.dst_cy;
    RECTL srect{0, 0, im.cx, im.cy};
    POINTL ht{-band.x, -band.y};
    SURFOBJ* m = mask ? mask->so() : nullptr;
    auto f = Fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
    if ((hooks & HOOK_STRETCHBLT) && f) {
      ok = f(so_, src.so(), m, pco, xlate.Get(), nullptr, &ht, &dst, &srect, m ? &origin : nullptr, COLORONCOLOR);
      Trace("DrvStretchBlt", ok);
    } else {
      ok = EngStretchBlt(so_, src.so(), m, pco, xlate.Get(), nullptr, &ht, &dst, &srect, m ? &origin : nullptr, COLORONCOLOR);
      Trace("EngStretchBlt", ok);
    }
  } else if (im.copy) {
    auto f = Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
    if ((hooks & HOOK_COPYBITS) && f) {
      ok = f(so_, src.so(), pco, xlate.Get(), &dst, &origin);
      Trace("DrvCopyBits", ok);
    } else {
      ok = EngCopyBits(so_, src.so(), pco, xlate.Get(), &dst, &origin);
      Trace("EngCopyBits", ok);
    }
  } else {
    SURFOBJ* m = mask ? mask->so() : nullptr;
    auto f = Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    if ((hooks & HOOK_BITBLT) && f) {
      ok = f(so_, src.so(), m, pco, xlate.Get(), &dst, &origin, m ? &origin : nullptr, pbo, brush_org, c.rop4);
      Trace("DrvBitBlt", ok);
    } else {
      ok = EngBitBlt(so_, src.so(), m, pco, xlate.Get(), &dst, &origin, m ? &origin : nullptr, pbo, brush_org, c.rop4);
      Trace("EngBitBlt", ok);
    }
  }
  return ok ? true : Fail("image failed at" + where);
}

// The font object of a script font: the one in use when the font is the
// same, else a new one; null with error when its file cannot be read.
ddi::Font* Player::FontFor(const PlayFont& f, std::string* error) {
  if (font_ && SameFont(font_->wanted, f)) return &font_->font;
  auto slot = std::make_unique<FontSlot>();
  slot->wanted = f;
  ddi::Font& font = slot->font;
  // A face among the driver's device fonts is the driver's own font.
  const bool resident = f.file.empty() && f.device && f.device <= rep_->devinfo.cFonts;
  if (!f.file.empty()) {
    const std::string path = PlayFontFilePath(f.file);
    if (path.empty() || !font.SetFile(path, f.em, f.angle)) {
      *error = "font file '" + f.file + "' cannot be read";
      return nullptr;
    }
    font.SetNames(f.family, f.face_given ? f.face : std::u16string());
    if (f.embed >= 0) font.Metrics().fsType = static_cast<USHORT>(f.embed);
  } else if (resident) {
    if (!DeviceFont(f, font)) {
      *error = "device font " + std::to_string(f.device) + " cannot be realized";
      return nullptr;
    }
  } else {
    font.Set(f.face, f.em, f.fixed);
  }
  // A device face the driver does not offer stands in as the engine's font.
  if (f.device && !resident) font.SetDevice(f.device);
  font.SetFlags(f.flags);
  font_ = std::move(slot);
  return &font_->font;
}

// A resident font of the driver, realized as GDI realizes it: the metrics
// from DrvQueryFont, the characters and their glyph handles from the glyph
// set (DrvQueryFontTree), each glyph's advance from DrvQueryFontData at the
// font's size.
typedef IFIMETRICS* (*QueryFontFn)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
typedef PVOID (*QueryFontTreeFn)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
typedef LONG (*QueryFontDataFn)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, void*, PVOID, ULONG);

bool Player::DeviceFont(const PlayFont& f, ddi::Font& font) {
  auto query_font = Fn<QueryFontFn>(INDEX_DrvQueryFont);
  auto query_tree = Fn<QueryFontTreeFn>(INDEX_DrvQueryFontTree);
  auto query_data = Fn<QueryFontDataFn>(INDEX_DrvQueryFontData);
  if (!query_font || !query_tree || !query_data) return false;
  ULONG_PTR id = 0;
  IFIMETRICS* ifi = query_font(pdev_, 0, f.device, &id);
  Trace("DrvQueryFont(" + std::to_string(f.device) + ")", ifi != nullptr);
  if (!ifi) return false;
  font.SetDeviceFont(f.device, *ifi, f.em, f.angle);
  auto* set = static_cast<FD_GLYPHSET*>(query_tree(pdev_, 0, f.device, QFT_GLYPHSET, &id));
  Trace("DrvQueryFontTree(" + std::to_string(f.device) + ")", set != nullptr);
  if (!set) return false;
  std::vector<char16_t> chars;
  std::vector<HGLYPH> handles;
  for (ULONG r = 0; r < set->cRuns; ++r)
    for (USHORT g = 0; g < set->awcrun[r].cGlyphs; ++g) {
      chars.push_back(static_cast<char16_t>(set->awcrun[r].wcLow + g));
      handles.push_back(set->awcrun[r].phg[g]);
    }
  // Each glyph's advance as the driver gives it at this size (fxD, 28.4).
  for (size_t i = 0; i < chars.size(); ++i) {
    GLYPHDATA gd{};
    if (query_data(pdev_, font.Get(), QFD_GLYPHANDBITMAP, handles[i], &gd, nullptr, 0) < 0) {
      Trace("DrvQueryFontData", 0);
      return false;
    }
    font.SetDeviceGlyph(chars[i], handles[i], gd.fxD);
  }
  Trace("DrvQueryFontData", 1);
  return true;
}

// A text command: the engine's font and a laid-out run, to DrvTextOut when
// hooked, else the engine paints the glyphs.
bool Player::Text(const PlayCommand& c, POINTL band, CLIPOBJ* pco) {
  std::string error;
  ddi::Font* pfont = FontFor(c.font, &error);
  if (!pfont) return Fail("line " + std::to_string(c.line) + ": " + error);
  ddi::Font& font = *pfont;
  ddi::TextRun run;
  run.Set(font, c.text, POINTL{c.rect.left - band.x, c.rect.top - band.y}, c.font.accel, c.give_pgp);
  ddi::Brush& fore = text_fore_;
  ddi::Brush& back = text_back_;
  fore.SetTarget(so_);
  back.SetTarget(so_);
  fore.SetSolid(DeviceColor(c.text_color, so_));
  back.SetSolid(DeviceColor(c.opaque_color, so_));
  RECTL opaque = run.Get()->rclBkGround;
  POINTL org{-band.x, -band.y};
  BOOL ok;
  auto f = Fn<PFN_DrvTextOut>(INDEX_DrvTextOut);
  if ((rep_->hooks & HOOK_TEXTOUT) && f) {
    ok = f(so_, run.Get(), font.Get(), pco, nullptr, c.opaque ? &opaque : nullptr, fore.Get(),
           c.opaque ? back.Get() : nullptr, &org, 0x0D0D);
    Trace("DrvTextOut", ok);
  } else {
    ok = EngTextOut(so_, run.Get(), font.Get(), pco, nullptr, c.opaque ? &opaque : nullptr, fore.Get(),
                    c.opaque ? back.Get() : nullptr, &org, 0x0D0D);
    Trace("EngTextOut", ok);
  }
  return ok ? true : Fail("text failed at line " + std::to_string(c.line));
}

// ResetDC inside a document: a new device from the reset devmode, handed
// the running job by DrvResetPDEV, with its own surface; then the old
// surface and device go.
bool Player::Reset() {
  auto enable_pdev = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  auto reset = Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  auto enable_surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  if (!reset) return Fail("the driver has no DrvResetPDEV");
  HSURF patterns[HS_DDI_MAX] = {};
  std::u16string name = opt_.device_name;
  std::u16string log_address;
  GDIINFO gi{};
  DEVINFO di{};
  DHPDEV fresh = enable_pdev(opt_.reset_devmode ? opt_.reset_devmode : opt_.devmode, log_address.data(), HS_DDI_MAX,
                             patterns, sizeof gi, reinterpret_cast<ULONG*>(&gi), sizeof di, &di, hdev_, name.data(),
                             opt_.printer);
  Trace("DrvEnablePDEV", fresh != nullptr);
  if (!fresh) return Fail("DrvEnablePDEV failed at the reset");
  if (auto complete = Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)) {
    complete(fresh, hdev_);
    Trace("DrvCompletePDEV", 1);
  }
  auto disable_pdev = Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV);
  BOOL ok = reset(pdev_, fresh);
  Trace("DrvResetPDEV", ok);
  if (!ok) {
    if (disable_pdev) disable_pdev(fresh);
    Trace("DrvDisablePDEV", 1);
    return Fail("DrvResetPDEV failed");
  }
  EngPlatSetDevicePdev(hdev_, fresh);
  HSURF surf = enable_surface(fresh);
  Trace("DrvEnableSurface", surf != nullptr);
  SURFOBJ* so = surf ? EngLockSurface(surf) : nullptr;
  // The old surface and device go whatever happened: the job lives on in
  // the new device, or ends with the failure.
  brush_.reset();
  EngUnlockSurface(so_);
  if (auto f = Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) {
    f(pdev_);
    Trace("DrvDisableSurface", 1);
  }
  if (disable_pdev) {
    disable_pdev(pdev_);
    Trace("DrvDisablePDEV", 1);
  }
  pdev_ = fresh;
  hsurf_ = surf;
  so_ = so;
  if (!so) {
    if (surf) hsurf_ = surf;  // disabled with the device at the end
    return Fail("DrvEnableSurface failed at the reset");
  }
  rep_->gdiinfo = gi;
  rep_->devinfo = di;
  rep_->hooks = EngPlatSurfaceHooks(hsurf_);
  rep_->banding = EngPlatIsBandingSurface(hsurf_) != FALSE;
  return true;
}

bool Player::Page(const PlayPage& page) {
  if (page.reset_before && !Reset()) return false;
  auto start_page = Fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
  if (!start_page) return Fail("the driver has no DrvStartPage");
  const std::string pno = " on page " + std::to_string(rep_->pages + 1);
  if (!rep_->banding) {
    BOOL ok = start_page(so_);
    Trace("DrvStartPage", ok);
    if (!ok) return Fail("DrvStartPage failed" + pno);
    const std::vector<PlayCommand>& cmds = page.commands;
    TraceRoom(cmds.size() + 1);
    const PlayPagePlan* plan = page.plan.get();
    if (plan && plan->steps.size() == cmds.size()) {
      // The page as its plan lays it out: paths of lines from the plan's
      // pools, the rest as the commands stand.
      for (const PlayPlanStep& step : plan->steps) {
        const bool ok = step.figures == kPlayPlanWhole ? Draw(cmds[step.command], POINTL{0, 0}, nullptr)
                                                       : DrawPlanned(*plan, step, cmds);
        if (!ok) return false;
      }
    } else {
      for (size_t i = 0; i < cmds.size(); ++i) {
        FetchAhead(cmds, i);
        if (!Draw(cmds[i], POINTL{0, 0}, nullptr)) return false;
      }
    }
    auto send = Fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
    if (!send) return Fail("the driver has no DrvSendPage");
    ok = send(so_);
    Trace("DrvSendPage", ok);
    if (!ok) return Fail("DrvSendPage failed" + pno);
    ++rep_->pages;
    return true;
  }
  // Banding: the page is a journal played into each band; the driver's last
  // DrvNextBand sends the page itself.
  auto start_band = Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
  auto next_band = Fn<PFN_DrvNextBand>(INDEX_DrvNextBand);
  if (!start_band || !next_band) return Fail("a banding surface needs DrvStartBanding and DrvNextBand");
  if (!opt_.emf_banding) {
    BOOL ok = start_page(so_);
    Trace("DrvStartPage", ok);
    if (!ok) return Fail("DrvStartPage failed" + pno);
  }
  POINTL band{0, 0};
  BOOL ok = start_band(so_, &band);
  Trace("DrvStartBanding(" + std::to_string(band.x) + "," + std::to_string(band.y) + ")", ok);
  if (!ok) return Fail("DrvStartBanding failed" + pno);
  for (ULONG n = 0;; ++n) {
    if (n >= kMaxBands) return Fail("the driver never ended the band loop" + pno);
    const RECTL band_rect{band.x, band.y, band.x + so_->sizlBitmap.cx, band.y + so_->sizlBitmap.cy};
    const std::vector<PlayCommand>& cmds = page.commands;
    for (size_t i = 0; i < cmds.size(); ++i) {
      FetchAhead(cmds, i);
      if (!Draw(cmds[i], band, &band_rect)) return false;
    }
    ++rep_->bands;
    ok = next_band(so_, &band);
    Trace("DrvNextBand(" + std::to_string(band.x) + "," + std::to_string(band.y) + ")", ok);
    if (!ok) return Fail("DrvNextBand failed" + pno);
    if (band.x == -1 && band.y == -1) break;
  }
  ++rep_->pages;
  return true;
}

bool Player::Run() {
  // A png image whose file was never read (PlayLoadImages) has no pixels:
  // say so before the job starts rather than print a page without it.
  // A page's plan names the commands that are not paths of lines, so a
  // page of many paths is not read command by command for this.
  for (const PlayPage& page : script_.pages) {
    const PlayPagePlan* plan = page.plan.get();
    const bool planned = plan && plan->steps.size() == page.commands.size();
    const size_t n = planned ? plan->whole.size() : page.commands.size();
    for (size_t i = 0; i < n; ++i) {
      const PlayCommand& c = page.commands[planned ? plan->whole[i] : i];
      if (c.op == PlayOp::kImage && !c.image.png.empty() && c.image.bits.empty())
        return Fail("line " + std::to_string(c.line) + ": " + c.image.png + ": PNG image not loaded");
    }
  }
  bool ok = Enable();
  if (ok && script_.has_doc_strings) {
    PlayCommand c;
    c.op = PlayOp::kEscape;
    c.escape = 122;
    c.escape_in = PlayDocStringsEscape(script_.doc_strings);
    ok = Escape(c);
  }
  for (const PlayCommand& c : script_.escapes)
    if (ok) ok = Escape(c);
  if (ok && !script_.icm_profile_bytes.empty()) ok = IcmStart();
  bool in_doc = false;
  if (ok) {
    auto start_doc = Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    if (!start_doc) {
      ok = Fail("the driver has no DrvStartDoc");
    } else {
      std::u16string name = script_.doc_name;
      BOOL r = start_doc(so_, name.data(), script_.job_id);
      Trace("DrvStartDoc", r);
      if (!r) ok = Fail("DrvStartDoc failed");
      in_doc = r != FALSE;
    }
  }
  for (const PlayPage& page : script_.pages) {
    if (!ok) break;
    ok = Page(page);
  }
  if (in_doc && so_) {  // no surface left after a failed reset: nothing to end on
    // A failed job ends as GDI ends a cancelled one: DrvEndDoc with the abort flag.
    if (auto end_doc = Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)) {
      BOOL r = end_doc(so_, ok ? 0 : kEndDocAbort);
      Trace(ok ? "DrvEndDoc" : "DrvEndDoc(abort)", r);
      if (!r && ok) ok = Fail("DrvEndDoc failed");
    }
  }
  Disable();
  rep_->ok = ok;
  return ok;
}

}  // namespace

std::vector<BYTE> PlayDocStringsEscape(const std::u16string texts[3]) {
  std::vector<BYTE> out(4 * kDocRecord, 0);  // three records and the end record
  for (int i = 0; i < 3; ++i) {
    BYTE* r = out.data() + i * kDocRecord;
    r[0] = static_cast<BYTE>(kDocKeys[i]);
    r[1] = static_cast<BYTE>(kDocKeys[i] >> 8);
    r[2] = static_cast<BYTE>(kDocIds[i]);
    r[3] = static_cast<BYTE>(kDocIds[i] >> 8);
    const size_t n = std::min<size_t>(texts[i].size(), 260);  // room for the terminator
    for (size_t k = 0; k < n; ++k) {
      r[4 + 2 * k] = static_cast<BYTE>(texts[i][k]);
      r[5 + 2 * k] = static_cast<BYTE>(texts[i][k] >> 8);
    }
  }
  return out;
}

bool PlayRun(const PlayScript& script, const PlayOptions& options, PlayReport* report) {
  *report = PlayReport{};
  Player p(script, options, report);
  return p.Run();
}

std::string PlayFontFilePath(const std::string& file) {
  if (file.find('/') != std::string::npos) return file;
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec) && it->path().filename() == file) return it->path().string();
  }
  return "";
}

}  // namespace gdiplay
