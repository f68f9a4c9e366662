// Brushes of the stand-in graphics engine: solid, hatched and pattern
// brushes behind a BRUSHOBJ, the driver's realization (asked for once, as
// the real engine does, then handed back from the brush), and the brush's
// colour at a pixel for the engine's own drawing.
#include <cstring>

#include "ddi/ddi_internal.h"
#include "win/kernel.h"

namespace ddi {

namespace {
// The six hatch cells, 8 x 8, top row first, most significant bit leftmost;
// a 1 bit is the hatch line. Indexed by HS_*.
constexpr BYTE kHatchCells[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};
}  // namespace

Registry& BrushRegistry() {
  static Registry r;
  return r;
}

Brush::Impl* BrushOf(BRUSHOBJ* pbo) {
  if (!BrushRegistry().Has(pbo)) return nullptr;
  return reinterpret_cast<Brush::Impl*>(pbo);
}

void Brush::Impl::DropHatch() {
  if (hatch_so) EngUnlockSurface(hatch_so);
  if (hatch_bits) EngDeleteSurface(hatch_bits);
  hatch_so = nullptr;
  hatch_bits = nullptr;
  hatch_xlate.reset();
}

Brush::Brush() : impl_(new Impl) {
  impl_->bo.iSolidColor = 0;
  BrushRegistry().Add(impl_);
}

Brush::~Brush() {
  BrushRegistry().Remove(impl_);
  impl_->DropHatch();
  delete impl_;
}

void Brush::SetSolid(ULONG color) {
  Impl& b = *impl_;
  // A solid brush taking a new colour (the common case) has no hatch to
  // drop and, unless a driver realized it, no blocks to free.
  if (b.hatch_so || b.hatch_bits || b.hatch_xlate) b.DropHatch();
  b.kind = BrushKind::kSolid;
  b.bo.iSolidColor = color;
  b.bo.pvRbrush = nullptr;
  if (!b.blocks.empty()) b.blocks.clear();
  b.last_block = nullptr;
}

BOOL Brush::SetHatch(ULONG iHatch, ULONG fg, ULONG bg) {
  if (iHatch >= HS_DDI_MAX) return FALSE;
  impl_->DropHatch();
  HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (!hbm) return FALSE;
  impl_->hatch_bits = reinterpret_cast<HSURF>(hbm);
  impl_->hatch_so = EngLockSurface(impl_->hatch_bits);
  for (int y = 0; y < 8; ++y)
    static_cast<BYTE*>(impl_->hatch_so->pvScan0)[y * impl_->hatch_so->lDelta] = kHatchCells[iHatch][y];
  impl_->hatch_xlate = std::make_unique<Xlate>();
  const ULONG table[2] = {bg, fg};
  impl_->hatch_xlate->SetTable(table);
  impl_->kind = BrushKind::kHatch;
  impl_->hatch = iHatch;
  impl_->bo.iSolidColor = 0xFFFFFFFF;
  ForgetRealization();
  return TRUE;
}

void Brush::SetPattern(SURFOBJ* pattern, XLATEOBJ* xlate) {
  impl_->DropHatch();
  impl_->kind = BrushKind::kPattern;
  impl_->pattern = pattern;
  impl_->pattern_xlate = xlate;
  impl_->bo.iSolidColor = 0xFFFFFFFF;
  ForgetRealization();
}

void Brush::SetColorType(FLONG fl) { impl_->bo.flColorType = fl; }
void Brush::SetTarget(SURFOBJ* target) { impl_->target = target; }
void Brush::SetRealizer(PFN_DrvRealizeBrush fn) { impl_->realizer = fn; }

void Brush::ForgetRealization() {
  impl_->bo.pvRbrush = nullptr;
  impl_->blocks.clear();
  impl_->last_block = nullptr;
}

BRUSHOBJ* Brush::Get() { return &impl_->bo; }
ULONG Brush::RealizeCalls() const { return impl_->realize_calls; }

ULONG BrushPixel(BRUSHOBJ* pbo, const POINTL* org, LONG x, LONG y, ULONG dstFormat) {
  if (!pbo) return 0;
  Brush::Impl* b = BrushOf(pbo);
  if (!b || b->kind == BrushKind::kSolid || pbo->iSolidColor != 0xFFFFFFFF) return pbo->iSolidColor;
  SURFOBJ* pat = b->kind == BrushKind::kHatch ? b->hatch_so : b->pattern;
  XLATEOBJ* xl = b->kind == BrushKind::kHatch ? b->hatch_xlate->Get() : b->pattern_xlate;
  if (!pat || pat->sizlBitmap.cx <= 0 || pat->sizlBitmap.cy <= 0) return 0;
  LONG ox = org ? org->x : 0;
  LONG oy = org ? org->y : 0;
  LONG px = (x - ox) % pat->sizlBitmap.cx;
  LONG py = (y - oy) % pat->sizlBitmap.cy;
  if (px < 0) px += pat->sizlBitmap.cx;
  if (py < 0) py += pat->sizlBitmap.cy;
  return ConvertPixel(GetPixel(pat, px, py), pat->iBitmapFormat, dstFormat, xl);
}

}  // namespace ddi

WINBASEAPI PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  ddi::Brush::Impl* b = ddi::BrushOf(pbo);
  if (!b || cj == 0 || cj > (64u << 20)) {
    SetLastError(b ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto block = std::make_unique<uint8_t[]>(cj);
  memset(block.get(), 0, cj);
  b->last_block = block.get();
  b->blocks.push_back(std::move(block));
  return b->last_block;
}

WINBASEAPI PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  ddi::Brush::Impl* b = ddi::BrushOf(pbo);
  if (!b) return pbo ? pbo->pvRbrush : nullptr;
  if (pbo->pvRbrush) return pbo->pvRbrush;
  if (b->kind == ddi::BrushKind::kSolid) return nullptr;  // solid colours are not realized
  PFN_DrvRealizeBrush fn = b->realizer;
  if (!fn && b->target && b->target->hdev)
    fn = reinterpret_cast<PFN_DrvRealizeBrush>(EngPlatDriverFunction(b->target->hdev, INDEX_DrvRealizeBrush));
  if (!fn) return nullptr;
  SURFOBJ* pat = b->kind == ddi::BrushKind::kHatch ? b->hatch_so : b->pattern;
  XLATEOBJ* xl = b->kind == ddi::BrushKind::kHatch ? b->hatch_xlate->Get() : b->pattern_xlate;
  ULONG iHatch = b->kind == ddi::BrushKind::kHatch ? b->hatch : HS_DDI_MAX;
  ++b->realize_calls;
  if (!fn(pbo, b->target, pat, nullptr, xl, iHatch)) return nullptr;
  // A driver may leave pvRbrush to the engine: the last block it allocated
  // is its realization.
  if (!pbo->pvRbrush) pbo->pvRbrush = b->last_block;
  return pbo->pvRbrush;
}

WINBASEAPI ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo ? pbo->iSolidColor : 0xFFFFFFFF; }
