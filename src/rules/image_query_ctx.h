// The feature-record queries of datafile/image_query.h on a context: each
// reads the context's image (a context without one answers "none"), and the
// free-size record choice, which evaluates the rules with a setting changed
// for the time of the question.
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

struct DriverContext;

// The forms of datafile/image_query.h on the context's image.
DWORD ImgLookupUiRecord(WORD itemId, DriverContext* ctx);
DWORD ImgFindUiRecordByKey(WORD key, DriverContext* ctx);
// The same, for callers that looked the key up by a feature name.
DWORD ImgGetUiRecordByKey(WORD key, DriverContext* ctx);
WORD ImgGetUiType(WORD itemId, DriverContext* ctx);
WORD ImgGetUiTypeRaw(WORD itemId, DriverContext* ctx);
LONG ImgGetDefaultValue(WORD itemId, DriverContext* ctx);
DWORD ImgGetOptionList(WORD itemId, DriverContext* ctx, SHORT* defaultPos);
int ImgGetOptionCount(WORD itemId, DriverContext* ctx);
BOOL ImgGetUiResDllName(DriverContext* ctx, WCHAR* out, size_t cap);

// ImgLookupUiRecord, except for the free-size items zdmPaperFreeSizeWidth
// and zdmPaperFreeSizeLength, which several records may carry: the record
// whose feature-level disabling judge does not hold while
// wdmInputFreeSizeType is 1 (that item is set back afterwards).
DWORD ImgGetUiRecord(WORD itemId, DriverContext* ctx);

// ImgGetUiRecord of the item id of entry n of the context's ItemTable.
DWORD ImgGetUiRecordByItemIndex(DriverContext* ctx, int n);
