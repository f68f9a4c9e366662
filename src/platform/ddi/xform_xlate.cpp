// Transforms (XFORMOBJ: a 2 x 2 matrix and an offset, its class and point
// mapping) and colour translation tables (XLATEOBJ) of the stand-in
// graphics engine.
#include <cmath>

#include "ddi/ddi_internal.h"

namespace ddi {

// Driver-visible transform and colour table objects are the first members of engine-side records,
// and each record's address is registered for as long as its wrapper lives. XFORMOBJ calls look
// the pointer up in that registry and fall back to the identity matrix when it is unknown. Colour
// lookups instead read the XLATEOBJ fields directly, so the setters must keep flags, count and
// table pointer in step.
Registry& XformRegistry() {
  static Registry r;
  return r;
}
Registry& XlateRegistry() {
  static Registry r;
  return r;
}

// The cast relies on xo sitting at the start of Impl: the registry holds the Impl address, while
// callers pass the address of xo.
Xform::Impl* XformOf(XFORMOBJ* pxo) {
  if (!XformRegistry().Has(pxo)) return nullptr;
  return reinterpret_cast<Xform::Impl*>(pxo);
}

Xlate::Impl* XlateOf(XLATEOBJ* pxlo) {
  if (!XlateRegistry().Has(pxlo)) return nullptr;
  return reinterpret_cast<Xlate::Impl*>(pxlo);
}

Xform::Xform() : impl_(new Impl) { XformRegistry().Add(impl_); }
Xform::~Xform() {
  XformRegistry().Remove(impl_);
  delete impl_;
}
void Xform::Set(const XFORML& m) { impl_->m = m; }
XFORMOBJ* Xform::Get() { return &impl_->xo; }

Xlate::Xlate() : impl_(new Impl) {
  impl_->xo.flXlate = XO_TRIVIAL;
  XlateRegistry().Add(impl_);
}
Xlate::~Xlate() {
  XlateRegistry().Remove(impl_);
  delete impl_;
}

void Xlate::SetTrivial() {
  impl_->table.clear();
  impl_->xo = XLATEOBJ{};
  impl_->xo.flXlate = XO_TRIVIAL;
}

// Copies the entries, so the caller's span may go away afterwards. The flags are replaced, not
// merged, so SetFlags has to follow this call; pulXlate points into the vector and is renewed on
// each call.
void Xlate::SetTable(std::span<const ULONG> table, USHORT srcType, USHORT dstType) {
  impl_->table.assign(table.begin(), table.end());
  impl_->xo.flXlate = XO_TABLE;
  impl_->xo.iSrcType = srcType;
  impl_->xo.iDstType = dstType;
  impl_->xo.cEntries = static_cast<ULONG>(impl_->table.size());
  impl_->xo.pulXlate = impl_->table.empty() ? nullptr : impl_->table.data();
}

void Xlate::SetFlags(FLONG extra) { impl_->xo.flXlate |= extra; }
XLATEOBJ* Xlate::Get() { return &impl_->xo; }

}  // namespace ddi

namespace {
// Nearest integer, halves away from zero, saturated to 32 bits.
LONG RoundToLong(double v) {
  // NaN alone differs from itself. It and the range limits are handled before the cast, which is
  // undefined for values a LONG cannot hold.
  if (!(v == v)) return 0;
  v = std::round(v);
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return INT32_MIN;
  return static_cast<LONG>(v);
}
}  // namespace

WINBASEAPI ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  ddi::Xform::Impl* x = ddi::XformOf(pxo);
  XFORML m = x ? x->m : XFORML{1, 0, 0, 1, 0, 0};
  if (pxform) *pxform = m;
  const bool offset = m.eDx != 0 || m.eDy != 0;
  // The most general class wins: a matrix with scale 2 and offset 5 reports GX_SCALE, not
  // GX_OFFSET.
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  return offset ? GX_OFFSET : GX_IDENTITY;
}

WINBASEAPI BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                     PVOID pvOut) {
  if (!pvIn || !pvOut) return FALSE;
  ddi::Xform::Impl* x = ddi::XformOf(pxo);
  XFORML m = x ? x->m : XFORML{1, 0, 0, 1, 0, 0};
  const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22, dx = m.eDx, dy = m.eDy;
  if (inverse) {
    double det = a * d - b * c;
    if (det == 0) return FALSE;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The inverse offset is the negated offset passed through the inverse matrix. With scale 2 and
    // eDx 10, x = 10 maps to 30; inverted, ia = 0.5 and idx = -5 bring 30 back to 10.
    double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
    a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
  }
  // Input FIX points are scaled to pixels first; output FIX points after.
  const double in_scale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  const double out_scale = iMode == XF_LTOFX ? 16.0 : 1.0;
  if (iMode > XF_INV_FXTOL) return FALSE;
  auto* in = static_cast<const POINTL*>(pvIn);
  auto* out = static_cast<POINTL*>(pvOut);  // POINTL and POINTFIX share a layout
  for (ULONG i = 0; i < cPoints; ++i) {
    // Both coordinates are read before the point is written, so input and output may be the same
    // array.
    double px = in[i].x * in_scale, py = in[i].y * in_scale;
    double ox = px * a + py * c + dx, oy = px * b + py * d + dy;
    out[i] = POINTL{RoundToLong(ox * out_scale), RoundToLong(oy * out_scale)};
  }
  return TRUE;
}

WINBASEAPI ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  // An empty table has a null pulXlate, so colours pass through unchanged; with 4 entries, index 4
  // gives 0.
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL) || !pxlo->pulXlate) return iColor;
  return iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
}
