// ICC profiles for the colour-management tests, made in memory with
// LittleCMS: its built-in sRGB, and an RGB profile with sRGB's primaries
// and a linear (gamma 1.0) response, which moves every mid-tone.
#pragma once

#include <lcms2.h>

#include <vector>

#include "win/icm.h"

namespace icc {

inline std::vector<unsigned char> Save(cmsHPROFILE p) {
  std::vector<unsigned char> bytes;
  cmsUInt32Number size = 0;
  if (p && cmsSaveProfileToMem(p, nullptr, &size) && size) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(p, bytes.data(), &size)) bytes.clear();
  }
  if (p) cmsCloseProfile(p);
  return bytes;
}

inline std::vector<unsigned char> Srgb() { return Save(cmsCreate_sRGBProfile()); }

inline std::vector<unsigned char> LinearRgb() {
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(linear);
  return Save(p);
}

// A grey destination: one channel out.
inline std::vector<unsigned char> Grey() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return Save(p);
}

// The sRGB logical colour space GDI hands the driver.
inline LOGCOLORSPACEW SrgbSpace(LONG intent = LCS_GM_IMAGES) {
  LOGCOLORSPACEW lcs{};
  lcs.lcsSignature = LCS_SIGNATURE;
  lcs.lcsVersion = 0x400;
  lcs.lcsSize = sizeof(lcs);
  lcs.lcsCSType = LCS_sRGB;
  lcs.lcsIntent = intent;
  return lcs;
}

}  // namespace icc
