// Colour profiles and transforms of the stand-in OS on LittleCMS. A handle
// is the address of a small record that the process keeps in a live set, so
// that a closed, deleted or foreign handle is refused instead of followed.
#include <lcms2.h>

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "plat/plat.h"
#include "win/files.h"
#include "win/icm.h"
#include "win/kernel.h"

namespace {

// Profiles are opened from memory, 8-bit transforms from sRGB to such a profile are built, and
// pixels are run through them. Both kinds of handle live alike: a record is allocated, entered in
// its set under g_lock, looked up there before it is followed, and freed by whichever call removes
// it from the set. A transform does not need its profiles once it is built, so the destination may
// be closed before the transform is deleted. Counters of successful calls are kept beside the
// sets.
struct ProfileRec {
  cmsHPROFILE profile;
};

struct TransformRec {
  cmsHTRANSFORM transform;
  DWORD outChannels;  // bytes per pixel of the destination
};

// Guards both sets and also keeps records alive: code that uses a record found in a set holds the
// lock until it is done.
std::mutex g_lock;
// Lookup compares addresses only, so a stale handle can be tested without touching freed memory.
std::unordered_set<ProfileRec*> g_profiles;
std::unordered_set<TransformRec*> g_transforms;
// The counters are atomic because they are read, and mostly raised, without the lock.
std::atomic<LONG> g_profilesOpened{0};
std::atomic<LONG> g_profilesClosed{0};
std::atomic<LONG> g_transformsCreated{0};
std::atomic<LONG> g_transformsDeleted{0};

cmsUInt32Number IntentOf(LONG lcsIntent) {
  switch (lcsIntent) {
    case LCS_GM_BUSINESS: return INTENT_SATURATION;
    case LCS_GM_GRAPHICS: return INTENT_RELATIVE_COLORIMETRIC;
    case LCS_GM_ABS_COLORIMETRIC: return INTENT_ABSOLUTE_COLORIMETRIC;
    default: return INTENT_PERCEPTUAL;  // LCS_GM_IMAGES and anything else
  }
}

cmsUInt32Number FlagsOf(DWORD mode) {
  // The mode is compared as a whole value, so one of these modes combined with further bits gets
  // the default of 0.
  switch (mode) {
    case PROOF_MODE: return cmsFLAGS_LOWRESPRECALC;
    case BEST_MODE: return cmsFLAGS_HIGHRESPRECALC;
    default: return 0;
  }
}

// The 8-bit pixel format of a profile's colour space, with its channels.
bool FormatOf(cmsHPROFILE p, cmsUInt32Number* format, DWORD* channels) {
  // Other colour spaces, such as Lab, return false and leave both outputs unchanged.
  switch (cmsGetColorSpace(p)) {
    case cmsSigRgbData: *format = TYPE_RGB_8; *channels = 3; return true;
    case cmsSigCmykData: *format = TYPE_CMYK_8; *channels = 4; return true;
    case cmsSigGrayData: *format = TYPE_GRAY_8; *channels = 1; return true;
    default: return false;
  }
}

}  // namespace

WINBASEAPI HPROFILE OpenColorProfileW(PROFILE* profile, DWORD desiredAccess, DWORD shareMode,
                                      DWORD creationMode) {
  (void)shareMode;
  (void)creationMode;
  if (!profile || (desiredAccess != PROFILE_READ && desiredAccess != PROFILE_READWRITE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only profiles in memory can be opened. A file name is a valid request that is not supported,
  // while an unknown type is a wrong parameter, hence the two error codes.
  if (profile->dwType != PROFILE_MEMBUFFER) {
    SetLastError(profile->dwType == PROFILE_FILENAME ? ERROR_NOT_SUPPORTED
                                                     : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!profile->pProfileData || profile->cbDataSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // LittleCMS copies the bytes when it opens them for reading.
  cmsHPROFILE p = cmsOpenProfileFromMem(profile->pProfileData, profile->cbDataSize);
  if (!p) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The non-throwing form turns a failed allocation into an error code. The profile has no owner
  // yet at that point and must be closed by hand.
  auto* rec = new (std::nothrow) ProfileRec{p};
  if (!rec) {
    cmsCloseProfile(p);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    // The record enters the set before its handle is returned, so the caller can use the handle at
    // once.
    std::lock_guard<std::mutex> hold(g_lock);
    g_profiles.insert(rec);
  }
  ++g_profilesOpened;
  return reinterpret_cast<HPROFILE>(rec);
}

WINBASEAPI BOOL CloseColorProfile(HPROFILE profile) {
  auto* rec = reinterpret_cast<ProfileRec*>(profile);
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // The erase is both the check and the claim: if two threads close the same handle, one removes
    // it and the other gets ERROR_INVALID_HANDLE.
    if (!rec || g_profiles.erase(rec) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // Once out of the set the record cannot be found by another call, so it can be freed without the
  // lock.
  cmsCloseProfile(rec->profile);
  delete rec;
  ++g_profilesClosed;
  return TRUE;
}

WINBASEAPI HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* colorSpace, HPROFILE destProfile,
                                            HPROFILE targetProfile, DWORD flags) {
  if (!colorSpace || colorSpace->lcsSignature != LCS_SIGNATURE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The source is fixed to sRGB and proofing through a target profile is not offered, so other
  // requests are refused instead of giving different colours.
  if (targetProfile ||
      (colorSpace->lcsCSType != LCS_sRGB && colorSpace->lcsCSType != LCS_WINDOWS_COLOR_SPACE)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto* dest = reinterpret_cast<ProfileRec*>(destProfile);
  // The lock is held while the transform is built, so that the destination
  // cannot be closed under it.
  std::lock_guard<std::mutex> hold(g_lock);
  if (!dest || g_profiles.count(dest) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  cmsUInt32Number outFormat = 0;
  DWORD channels = 0;
  if (!FormatOf(dest->profile, &outFormat, &channels)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  cmsHPROFILE source = cmsCreate_sRGBProfile();
  if (!source) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  cmsHTRANSFORM t = cmsCreateTransform(source, TYPE_RGB_8, dest->profile, outFormat,
                                       IntentOf(colorSpace->lcsIntent), FlagsOf(flags));
  // The source is closed before the result is checked, so it is released on success and on failure
  // alike.
  cmsCloseProfile(source);
  if (!t) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto* rec = new (std::nothrow) TransformRec{t, channels};
  if (!rec) {
    cmsDeleteTransform(t);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The lock taken above is still held; taking it again here would deadlock.
  g_transforms.insert(rec);
  ++g_transformsCreated;
  return reinterpret_cast<HTRANSFORM>(rec);
}

WINBASEAPI BOOL DeleteColorTransform(HTRANSFORM transform) {
  auto* rec = reinterpret_cast<TransformRec*>(transform);
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // Waits for a running PlatTranslateRgb, which holds the same lock, so a transform is not
    // deleted while in use.
    if (!rec || g_transforms.erase(rec) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  cmsDeleteTransform(rec->transform);
  delete rec;
  ++g_transformsDeleted;
  return TRUE;
}

WINBASEAPI void PlatGetIcmCounts(PlatIcmCounts* counts) {
  if (!counts) return;
  // Each counter is read separately, so calls running at the same time may show in one number and
  // not yet in another.
  counts->profilesOpened = g_profilesOpened.load();
  counts->profilesClosed = g_profilesClosed.load();
  counts->transformsCreated = g_transformsCreated.load();
  counts->transformsDeleted = g_transformsDeleted.load();
}

WINBASEAPI BOOL PlatTranslateRgb(HANDLE transform, const BYTE* rgb, BYTE* out, DWORD count) {
  auto* rec = reinterpret_cast<TransformRec*>(transform);
  // Held during the whole conversion, which makes conversions run one at a time.
  std::lock_guard<std::mutex> hold(g_lock);
  if (!rec || g_transforms.count(rec) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // count is in pixels: 100 pixels read 300 bytes from rgb and write 400 to out for a CMYK
  // destination, 300 for RGB or 100 for grey. With a count of 0 the buffers are not touched, but
  // the handle must still be valid.
  if (count) cmsDoTransform(rec->transform, rgb, out, count);
  return TRUE;
}
