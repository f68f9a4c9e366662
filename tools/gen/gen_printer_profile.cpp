// Generates the colour printer's ICC profile with LittleCMS: an RGB output
// profile of a printer's narrower gamut (primaries short of sRGB's, a D50
// paper white and a 1.8 tone curve), so that a transform from sRGB into it
// moves colours as a real printer profile does. The creation date is fixed,
// so the file is the same on every build.
//
// usage: gen_printer_profile OUTPUT.icc
#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_printer_profile OUTPUT.icc\n");
    return 2;
  }
  const cmsCIExyY white = {0.3457, 0.3585, 1.0};  // D50
  const cmsCIExyYTRIPLE primaries = {{0.60, 0.33, 1.0}, {0.32, 0.55, 1.0}, {0.16, 0.10, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE p = gamma ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
  if (gamma) cmsFreeToneCurve(gamma);
  if (!p) {
    std::fprintf(stderr, "gen_printer_profile: the profile cannot be made\n");
    return 1;
  }
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetProfileVersion(p, 4.3);
  cmsMLU* desc = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(desc, "en", "US", "Zema colour printer");
  cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
  cmsMLUfree(desc);
  cmsUInt32Number size = 0;
  std::vector<unsigned char> bytes;
  if (!cmsSaveProfileToMem(p, nullptr, &size) || size < 128) return 1;
  bytes.resize(size);
  if (!cmsSaveProfileToMem(p, bytes.data(), &size)) return 1;
  cmsCloseProfile(p);
  // Header bytes 24-35: the creation date, fixed at 2026-01-01 00:00:00.
  const unsigned char date[12] = {0x07, 0xEA, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  std::memcpy(bytes.data() + 24, date, sizeof date);
  const std::string out = argv[1], tmp = out + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, size, f) != size || std::fclose(f) != 0 ||
      std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "gen_printer_profile: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
