// Questions the rest of the engine asks of a compiled image: the feature
// record (UiRecord) of a setting item, its kind, options and default. A
// record is named by its offset in the image (0 = none) and read with ImgRec.
// The same questions asked of a context's image, and those that read
// settings, are rules/image_query_ctx.h's.
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

// The feature record of an item id: the index slot for the ids that have
// one (the three slot ranges of image_format.h), else the first record of
// the feature list with that item id. 0 for id 0 or when none.
DWORD ImgLookupUiRecord(const DataImage* image, WORD itemId);

// The first record of the feature list with a feature key (so the latest
// declared variant of a feature with variants). 0 when none.
DWORD ImgFindUiRecordByKey(const DataImage* image, WORD key);

// Drops what the look-ups above keep of an image (an index of its feature
// list, built at its first look-up); ImgFree calls it before the image goes.
void ImgForgetQueryIndex(const DataImage* image);

// The record's type masked with 0xCFFF (Identity and TypeUnknown dropped),
// or unmasked for the Raw form; 0 when the item has no record.
WORD ImgGetUiType(const DataImage* image, WORD itemId);
WORD ImgGetUiTypeRaw(const DataImage* image, WORD itemId);

// The data-file default of an item: for list kinds the value id of the
// option at the default position (0 when the list is shorter), for Boolean,
// Numeric and String the block's default; 0 otherwise and when none.
LONG ImgGetDefaultValue(const DataImage* image, WORD itemId);

// Offset of the record's option data (first OptionNode, or the value block),
// 0 when none. When defaultPos is given and the kind is a single-choice
// list, the default position is written to it.
DWORD ImgGetOptionList(const DataImage* image, WORD itemId, SHORT* defaultPos);

// Number of options: -1 without a record, 0 for Boolean, Numeric and String.
int ImgGetOptionCount(const DataImage* image, WORD itemId);

// The first option of a record's list with a value id, 0 when none.
DWORD ImgFindOption(const DataImage* image, DWORD uiRecord, WORD valueId);

// Copies the resource-library base name ("UIResDLLName") into out (cap
// characters with the zero); FALSE (out empty) when the image has none.
BOOL ImgGetUiResDllName(const DataImage* image, WCHAR* out, size_t cap);
