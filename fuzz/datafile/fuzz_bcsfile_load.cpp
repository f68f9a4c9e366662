// Feeds arbitrary bytes to the BcsFile check, and walks every image it
// accepts the way the readers do: naively, following every link with no
// bounds or step limits of its own. A gap in the check then shows up as an
// out-of-bounds read (AddressSanitizer) or a loop that never ends (the
// fuzzer's timeout).
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/image_check.h"
#include "datafile/image_format.h"
#include "datafile/vocabulary.h"
#include "support/test_vocabulary.h"

namespace {

const BYTE* g_base;

template <class T>
T At(DWORD off) {
  T v;
  std::memcpy(&v, g_base + off, sizeof v);
  return v;
}

size_t Str(DWORD off) { return off ? std::strlen(reinterpret_cast<const char*>(g_base + off)) : 0; }

size_t Wide(DWORD off) {
  size_t n = 0;
  if (off)
    while (At<WCHAR>(off + 2 * n)) ++n;
  return n;
}

// Runs a JudgeCode to its end pair as the evaluator does.
int Code(DWORD link) {
  if (!link) return 0;
  int depth = 0;
  for (DWORD at = ImgRuleTarget(link);; at += 4) {
    const WORD kind = At<WORD>(at);
    const WORD value = At<WORD>(at + 2);
    if (kind == kJudgeOperator && value == kJudgeOpEnd) return depth;
    depth += kind == kJudgeOperator ? (value == 5 ? 0 : -1) : 1;
  }
}

size_t Transacts(DWORD link) {
  size_t n = 0;
  for (; link; link = At<TransactRow>(ImgRuleTarget(link)).next) {
    const TransactRow row = At<TransactRow>(ImgRuleTarget(link));
    n += Code(row.judge);
    for (DWORD a = row.actions; a; a = At<ActionRow>(ImgRuleTarget(a)).next) ++n;
  }
  return n;
}

size_t CommandList(DWORD off) {
  if (!off) return 0;
  const ::CommandList list = At<::CommandList>(off);
  size_t n = Code(list.condition);
  for (DWORD node : {list.thenFirst, list.elseFirst}) {
    for (; node; node = At<DWORD>(node)) {
      const WORD kind = At<WORD>(node + 4);
      if (kind == kCmdString) {
        const DWORD text = At<DWORD>(node + 12);
        if (text) n += g_base[text + At<DWORD>(node + 8) - 1];
      } else if (kind == kCmdNested) {
        n += CommandList(At<DWORD>(node + 8));
      }
    }
  }
  return n;
}

size_t Walk() {
  size_t n = Wide(At<DWORD>(kHdrUiResDllName)) + Wide(At<DWORD>(kHdrExcDepDllName));
  for (DWORD off = At<DWORD>(kHdrFeatureHead); off; off = At<UiRecord>(off).next) {
    const UiRecord rec = At<UiRecord>(off);
    if (rec.commands) n += Str(At<CommandPair>(rec.commands).prefix) + Str(At<CommandPair>(rec.commands).suffix);
    const WORD kind = rec.type & kUiKindMask;
    if (!rec.options) continue;
    if (kind == kUiBoolean) {
      n += Str(At<BooleanBlock>(rec.options).textTrue) + Str(At<BooleanBlock>(rec.options).textFalse);
    } else if (kind == kUiNumeric) {
      n += static_cast<size_t>(At<NumericBlock>(rec.options).maximum);
    } else if (kind == kUiString) {
      n += At<StringBlock>(rec.options).defaultValue;
    } else {
      for (DWORD o = rec.options; o; o = At<OptionNode>(o).next) {
        n += Str(At<OptionNode>(o).text);
        if (kind == kUiPickPage) {
          for (DWORD r = At<PageOptionNode>(o).rows; r; r = At<PrintAreaRow>(r).next) n += At<PrintAreaRow>(r).left;
        } else if (kind == kUiPickSlot) {
          const SlotOptionNode s = At<SlotOptionNode>(o);
          for (LONG i = 0; i < s.paperCount; ++i) n += At<WORD>(s.papers + 2 * i);
        } else if (kind == kUiFontTbl) {
          const FontTblOptionNode f = At<FontTblOptionNode>(o);
          for (LONG i = 0; i < f.pairCount; ++i)
            n += Str(At<DWORD>(f.trueTypeNames + 4 * i)) + Str(At<DWORD>(f.deviceNames + 4 * i));
        }
      }
    }
    if (rec.exclusive) n += At<ExclusiveEntry>(rec.exclusive).key;
  }
  for (DWORD id = 1; id <= 10434; ++id)
    if (DWORD slot = ImgSlotOffset(id); slot && At<DWORD>(slot)) n += At<UiRecord>(At<DWORD>(slot)).itemId;
  for (DWORD e = At<DWORD>(kHdrExclusiveHead); e; e = At<ExclusiveEntry>(e).next) {
    const ExclusiveEntry x = At<ExclusiveEntry>(e);
    n += Code(x.disable) + Code(x.caution) + Code(x.lock);
    for (DWORD r = x.items; r; r = At<ItemRow>(ImgRuleTarget(r)).next) {
      const ItemRow row = At<ItemRow>(ImgRuleTarget(r));
      n += Code(row.disable) + Code(row.caution) + Code(row.lock);
    }
    for (DWORD r = x.alerts; r; r = At<AlertRow>(ImgRuleTarget(r)).next) {
      const AlertRow row = At<AlertRow>(ImgRuleTarget(r));
      n += Code(row.judge);
      for (DWORD a = row.alertAction; a; a = At<AlertActionRow>(ImgRuleTarget(a)).next)
        n += Transacts(At<AlertActionRow>(ImgRuleTarget(a)).transact);
    }
    n += Transacts(x.transact1) + Transacts(x.transact2);
  }
  for (DWORD h = kHdrJobStart; h <= kHdrPageEnd; h += 4) n += CommandList(At<DWORD>(h));
  for (DWORD c : {kHdrDeviceFontCount, kHdrCartridgeCount}) {
    const LONG count = At<LONG>(c);
    const DWORD array = At<DWORD>(c + 4);
    for (LONG i = 0; i < count; ++i) n += Str(At<FontEntry>(At<DWORD>(array + 4 * i)).name);
  }
  return n;
}

// Probes the value-rule index for every value slot of every entry, as the
// readers do: the entry slots from the entry's hash, then the entry's table
// from the value's hash, masked to it. The probes stop at a free slot only,
// so a table without one is walked round once.
size_t Index(DWORD total) {
  const DWORD index = At<DWORD>(total - kImgTrailerSize + kImgTrailerIndexAt);
  if (!index) return 0;
  const DWORD count = At<DWORD>(index);
  size_t n = 0;
  for (DWORD i = 0; i < count; ++i) {
    const EntryRuleSlot slot = At<EntryRuleSlot>(index + kImgIndexHeadSize + i * sizeof(EntryRuleSlot));
    if (!slot.entry) continue;
    for (DWORD at = ImgEntryRuleHash(slot.entry) & (count - 1), k = 0; k < count; ++k, at = (at + 1) & (count - 1))
      if (At<DWORD>(index + kImgIndexHeadSize + at * sizeof(EntryRuleSlot)) == slot.entry) break;
    for (DWORD v = 0; v <= slot.mask; ++v) {
      const ValueRuleSlot value = At<ValueRuleSlot>(slot.table + v * sizeof(ValueRuleSlot));
      if (!value.row) continue;
      n += At<ItemRow>(value.row).valueId + At<ExclusiveEntry>(slot.entry).key;
      // The readers' own probe, which loads the slots without a check each.
      n += ImgIndexValueSlotAt(reinterpret_cast<const DataImage*>(g_base), slot.entry, value.valueId);
      for (DWORD at = ImgValueRuleHash(value.valueId) & slot.mask, k = 0; k <= slot.mask; ++k, at = (at + 1) & slot.mask) {
        const ValueRuleSlot probe = At<ValueRuleSlot>(slot.table + at * sizeof(ValueRuleSlot));
        if (!probe.row || probe.valueId == value.valueId) break;
      }
    }
  }
  return n;
}

}  // namespace

// The compiler linked in for its code checker names the engine's vocabulary;
// this target has no name tables, so the compiler tests' small one stands in.
const DfVocabulary* DfEngineVocabulary() { return dftest::Vocabulary(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loader reads the file into a block of its own size, as here, so
  // AddressSanitizer sees every read past the end.
  std::vector<BYTE> block(data, data + size);
  // A mutated file almost never carries a matching checksum; seal it, so that
  // the links, counts and codes the checker walks are what is fuzzed (the
  // checksum itself is one comparison and has tests of its own).
  ImgSeal(block.data(), block.size());
  if (ImgCheck(block.data(), block.size()) != IMG_OK) return 0;
  g_base = block.data();
  volatile size_t sink = Walk() + Index(static_cast<DWORD>(size));
  (void)sink;
  return 0;
}
