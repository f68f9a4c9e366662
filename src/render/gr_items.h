// Ids of the setting items the graphics library reads and writes, named
// after the items of the catalogue (data/vocabulary/items.tsv).
#pragma once

#include "win/types.h"

namespace gr_item {
inline constexpr WORD kOrientation = 7;           // dmOrientation
inline constexpr WORD kPaperSize = 8;             // dmPaperSize
inline constexpr WORD kCopies = 12;               // dmCopies
inline constexpr WORD kDefaultSource = 13;        // dmDefaultSource
inline constexpr WORD kPrintQuality = 14;         // dmPrintQuality
inline constexpr WORD kColor = 15;                // dmColor
inline constexpr WORD kSrcPaperLengthDot = 40;    // zdmSrcPaperLengthDot
inline constexpr WORD kSrcPaperWidthDot = 41;     // zdmSrcPaperWidthDot
inline constexpr WORD kSrcPaperPrnLengthDot = 42; // zdmSrcPaperPrnLengthDot
inline constexpr WORD kSrcPaperPrnWidthDot = 43;  // zdmSrcPaperPrnWidthDot
inline constexpr WORD kSrcXOffset = 44;           // zdmSrcXOffset
inline constexpr WORD kSrcYOffset = 45;           // zdmSrcYOffset
inline constexpr WORD kDstPaperPrnLengthDot = 49; // zdmDstPaperPrnLengthDot
inline constexpr WORD kDstPaperPrnWidthDot = 50;  // zdmDstPaperPrnWidthDot
inline constexpr WORD kFuncSelectNup = 56;        // zdmFuncSelectNup
inline constexpr WORD kScaleH = 89;               // zdmScaleH
inline constexpr WORD kScaleV = 90;               // zdmScaleV
inline constexpr WORD kNupPostKind = 91;          // zdmNUPPOSTKind
inline constexpr WORD kColorMatching = 130;       // zdmColorMatching
inline constexpr WORD kIcmType = 131;             // zdmICMType
inline constexpr WORD kTextBitmapSupport = 166;   // zdmQualityFuncTextBitmapSupport
inline constexpr WORD kTextBitmap = 167;          // zdmQualityFuncTextBitmap
inline constexpr WORD kLanguageId = 169;          // zdmLanguageID
inline constexpr WORD kExtPrintArea = 173;        // zdmExtPrintArea
inline constexpr WORD kImagePrint = 174;          // zdmImagePrint (raster mode)
inline constexpr WORD kColorProcess = 175;        // zdmColorProcess
inline constexpr WORD kExtOutputEmfSpool = 193;   // zdmExtOutputEMFSpool
inline constexpr WORD kUserId = 202;              // zdmUserID
inline constexpr WORD kUserCode = 203;            // zdmUserCode
inline constexpr WORD kOwnerName = 204;           // zdmOwnerName
inline constexpr WORD kDocumentName = 206;        // zdmDocumentName
inline constexpr WORD kJobPassword = 207;         // zdmJOBPassword
inline constexpr WORD kStoredPassword = 208;      // zdmStoredPassword
inline constexpr WORD kPrnMethod = 209;           // zdmPrnMethod
inline constexpr WORD kTelNo = 231;               // zdmTelNo
inline constexpr WORD kTelLine = 232;             // zdmTelLine
inline constexpr WORD kMachineTypeColor = 234;    // zdmMachineTypeColor
inline constexpr WORD kDriverType = 242;          // zdmDriverType
inline constexpr WORD kApiUseFlag = 243;          // zdmAPIUseFlag
inline constexpr WORD kFrontFunc = 348;           // zdmFrontFunc
inline constexpr WORD kHiddenFunc4 = 353;         // default font switch
inline constexpr WORD kHiddenFunc5 = 354;         // no stretch-ROP hook
inline constexpr WORD kHiddenFunc15 = 364;        // gaiji handling
inline constexpr WORD kHiddenFunc18 = 367;        // drawing suppressed
inline constexpr WORD kHiddenFunc26 = 375;        // text as bitmap
inline constexpr WORD kHiddenFunc30 = 379;        // mono device surface
inline constexpr WORD kHidden2Func9 = 456;        // colour process 2 by default
inline constexpr WORD kHidden2Func11 = 458;       // large-path switch
inline constexpr WORD kJobBinderMode = 704;       // bit 0: pass-through allowed
inline constexpr WORD kAuthUserName = 1112;       // wdmAuthenticationUserName
inline constexpr WORD kAuthPassword = 1113;       // wdmAuthenticationPassword
inline constexpr WORD kAuthNetworkKey = 1114;     // wdmAuthenticationNetworkKey
inline constexpr WORD kPreviewReady = 1420;       // computed: preview ready
inline constexpr WORD kPrnFuncTakeOver = 10356;   // zdmPrnFuncTakeOver
}  // namespace gr_item
