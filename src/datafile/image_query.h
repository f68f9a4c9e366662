// Questions the rest of the engine asks of a compiled image: the feature
// record (UiRecord) of a setting item, its kind, options and default. A
// record is named by its offset in the image (0 = none) and read with ImgRec.
//
// Each query comes in two forms: on an image, and on a context (which reads
// the context's image; a context without one answers "none").
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

struct DriverContext;

// The feature record of an item id: the index slot for ids 1-696,
// 10001-10434 and 697-1543, else the first record of the feature list with
// that item id. 0 for id 0 or when none.
DWORD ImgLookupUiRecord(const DataImage* image, WORD itemId);
DWORD ImgLookupUiRecord(WORD itemId, DriverContext* ctx);

// The first record of the feature list with a feature key (so the latest
// declared variant of a feature with variants). 0 when none.
DWORD ImgFindUiRecordByKey(const DataImage* image, WORD key);
DWORD ImgFindUiRecordByKey(WORD key, DriverContext* ctx);
// The same, for callers that looked the key up by a feature name.
DWORD ImgGetUiRecordByKey(WORD key, DriverContext* ctx);

// ImgLookupUiRecord, except for the free-size items 340 and 341, which
// several records may carry: the record whose feature-level disabling judge
// does not hold while wdmInputFreeSizeType (1019) is 1 (that item is set back
// afterwards).
DWORD ImgGetUiRecord(WORD itemId, DriverContext* ctx);

// ImgGetUiRecord of the item id of entry n of the context's ItemTable.
DWORD ImgGetUiRecordByItemIndex(DriverContext* ctx, int n);

// The record's type masked with 0xCFFF (Identity and TypeUnknown dropped),
// or unmasked for the Raw form; 0 when the item has no record.
WORD ImgGetUiType(const DataImage* image, WORD itemId);
WORD ImgGetUiType(WORD itemId, DriverContext* ctx);
WORD ImgGetUiTypeRaw(const DataImage* image, WORD itemId);
WORD ImgGetUiTypeRaw(WORD itemId, DriverContext* ctx);

// The data-file default of an item: for list kinds the value id of the
// option at the default position (0 when the list is shorter), for Boolean,
// Numeric and String the block's default; 0 otherwise and when none.
LONG ImgGetDefaultValue(const DataImage* image, WORD itemId);
LONG ImgGetDefaultValue(WORD itemId, DriverContext* ctx);

// Offset of the record's option data (first OptionNode, or the value block),
// 0 when none. When defaultPos is given and the kind is a single-choice
// list, the default position is written to it.
DWORD ImgGetOptionList(const DataImage* image, WORD itemId, SHORT* defaultPos);
DWORD ImgGetOptionList(WORD itemId, DriverContext* ctx, SHORT* defaultPos);

// Number of options: -1 without a record, 0 for Boolean, Numeric and String.
int ImgGetOptionCount(const DataImage* image, WORD itemId);
int ImgGetOptionCount(WORD itemId, DriverContext* ctx);

// The first option of a record's list with a value id, 0 when none.
DWORD ImgFindOption(const DataImage* image, DWORD uiRecord, WORD valueId);

// Copies the resource-library base name ("UIResDLLName") into out (cap
// characters with the zero); FALSE (out empty) when the image has none.
BOOL ImgGetUiResDllName(const DataImage* image, WCHAR* out, size_t cap);
BOOL ImgGetUiResDllName(DriverContext* ctx, WCHAR* out, size_t cap);
