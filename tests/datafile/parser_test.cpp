// Tests of the parser of features, options, commands and fonts: every
// keyword and feature type, the edge cases of the grammar, and the mended
// faults (value blocks of the right kind, shared option data and command
// pairs, numbers that do not fit, unbounded nesting).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datafile/df_alloc.h"
#include "datafile/parse_model.h"
#include "datafile/feature_parser.h"
#include "datafile/image_compile.h"
#include "datafile/parser.h"
#include "parse_helpers.h"
#include "datafile/value_readers.h"
#include "win/files.h"

namespace dftest {
namespace {

// ---------------------------------------------------------------------------
// Value readers

TEST(DfValueReaders, NextWordConsumesItsTerminator) {
  // Words and terminators run in step: each word returned has the character that ended it at the
  // same place in `terminators`. These are std::string, built by appending '\0', because a word
  // that runs to the end of the text reports a zero and a plain literal would lose it on
  // conversion.
  struct Case {
    std::string text;
    std::vector<std::string> words;
    std::string terminators;
  } cases[] = {
      {"  alpha beta", {"alpha", "beta"}, std::string(" ") + '\0'},
      {"*Feature: x", {"Feature", "x"}, std::string(":") + '\0'},
      {"a{b}", {"a", "b"}, "{}"},
      {"{ x", {"", "x"}, std::string("{") + '\0'},
      {"\n\t w1\r\nw2\n", {"w1", "w2"}, "\r\n"},
      {"a+b-c!d", {"a+b-c!d"}, std::string(1, '\0')},
      // Runs of letters and digits longer than sixteen bytes around a word
      // byte of another kind, and a delimiter after them.
      {"ZPD_abcdefghijklmnop-qrstuvwxyz0123456789.end", {"ZPD_abcdefghijklmnop-qrstuvwxyz0123456789", "end"},
       std::string(".") + '\0'},
  };
  for (const Case& c : cases) {
    // The reader takes a writable buffer, so each case works on its own copy and the table stays
    // const.
    std::string text = c.text;
    // The buffer is set up as size, read position 0 and text. The position is the member called
    // `length`, which the tests below read back and move by hand.
    DfTokenBuffer b = {static_cast<uint32_t>(text.size()), 0, text.data()};
    std::string terms;
    for (const std::string& expected : c.words) {
      // No case expects 'Z' as a terminator, so a read that left the character unset would show up
      // in the comparison below.
      char term = 'Z';
      char* word = DfNextWord(&b, &term);
      ASSERT_NE(word, nullptr) << c.text;
      // An empty word is not the end of the text. In "{ x" the brace ends a word of no bytes,
      // which comes back as "", while null is kept for the end.
      EXPECT_EQ(std::string(word), expected) << c.text;
      terms += term;
    }
    // One comparison covers order and count. In "\n\t w1\r\nw2\n" the \r ends w1, the \n after it
    // is passed over as leading space, and the last \n ends w2, which gives "\r\n".
    EXPECT_EQ(terms, c.terminators) << c.text;
    char term = 'Z';
    // A last terminator is used up together with its word, so after "a{b}" nothing is left and the
    // next read gives null with a zero, not one more empty word.
    EXPECT_EQ(DfNextWord(&b, &term), nullptr) << c.text;
    EXPECT_EQ(term, 0);
  }
}

// The plain number readers keep the low 32 bits of a value of any length. Statements that must
// refuse such numbers are tested apart, in ValuesOutOfRangeRefuseTheFileWithTheirLine.
TEST(DfValueReaders, NumbersWrapInsteadOfOverflowing) {
  struct Case {
    const char* text;
    int32_t parseNumber;
  } cases[] = {
      {"12", 12},
      {"12=Name", 12},
      {"Judge12", 12},
      {"Ju1dge2", 12},
      {"-7", -7},
      {"7-", -7},
      {"12 34", 12},
      {"", 0},
      {"4294967297", 1},           // 2^32 + 1 wraps to 1
      {"99999999999999999999", static_cast<int32_t>(1661992959u)},  // 10^20 - 1 mod 2^32
  };
  // Digits are joined across letters up to the first blank: "Ju1dge2" gives 1, then 1 * 10 + 2 =
  // 12, and "12 34" stops at 12. A minus sign counts after the digits too, so "7-" is -7. A text
  // without digits gives 0.
  for (const Case& c : cases) EXPECT_EQ(DfParseNumber(c.text), c.parseNumber) << c.text;

  std::string text = " 4294967296x -5 99999999999999999999";
  DfTokenBuffer b = {static_cast<uint32_t>(text.size()), 0, text.data()};
  char next = 0;
  EXPECT_EQ(DfNextInt(&b, &next), 0);  // 2^32 wraps to 0
  EXPECT_EQ(next, 'x');
  ++b.length;
  EXPECT_EQ(DfNextInt(&b, &next), -5);
  EXPECT_EQ(next, ' ');
  EXPECT_EQ(DfNextInt(&b, &next), static_cast<int32_t>(1661992959u));
  EXPECT_EQ(next, 0);
  // Reading on at the end of the text gives 0 and a next character of 0. The value alone does not
  // tell that apart from a number that is 0 or wraps to 0, as the first read here does.
  EXPECT_EQ(DfNextInt(&b, &next), 0);
  EXPECT_EQ(next, 0);
}

TEST(DfValueReaders, EmptyStringLeavesTheCursorAndTheText) {
  std::string text = " \"\" \"b\"";
  DfTokenBuffer b = {static_cast<uint32_t>(text.size()), 0, text.data()};
  char next = 'Z';
  // An empty string is reported as null, the same as no string, and the read is undone: position
  // and bytes stay as they were. A caller that needs to get beyond it has to skip the quotes
  // itself.
  EXPECT_EQ(DfNextString(&b, &next), nullptr);
  EXPECT_EQ(b.length, 0u);
  EXPECT_EQ(text, " \"\" \"b\"");
  // The following read finds the same empty string again.
  EXPECT_EQ(DfNextString(&b, &next), nullptr);
  // The quotes stand at bytes 1, 2, 4 and 6. Two skips move the position to 2 and then to 3, past
  // the empty pair, so the next read starts before the quote at 4 and finds "b".
  EXPECT_TRUE(DfSkipPast(&b, '"'));
  EXPECT_TRUE(DfSkipPast(&b, '"'));
  char* s = DfNextString(&b, &next);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "b");
  EXPECT_EQ(next, 0);
  // A string that was found is an allocation owned by the caller and goes back through DfFree,
  // unlike the words of DfNextWord, which are not freed here.
  DfFree(s);
  // A skip that finds no such character returns false and leaves the position at the end of the
  // text, so nothing can be read after it.
  EXPECT_FALSE(DfSkipPast(&b, '{'));
  EXPECT_EQ(b.length, text.size());
}

// ---------------------------------------------------------------------------
// Whole fixtures

TEST(DfParse, FeaturesOfEveryKind) {
  // The fixture has to be accepted without a single refused statement or unknown name. The
  // counters are checked first, so that a wrong value further down points at how a statement was
  // read and not at one that was dropped.
  StatePtr s = Parse(Fixture("features_every_kind.zpd"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->stats.syntaxErrors, 0u);
  EXPECT_EQ(s->stats.refused, 0u);
  EXPECT_EQ(s->stats.unknownNames, 0u);
  const DfParseHeader* h = s->header;
  EXPECT_EQ(std::u16string(h->fileVersion), u"9.00");
  EXPECT_EQ(std::u16string(h->uiResDllName), u"ZEMARES.DLL");
  EXPECT_EQ(std::u16string(h->excDepDllName), u"ZEMAEXC.DLL");
  EXPECT_EQ(CountFeatures(s.get()), 8);

  const DfUiRecord* paper = DfFindFeature(s.get(), kPaperKey);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->itemId, kPaperItem);
  EXPECT_EQ(paper->type, DF_TYPE_PICKPAGE);
  EXPECT_EQ(OptionIds(paper), (std::vector<int>{kLetter, kA4, kA3}));
  // The default is a position in the option list, not a value id: in Letter, A4, A3 position 1 is
  // A4. Code that reorders or removes options would have to move it too.
  EXPECT_EQ(paper->defaultIndex, 1);
  // A record can be reached in two ways, by key through the feature list and by item id through
  // the slot table, and both must lead to the same object.
  EXPECT_EQ(h->slots[DfSlotIndex(kPaperItem)], paper);
  const DfOptionNode* a4 = DfFindOption(paper->options, kA4);
  ASSERT_NE(a4, nullptr);
  EXPECT_STREQ(a4->text, "A4");
  // The paper size is in tenths of a millimetre: A4 is 210 by 297 mm, so 2100 by 2970.
  EXPECT_EQ(a4->paperWidth, 2100);
  EXPECT_EQ(a4->paperLength, 2970);
  ASSERT_NE(a4->firstRow, nullptr);
  // The rows of an option form a chain in file order. This first one carries its own paper size in
  // dots: 210 mm at 600 dots per inch is about 4960, and 297 mm about 7016.
  const DfPrintAreaRow* row = a4->firstRow;
  EXPECT_EQ(row->resolution, kDpi600);
  EXPECT_EQ(row->orientation, kPortrait);
  EXPECT_EQ(row->conditionKey, 0);
  EXPECT_EQ(row->left, 100);
  EXPECT_EQ(row->printableLength, 6816);
  EXPECT_EQ(row->paperWidth, 4960);
  EXPECT_EQ(row->paperLength, 7016);
  row = row->next;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->orientation, kLandscape);
  // A row without a paper size of its own keeps 0 here, so 0 has to be read as "not given" and not
  // as a width.
  EXPECT_EQ(row->paperWidth, 0);
  row = row->next;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->resolution, 1200);
  // The third row holds under a condition: the feature's key and the value it must have. In a row
  // without a condition the key is 0, as in the first one.
  EXPECT_EQ(row->conditionKey, kDuplexKey);
  EXPECT_EQ(row->conditionValue, 1);
  EXPECT_EQ(row->printableWidth, 9520);
  EXPECT_EQ(row->next, nullptr);
  // The tail pointer has to name the row whose `next` is null, or the two ends of the chain would
  // disagree about where it stops.
  EXPECT_EQ(a4->lastRow, row);

  const DfUiRecord* tray = DfFindFeature(s.get(), kTrayKey);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->defaultIndex, 1);
  const DfOptionNode* tray2 = DfFindOption(tray->options, kTray2);
  ASSERT_NE(tray2, nullptr);
  // Papers keep the order in which the tray names them: A4, A3, Letter here, although the paper
  // feature itself lists Letter first.
  ASSERT_EQ(tray2->paperCount, 3);
  EXPECT_EQ(tray2->papers[0], kA4);
  EXPECT_EQ(tray2->papers[1], kA3);
  EXPECT_EQ(tray2->papers[2], kLetter);
  const DfOptionNode* bypass = DfFindOption(tray->options, kBypass);
  ASSERT_NE(bypass, nullptr);
  EXPECT_EQ(bypass->text, nullptr);  // an empty text is no text
  EXPECT_EQ(bypass->paperCount, 0);

  const DfUiRecord* staple = DfFindFeature(s.get(), kStapleKey);
  ASSERT_NE(staple, nullptr);
  EXPECT_EQ(staple->type, DF_TYPE_PICKMANY);
  EXPECT_EQ(OptionIds(staple), (std::vector<int>{kStapleNone, kStapleLeft, kStapleRight}));
  EXPECT_EQ(DfFindOption(staple->options, kStapleNone)->text, nullptr);
  EXPECT_STREQ(DfFindOption(staple->options, kStapleRight)->text, "RIGHT");

  const DfUiRecord* duplex = DfFindFeature(s.get(), kDuplexKey);
  ASSERT_NE(duplex, nullptr);
  // A Boolean has no choice of options to point into. Its default is the value itself, 0 or 1,
  // with one text for each, all held in its own block.
  ASSERT_NE(duplex->options->boolean, nullptr);
  EXPECT_EQ(duplex->options->boolean->defaultValue, 1);
  EXPECT_STREQ(duplex->options->boolean->textTrue, "ON");
  EXPECT_STREQ(duplex->options->boolean->textFalse, "OFF");
  ASSERT_NE(duplex->commands, nullptr);
  EXPECT_TRUE(duplex->ownsCommands);
  EXPECT_STREQ(duplex->commands->prefix, "@PJL SET DUPLEX=");
  EXPECT_STREQ(duplex->commands->suffix, "\r\n");

  const DfUiRecord* scale = DfFindFeature(s.get(), kScaleKey);
  ASSERT_NE(scale, nullptr);
  const DfNumericBlock* n = scale->options->numeric;
  ASSERT_NE(n, nullptr);
  // `lead` is the number before the quoted part. The quoted numbers follow in the order param1,
  // default, minimum, maximum, param2, param3, numerator and denominator, which is not the order
  // of the members in the block.
  EXPECT_EQ(n->lead, 3);
  EXPECT_EQ(n->param1, 1);
  EXPECT_EQ(n->defaultValue, 100);
  EXPECT_EQ(n->minimum, 25);
  EXPECT_EQ(n->maximum, 400);
  EXPECT_EQ(n->param2, 2);
  EXPECT_EQ(n->param3, 4);
  EXPECT_EQ(n->scaleNumerator, 10);
  EXPECT_EQ(n->scaleDenominator, 1);
  // Of the three value blocks a feature gets the one of its own type; the others stay null, and
  // code can tell the kind of data by which pointer is set.
  EXPECT_EQ(scale->options->boolean, nullptr);

  const DfUiRecord* user = DfFindFeature(s.get(), kUserKey);
  ASSERT_NE(user, nullptr);
  const DfStringBlock* str = user->options->string;
  ASSERT_NE(str, nullptr);
  // The default of a String feature is an id, not a text. The character set and the display flags
  // come from the words of its StringValue statement, as in StringValueForms: 0x2 for ASCII and
  // 0x100 for Password.
  EXPECT_EQ(str->defaultValueId, kUserDefault);
  EXPECT_EQ(str->param1, 32);
  EXPECT_EQ(str->charSet, 0x2);
  EXPECT_EQ(str->display, 0x100);

  const DfUiRecord* fonts = DfFindFeature(s.get(), kFontTblKey);
  ASSERT_NE(fonts, nullptr);
  const DfOptionNode* arial = DfFindOption(fonts->options, kArial);
  ASSERT_NE(arial, nullptr);
  ASSERT_EQ(arial->pairCount, 2);
  // The two name arrays run in parallel, so index 1 of one belongs to index 1 of the other, and
  // `pairCount` bounds both.
  EXPECT_STREQ(arial->trueTypeNames[1], "Arial Black");
  EXPECT_STREQ(arial->deviceFontNames[1], "Helvetica Bold");
  EXPECT_EQ(DfFindOption(fonts->options, kTimes)->pairCount, 0);

  const DfUiRecord* unknown = DfFindFeature(s.get(), kFarKey);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->type, DF_TYPE_UNKNOWN);
  // An item id outside the slot ranges has no slot and gives -1, which must be checked before it
  // is used as an index. Such a record is still kept and found by its key.
  EXPECT_EQ(DfSlotIndex(kFarItem), -1);

  ASSERT_EQ(h->deviceFontCount, 2);
  EXPECT_EQ(h->deviceFonts[1].id, 2);
  EXPECT_STREQ(h->deviceFonts[1].name, "Helvetica");
  ASSERT_EQ(h->cartridgeFontCount, 1);
  EXPECT_EQ(h->cartridgeFonts[0].id, 40);
}

TEST(DfParse, VariantsShareTheirBaseAndOwnTheirCommandPair) {
  StatePtr s = Parse(Fixture("variants_and_identity.zpd"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->stats.refused, 0u);
  DfUiRecord* base = DfFindFeatureVariant(s.get(), kPaperKey, 0);
  DfUiRecord* v1 = DfFindFeatureVariant(s.get(), kPaperKey, 1);
  DfUiRecord* v2 = DfFindFeatureVariant(s.get(), kPaperKey, 2);
  DfUiRecord* identity = DfFindFeature(s.get(), kOutPaperKey);
  ASSERT_TRUE(base && v1 && v2 && identity);
  // A look-up by key alone gives the base record, which is the one stored as variant 0.
  EXPECT_EQ(base, DfFindFeature(s.get(), kPaperKey));

  // One option list, owned by the base; the variant block's option line
  // extended it.
  EXPECT_TRUE(base->ownsOptions);
  // Pointers are compared, not contents: a variant must refer to the base's very list. The
  // ownership flag is set on the base alone, so that one record frees the list however many refer
  // to it.
  EXPECT_EQ(v1->options, base->options);
  EXPECT_FALSE(v1->ownsOptions);
  EXPECT_EQ(v2->options, base->options);
  EXPECT_FALSE(v2->ownsOptions);
  EXPECT_EQ(OptionIds(base), (std::vector<int>{kA4, kA3, kLetter}));

  // Defaults: the base's A3 is position 1; variant 1 names A4 (position 0);
  // variant 2 keeps its base's position.
  EXPECT_EQ(base->defaultIndex, 1);
  EXPECT_EQ(v1->defaultIndex, 0);
  EXPECT_EQ(v2->defaultIndex, 1);

  // Variant 1 has its own pair; the base's is intact; variant 2 shares it.
  ASSERT_TRUE(base->commands && v1->commands);
  // A variant starts out with its base's command pair. Giving it a command of its own must make a
  // new pair first, since writing into the shared one would change the base and variant 2 as well.
  EXPECT_NE(v1->commands, base->commands);
  EXPECT_TRUE(v1->ownsCommands);
  EXPECT_STREQ(base->commands->prefix, "@PJL SET PAPER=");
  EXPECT_STREQ(v1->commands->prefix, "@PJL SET VARIANTPAPER=");
  EXPECT_EQ(v2->commands, base->commands);
  EXPECT_FALSE(v2->ownsCommands);

  // The Identity takes over type, default and options, by reference.
  EXPECT_EQ(identity->variant, kPaperKey);
  // The Identity bit is joined to the source's type, so a test for the plain type needs to mask it
  // off or test bits.
  EXPECT_EQ(identity->type, DF_TYPE_IDENTITY | DF_TYPE_PICKPAGE);
  EXPECT_EQ(identity->options, base->options);
  EXPECT_FALSE(identity->ownsOptions);
  EXPECT_EQ(identity->defaultIndex, 1);
  EXPECT_EQ(s->header->slots[DfSlotIndex(kOutPaperItem)], identity);
  // Variants do not take the slot.
  EXPECT_EQ(s->header->slots[DfSlotIndex(kPaperItem)], base);
}

// Every allocation of a parse failing in turn: the parse either fails as a
// whole or succeeds with what it could build, and never frees anything
// twice or leaks (the sanitizers watch). Shared option lists and command
// pairs are what made a failed parse double-free.
TEST(DfParse, EveryAllocationFailureIsClean) {
  for (const char* name : {"features_every_kind.zpd", "variants_and_identity.zpd", "command_groups.zpd",
                           "rules_every_kind.zpd"}) {
    std::string text = Fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    // A parse with no failure set gives the summary to reach. It runs before the loop, so that a
    // later difference can come from the failing allocation alone.
    StatePtr full = Parse(text);
    ASSERT_TRUE(full) << name;
    std::string expected = Fingerprint(full.get());
    int failures = 0;
    bool complete = false;
    // `n` is how many allocations succeed before one fails: 0 fails the first, 1 the second, and
    // so on. The loop stops once a parse comes out equal to the full one; 5000 ends it if that
    // does not happen.
    for (long n = 0; n < 5000 && !complete; ++n) {
      DfAllocFailAfter(n);
      StatePtr s = Parse(text);
      // The failure setting outlasts the parse, so it is switched off with -1 at once; otherwise
      // it would reach allocations made later by other code.
      DfAllocFailAfter(-1);
      if (!s)
        ++failures;
      else
        complete = Fingerprint(s.get()) == expected;
    }
    EXPECT_TRUE(complete) << name;
    // At least one parse has to fail as a whole, which shows that the setting really reaches the
    // parser's allocations and that the loop did not pass on its first turn.
    EXPECT_GT(failures, 0) << name;
  }
}

// ---------------------------------------------------------------------------
// Statements one by one

struct Snippet {
  const char* name;
  std::string text;
};

TEST(DfParseFeatures, UnknownFeatureDropsItsBlock) {
  StatePtr s = Parse(
      "*OpenUI *ZPD_NoSuchFeature: PickOne\n"
      "*ZPD_NoSuchFeature A4: \"A4\"\n"
      "*DefaultZPD_NoSuchFeature: A4\n"
      "*CloseUI: *ZPD_NoSuchFeature\n"
      "*OpenUI *ZPD_zdmStapleType: PickOne\n"
      "*ZPD_zdmStapleType StapleLeft: \"L\"\n"
      "*CloseUI: *ZPD_zdmStapleType\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(CountFeatures(s.get()), 1);
  // The block's CloseUI is not counted as refused, although its OpenUI was. The next feature then
  // opens normally, so dropping a block leaves no open state behind.
  EXPECT_EQ(s->stats.refused, 3u);  // OpenUI, option line, default line
  EXPECT_EQ(OptionIds(DfFindFeature(s.get(), kStapleKey)), std::vector<int>{kStapleLeft});
}

TEST(DfParseFeatures, MissingCloseUiRefusesEveryLaterOpenUi) {
  StatePtr s = Parse(
      "*OpenUI *ZPD_zdmDuplex: Boolean\n"
      "*CloseUI *ZPD_zdmDuplex\n"  // no colon: a syntax error
      "*OpenUI *ZPD_zdmStapleType: PickOne\n"
      "*CloseUI: *ZPD_zdmStapleType\n"
      "*OpenUI *ZPD_zdmScale: Numeric\n"
      "*CloseUI: *ZPD_zdmScale\n");
  ASSERT_TRUE(s);
  // Duplex is still open when the staple feature starts, so that OpenUI is dropped. The staple's
  // CloseUI then closes duplex, because the name after CloseUI is not matched against the open
  // feature, and scale can open again.
  EXPECT_EQ(CountFeatures(s.get()), 2);  // duplex, then scale after the CloseUI
  EXPECT_EQ(DfFindFeature(s.get(), kStapleKey), nullptr);
  EXPECT_EQ(s->stats.syntaxErrors, 1u);
}

TEST(DfParseFeatures, DuplicateOptionKeepsTheFirstText) {
  StatePtr s = Parse(
      "*OpenUI *ZPD_zdmStapleType: PickOne\n"
      "*ZPD_zdmStapleType StapleLeft: \"first\"\n"
      "*ZPD_zdmStapleType StapleLeft: \"second\"\n"
      "*ZPD_zdmStapleType StapleRight: \"R\"\n"
      "*ZPD_zdmStapleType StapleLeft: \"third\"\n"
      "*ZPD_zdmStapleType: IDList { StapleRight { StapleNone \"N\" } }\n"
      "*CloseUI: *ZPD_zdmStapleType\n");
  ASSERT_TRUE(s);
  const DfUiRecord* r = DfFindFeature(s.get(), kStapleKey);
  // Options stand in the order of their first appearance. StapleLeft comes three times and is
  // stored once, and from the IDList StapleNone is the one new entry, since StapleRight is already
  // there.
  EXPECT_EQ(OptionIds(r), (std::vector<int>{kStapleLeft, kStapleRight, kStapleNone}));
  // Repeated options keep what came first, whereas a repeated Boolean text replaces the earlier
  // one, as BooleanTextsAndDefaults shows.
  EXPECT_STREQ(DfFindOption(r->options, kStapleLeft)->text, "first");
  EXPECT_EQ(r->options->count, 3u);
}

TEST(DfParseFeatures, IdListStopsAtTheFirstBadEntry) {
  struct Case {
    const char* name;
    const char* line;
    std::vector<int> ids;
  } cases[] = {
      {"UnknownName", "IDList { StapleLeft Nope StapleRight }", {kStapleLeft}},
      {"GroupNotClosedAfterText", "IDList { { StapleLeft \"L\" x } StapleRight }", {}},
      {"NotIdList", "List { StapleLeft }", {}},
      {"NoBrace", "IDList StapleLeft", {}},
      {"GroupWithoutText", "IDList { { StapleLeft } StapleRight }", {kStapleLeft, kStapleRight}},
  };
  // Entries read before the bad one stay and those after it are not reached: "StapleLeft Nope
  // StapleRight" leaves StapleLeft. A group takes effect as a whole, so one with a stray word
  // before its brace adds nothing, while one with just a name is accepted.
  for (const Case& c : cases) {
    StatePtr s = Parse(std::string("*OpenUI *ZPD_zdmStapleType: PickOne\n*ZPD_zdmStapleType: ") + c.line +
                       "\n*CloseUI: *ZPD_zdmStapleType\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(OptionIds(DfFindFeature(s.get(), kStapleKey)), c.ids) << c.name;
  }
}

TEST(DfParseFeatures, DefaultsBecomePositionsAtCloseUi) {
  struct Case {
    const char* name;
    const char* lines;
    int32_t position;
  } cases[] = {
      {"Listed", "*DefaultZPD_zdmStapleType: StapleRight\n", 1},
      {"NotListed", "*DefaultZPD_zdmStapleType: StapleNone\n", 0},
      {"UnknownName", "*DefaultZPD_zdmStapleType: Nope\n", 0},
      {"UpToFirstBlank", "*DefaultZPD_zdmStapleType: StapleRight trailing\n", 1},
      {"None", "", 0},
  };
  for (const Case& c : cases) {
    StatePtr s = Parse(std::string("*OpenUI *ZPD_zdmStapleType: PickOne\n") +
                       "*ZPD_zdmStapleType StapleLeft: \"L\"\n*ZPD_zdmStapleType StapleRight: \"R\"\n" + c.lines +
                       "*CloseUI: *ZPD_zdmStapleType\n");
    ASSERT_TRUE(s);
    // A default that is missing, unknown or not among the options ends as 0, which is also the
    // position of the first option. The record does not tell these cases apart from a choice of
    // StapleLeft.
    EXPECT_EQ(DfFindFeature(s.get(), kStapleKey)->defaultIndex, c.position) << c.name;
  }
}

TEST(DfParseFeatures, TypeWords) {
  struct Case {
    const char* value;
    uint16_t type;
    uint16_t variant;
  } cases[] = {
      {"PickOne", DF_TYPE_PICKONE, 0},
      {"PickMany", DF_TYPE_PICKMANY, 0},
      {"Boolean", DF_TYPE_BOOLEAN, 0},
      {"Numeric", DF_TYPE_NUMERIC, 0},
      {"String", DF_TYPE_STRING, 0},
      {"PickPage", DF_TYPE_PICKPAGE, 0},
      {"PickSlot", DF_TYPE_PICKSLOT, 0},
      {"FontTbl", DF_TYPE_FONTTBL, 0},
      {"TypeUnknown", DF_TYPE_UNKNOWN, 0},
      {"Nonsense", DF_TYPE_PICKONE, 0},
      {"PickOne | Identity", DF_TYPE_PICKONE | DF_TYPE_IDENTITY, 0},
      {"Boolean ignored | TypeUnknown", DF_TYPE_BOOLEAN | DF_TYPE_UNKNOWN, 0},
      {"Boolean|Nonsense", DF_TYPE_BOOLEAN | DF_TYPE_PICKONE, 0},
      {"Identity *ZPD_zdmDuplex", DF_TYPE_IDENTITY, kDuplexKey},  // no record for the source yet
      {"Identity ZPD_zdmDuplex", DF_TYPE_IDENTITY, 0},
      {"Identity", DF_TYPE_IDENTITY, 0},
  };
  // A word the parser does not know counts as PickOne, and after `|` a second type is joined on as
  // bits. What stands between the first word and the `|` is passed over. The source of an Identity
  // needs its leading star: without it no key is stored and `variant` stays 0.
  for (const Case& c : cases) {
    StatePtr s = Parse(std::string("*OpenUI *ZPD_zdmStapleType: ") + c.value + "\n*CloseUI\n");
    ASSERT_TRUE(s);
    const DfUiRecord* r = DfFindFeature(s.get(), kStapleKey);
    ASSERT_NE(r, nullptr) << c.value;
    EXPECT_EQ(r->type, c.type) << c.value;
    EXPECT_EQ(r->variant, c.variant) << c.value;
  }
}

TEST(DfParseFeatures, VariantWithoutBaseIsAnOrdinaryRecord) {
  // With no earlier record for the key the number 3 is dropped and the record is stored as variant
  // 0. It then serves as the base for the second statement, whose number 4 is kept.
  StatePtr s = Parse(
      "*OpenUI *ZPD_zdmDuplex 3: Boolean\n*CloseUI: *ZPD_zdmDuplex\n"
      "*OpenUI *ZPD_zdmDuplex 4: Numeric\n*CloseUI: *ZPD_zdmDuplex\n");
  ASSERT_TRUE(s);
  const DfUiRecord* first = DfFindFeature(s.get(), kDuplexKey);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->variant, 0);
  EXPECT_EQ(first->type, DF_TYPE_BOOLEAN);
  // The second is a variant of the first: its type word is not read.
  const DfUiRecord* second = DfFindFeatureVariant(s.get(), kDuplexKey, 4);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->type, DF_TYPE_BOOLEAN);
}

TEST(DfParseFeatures, BooleanTextsAndDefaults) {
  StatePtr s = Parse(
      "*OpenUI *ZPD_zdmDuplex: Boolean\n"
      "*ZPD_zdmDuplex Yes: \"zero\"\n"
      "*ZPD_zdmDuplex True: \"one\"\n"
      "*ZPD_zdmDuplex True: \"uno\"\n"
      "*DefaultZPD_zdmDuplex: Maybe\n"
      "*CloseUI: *ZPD_zdmDuplex\n");
  ASSERT_TRUE(s);
  const DfBooleanBlock* b = DfFindFeature(s.get(), kDuplexKey)->options->boolean;
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->textFalse, "zero");  // any word other than True sets the text for 0
  EXPECT_STREQ(b->textTrue, "uno");    // a text given twice replaces the first
  // A default word that is neither of the two values, such as Maybe, leaves the default at 0.
  EXPECT_EQ(b->defaultValue, 0);
}

// A Numeric or String feature's option line made a 12-byte block that a
// later NumericValue cleared as 24 bytes. Each block is now its own kind.
TEST(DfParseFeatures, OptionLinesNeverMakeABlockOfTheWrongKind) {
  // The option line comes once before and once after the value statement, so both orders are
  // covered: a block that already exists must not be touched, and a missing one must not be made
  // as Boolean.
  StatePtr s = Parse(
      "*OpenUI *ZPD_zdmScale: Numeric\n"
      "*ZPD_zdmScale True: \"on\"\n"
      "*NumericValue: \"1 100 25 400 2 4 10 1\"\n"
      "*ZPD_zdmScale False: \"off\"\n"
      "*CloseUI: *ZPD_zdmScale\n"
      "*OpenUI *ZPD_zdmUserName: String\n"
      "*ZPD_zdmUserName True: \"on\"\n"
      "*StringValue: 8 Capital\n"
      "*CloseUI: *ZPD_zdmUserName\n");
  ASSERT_TRUE(s);
  const DfOptionData* scale = DfFindFeature(s.get(), kScaleKey)->options;
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->boolean, nullptr);
  ASSERT_NE(scale->numeric, nullptr);
  EXPECT_EQ(scale->numeric->maximum, 400);
  EXPECT_EQ(scale->numeric->scaleDenominator, 1);
  const DfOptionData* user = DfFindFeature(s.get(), kUserKey)->options;
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->boolean, nullptr);
  EXPECT_EQ(user->string->charSet, 0x8);
}

TEST(DfParseFeatures, NumericValueForms) {
  struct Case {
    const char* value;
    // The expected values are written in member order, not in text order: lead, param1, param2,
    // param3, numerator, denominator, default, minimum, maximum. So "1 100 25 400 2" becomes {0,
    // 1, 2, 0, 0, 0, 100, 25, 400}.
    DfNumericBlock expected;
  } cases[] = {
      {"\"1 100 25 400 2\"", {0, 1, 2, 0, 0, 0, 100, 25, 400}},
      {"7 \"1 -5 -10 10 2 3\"", {7, 1, 2, 3, 0, 0, -5, -10, 10}},
      {"\"1 100 25 400 2 4 254 10\"", {0, 1, 2, 4, 254, 10, 100, 25, 400}},
      {"\"1 100\" 25 400", {0, 1, 0, 0, 0, 0, 100, 0, 0}},
      {"9", {9, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Numbers past 32 bits: see ValuesOutOfRangeRefuseTheFileWithTheirLine.
  };
  for (const Case& c : cases) {
    // The first statement fills the quoted values with nines. A second statement replaces the
    // block whole, so a member it does not mention must read 0; a 9 left over would mean that old
    // values show through.
    StatePtr s = Parse(std::string("*OpenUI *ZPD_zdmScale: Numeric\n*NumericValue: \"9 9 9 9 9 9 9 9\"\n"
                                   "*NumericValue: ") +
                       c.value + "\n*CloseUI\n");
    ASSERT_TRUE(s);
    const DfNumericBlock* n = DfFindFeature(s.get(), kScaleKey)->options->numeric;
    ASSERT_NE(n, nullptr);
    const DfNumericBlock& e = c.expected;
    // Numbers past the closing quote are not read: "1 100" followed by 25 400 leaves minimum and
    // maximum at 0. The bare 9 has no quoted part and sets `lead` alone.
    EXPECT_EQ(n->lead, e.lead) << c.value;
    EXPECT_EQ(n->param1, e.param1) << c.value;
    EXPECT_EQ(n->param2, e.param2) << c.value;
    EXPECT_EQ(n->param3, e.param3) << c.value;
    EXPECT_EQ(n->scaleNumerator, e.scaleNumerator) << c.value;
    EXPECT_EQ(n->scaleDenominator, e.scaleDenominator) << c.value;
    EXPECT_EQ(n->defaultValue, e.defaultValue) << c.value;
    EXPECT_EQ(n->minimum, e.minimum) << c.value;
    EXPECT_EQ(n->maximum, e.maximum) << c.value;
  }
}

TEST(DfParseFeatures, StringValueForms) {
  struct Case {
    const char* value;
    uint16_t param1, charSet, display;
  } cases[] = {
      {"32 ASCII | Password", 32, 0x2, 0x100},
      {"16 Small|ShowSmall", 16, 0x10, 0x400},
      {"8 Weird | Odd", 8, 0x1, 0},
      {"4 Numeric", 4, 0x4, 0},
      {"", 0, 0x1, 0},
  };
  // An unknown word in the first place gives character set 0x1, the same as an empty value, and an
  // unknown word after `|` gives display 0. Neither one refuses the statement, and blanks around
  // the `|` make no difference.
  for (const Case& c : cases) {
    StatePtr s = Parse(std::string("*OpenUI *ZPD_zdmUserName: String\n*StringValue: ") + c.value + "\n*CloseUI\n");
    ASSERT_TRUE(s);
    const DfStringBlock* b = DfFindFeature(s.get(), kUserKey)->options->string;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->param1, c.param1) << c.value;
    EXPECT_EQ(b->charSet, c.charSet) << c.value;
    EXPECT_EQ(b->display, c.display) << c.value;
  }
}

TEST(DfParseFeatures, PageValueRowsAndWhatDropsThem) {
  struct Case {
    const char* name;
    const char* value;
    bool row;
  } cases[] = {
      {"Plain", "Dpi600 Portrait \"1 2 3 4\"", true},
      {"NumberResolution", "300 Landscape \"1 2 3 4 5 6\"", true},
      {"ZeroResolution", "0 Portrait \"1 2 3 4\"", false},
      {"WordResolution", "fine Portrait \"1 2 3 4\"", false},
      {"BadOrientation", "Dpi600 Sideways \"1 2 3 4\"", false},
      {"Condition", "Dpi600 Portrait ZPD_zdmDuplex True \"1 2 3 4\"", true},
      {"ConditionOnUnknownFeature", "Dpi600 Portrait ZPD_Nope True \"1 2 3 4\"", false},
      {"ConditionWithoutValue", "Dpi600 Portrait ZPD_zdmDuplex", false},
      {"NoQuotedPart", "Dpi600 Portrait", false},
  };
  for (const Case& c : cases) {
    // The last statement is for A3, which is not an option of this feature. Its row has to vanish
    // and not land on A4, where it would make the dropped cases look accepted.
    StatePtr s = Parse(std::string("*OpenUI *ZPD_dmPaperSize: PickPage\n*ZPD_dmPaperSize A4: \"\"\n"
                                   "*PageValue x A4: ") +
                       c.value + "\n*PageValue x A3: Dpi600 Portrait \"1 2 3 4\"\n*CloseUI\n");
    ASSERT_TRUE(s);
    const DfOptionNode* a4 = DfFindOption(DfFindFeature(s.get(), kPaperKey)->options, kA4);
    ASSERT_NE(a4, nullptr);
    // Any part that cannot be read drops the row as a whole. A condition needs a feature name the
    // vocabulary knows and a value, but no record of that feature: the Condition case passes
    // though this text never opens duplex.
    EXPECT_EQ(a4->firstRow != nullptr, c.row) << c.name;
  }
}

// A number that does not fit 32 signed bits, or a printable area whose
// right or bottom edge (left + width, top + length) does not, once wrapped
// silently and overflowed the readers' sums. Such a file is refused whole,
// its first such statement named by its line, and no image is built from it.
TEST(DfParseFeatures, ValuesOutOfRangeRefuseTheFileWithTheirLine) {
  // The printable area is left, top, width, length. With the limit at 2147483647, 2147483000 + 647
  // just fits and 2147483000 + 1000 does not; at the other end -2147483000 - 1000 falls below
  // -2147483648. 18446744073709551617 is 2^64 + 1, which would look like 1 if 64 bits wrapped.
  // Leading zeros do not count towards the size.
  struct Case {
    const char* name;
    const char* statement;  // on line 4
    bool refused;
  } cases[] = {
      {"numeric value past 32 bits", "*NumericValue: \"1 99999999999 0 0\"", true},
      {"numeric maximum one past", "*NumericValue: \"1 0 0 2147483648\"", true},
      {"numeric extremes that fit", "*NumericValue: \"1 -2147483648 -2147483648 2147483647\"", false},
      {"numeric in range after many zeros", "*NumericValue: \"1 0 0 000000000000000000002147483647\"", false},
      {"numeric past 64 bits", "*NumericValue: \"1 0 0 18446744073709551617\"", true},
      {"printable right edge overflows", "*PageValue x A4: Dpi600 Portrait \"2147483000 0 1000 10\"", true},
      {"printable bottom edge overflows", "*PageValue x A4: Dpi600 Portrait \"0 -2147483000 10 -1000\"", true},
      {"printable edges that just fit", "*PageValue x A4: Dpi600 Portrait \"2147483000 0 647 10\"", false},
      {"paper size past 32 bits", "*PageMMValue x A4: \"2100 -4294967296\"", true},
  };
  for (const Case& c : cases) {
    // Searching from position 0 alone makes this a starts-with test. It picks the feature type
    // that accepts the statement, so that nothing but the number can cause a refusal.
    const bool numeric = std::string(c.statement).rfind("*Numeric", 0) == 0;
    const std::string text = std::string("*FileVersion: 9.00\n") +
                             (numeric ? "*OpenUI *ZPD_zdmScale: Numeric\n*% scale\n"
                                      : "*OpenUI *ZPD_dmPaperSize: PickPage\n*ZPD_dmPaperSize A4: \"\"\n") +
                             c.statement + "\n*CloseUI\n";
    StatePtr s = Parse(text);
    // An overflow does not make the parse itself return null. It is noted in the counters with its
    // line, 0 standing for none, and the refusal comes when the image is built.
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(s->stats.overflows, c.refused ? 1u : 0u) << c.name;
    EXPECT_EQ(s->stats.firstOverflowLine, c.refused ? 4u : 0u) << c.name;
    // The state is given up to ImgSerialize, with or without an image as the result, so the
    // counters have to be read before this call.
    DataImage* image = ImgSerialize(s.release());
    EXPECT_EQ(image == nullptr, c.refused) << c.name;
    ImgFree(image);
  }
}

// A file cut inside a string (or a block) once compiled without everything
// after the opening quote, and the job went out with an empty header. Such
// a file is refused whole, the cut statement named by its line.
TEST(DfParseFeatures, FileCutInsideAStringIsRefusedWithItsLine) {
  const std::string head = "*FileVersion: 9.00\n*OpenUI *ZPD_dmPaperSize: PickPage\n";
  struct Case {
    const char* name;
    std::string text;
    uint32_t line;  // 0: not cut
  } cases[] = {
      {"cut inside a string", head + "*OptionCommand: { \"@PJL SET PAPER=\n*CloseUI\n", 3},
      {"cut inside a block", head + "*OptionCommand: { \"@PJL SET PAPER=\" \"x\"\n", 3},
      {"whole", head + "*OptionCommand: { \"@PJL SET PAPER=\" \"x\" }\n*CloseUI\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatePtr s = Parse(c.text);
    ASSERT_TRUE(s);
    // The line reported is where the cut statement begins, not where the text ends. The parse
    // still gives a state, so a caller has to look here or try to build the image to learn of the
    // cut.
    EXPECT_EQ(s->stats.cutShortLine, c.line);
    DataImage* image = ImgSerialize(s.release());
    EXPECT_EQ(image == nullptr, c.line != 0);
    ImgFree(image);
  }
}

// Paper rows, tray papers and font pairs need an option of their kind; on
// another kind's option they build nothing (the option has no room for
// them in the image).
TEST(DfParseFeatures, OptionDataNeedsTheFeaturesKind) {
  // StapleLeft exists and each statement is well formed by itself, so what makes them build
  // nothing is the feature being PickOne.
  StatePtr s = Parse(
      "*OpenUI *ZPD_zdmStapleType: PickOne\n"
      "*ZPD_zdmStapleType StapleLeft: \"L\"\n"
      "*PageValue x StapleLeft: Dpi600 Portrait \"1 2 3 4\"\n"
      "*PageMMValue x StapleLeft: \"100 200\"\n"
      "*SlotPaper x StapleLeft: { A4 }\n"
      "*TTFS x StapleLeft: IDList { { \"a\" \"b\" } }\n"
      "*CloseUI\n");
  ASSERT_TRUE(s);
  const DfOptionNode* o = DfFindOption(DfFindFeature(s.get(), kStapleKey)->options, kStapleLeft);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->firstRow, nullptr);
  EXPECT_EQ(o->paperWidth, 0);
  EXPECT_EQ(o->paperCount, 0);
  EXPECT_EQ(o->pairCount, 0);
}

TEST(DfParseFeatures, SlotPaperLists) {
  struct Case {
    const char* value;
    std::vector<int> papers;
  } cases[] = {
      {"{ A4 Letter }", {kA4, kLetter}},
      {"{ A4 Nope Letter }", {}},
      {"{ }", {}},
      {"{A4 A3}", {kA4, kA3}},
      {"A4", {}},
  };
  for (const Case& c : cases) {
    StatePtr s = Parse(std::string("*OpenUI *ZPD_zdmInputTray: PickSlot\n*ZPD_zdmInputTray Tray1: \"\"\n"
                                   "*SlotPaper x Tray1: ") +
                       c.value + "\n*CloseUI\n");
    ASSERT_TRUE(s);
    const DfOptionNode* o = DfFindOption(DfFindFeature(s.get(), kTrayKey)->options, kTray1);
    // Without papers the pointer is null and the count 0; a range from null to null + 0 is valid
    // and gives an empty vector.
    std::vector<int> got(o->papers, o->papers + o->paperCount);
    // A list with one unknown paper is dropped entirely, even the papers before it, unlike an
    // IDList, which keeps what it had read.
    EXPECT_EQ(got, c.papers) << c.value;
    EXPECT_EQ(o->papers == nullptr, c.papers.empty()) << c.value;
  }
}

TEST(DfParseFeatures, TtfsStopsAtTheFirstIncompleteGroup) {
  struct Case {
    const char* value;
    int pairs;
  } cases[] = {
      {"IDList { { \"a\" \"b\" } { \"c\" \"d\" } }", 2},
      {"IDList { { \"a\" \"b\" } { \"c\" } { \"e\" \"f\" } }", 1},
      {"IDList { { \"a\" \"b\" x } }", 0},
      {"IDList { { \"a\" \"b\" } x }", 1},
      {"List { { \"a\" \"b\" } }", 0},
  };
  for (const Case& c : cases) {
    StatePtr s = Parse(std::string("*OpenUI *ZPD_zdmFontTable: FontTbl\n*ZPD_zdmFontTable Arial: \"\"\n"
                                   "*TTFS x Arial: ") +
                       c.value + "\n*CloseUI\n");
    ASSERT_TRUE(s);
    const DfOptionNode* o = DfFindOption(DfFindFeature(s.get(), kFontTblKey)->options, kArial);
    // A pair counts once its group is closed with exactly two strings. The first group that breaks
    // this ends the list: after { "c" } the complete pair "e" "f" is not read any more, and a
    // stray word inside the first group leaves none.
    EXPECT_EQ(o->pairCount, c.pairs) << c.value;
  }
}

TEST(DfParseFeatures, OptionCommandForms) {
  struct Case {
    const char* value;
    const char* prefix;
    const char* suffix;
  } cases[] = {
      {"{ \"pre\" \"post\" }", "pre", "post"},
      {"{ \"pre\" }", "pre", nullptr},
      {"{ \"pre\"}", "pre", nullptr},
      {"\"pre\" \"post\"", nullptr, nullptr},  // no brace: unchanged
      {"{ \"\" \"post\" }", nullptr, nullptr},  // an empty prefix is found again as the suffix
  };
  for (const Case& c : cases) {
    StatePtr s = Parse(std::string("*OpenUI *ZPD_zdmDuplex: Boolean\n*OptionCommand: ") + c.value + "\n*CloseUI\n");
    ASSERT_TRUE(s);
    const DfUiRecord* r = DfFindFeature(s.get(), kDuplexKey);
    // A record without a command pair and a pair without this string count as the same here. Str
    // turns null into a visible text, so both sides can be compared and printed.
    EXPECT_EQ(Str(r->commands ? r->commands->prefix : nullptr), Str(c.prefix)) << c.value;
    EXPECT_EQ(Str(r->commands ? r->commands->suffix : nullptr), Str(c.suffix)) << c.value;
  }
}

TEST(DfParseFeatures, LaterRecordWithTheSameItemIdTakesTheSlot) {
  StatePtr s = Parse(
      "*OpenUI *ZPD_zdmDuplex: Boolean\n*CloseUI\n"
      "*OpenUI *ZPD_wdmFinisherKit: Boolean\n*CloseUI\n"
      "*OpenUI *ZPD_zdmDuplex: Boolean\n*CloseUI\n");
  ASSERT_TRUE(s);
  const DfUiRecord* first = DfFindFeature(s.get(), kDuplexKey);
  // The slot goes to the latest record with that item id, while the look-up by key still gives the
  // first. With two records of one feature the two ways of finding it therefore differ.
  EXPECT_NE(s->header->slots[DfSlotIndex(kDuplexItem)], first);
  EXPECT_EQ(s->header->slots[DfSlotIndex(kDuplexItem)], s->header->lastFeature);
  // The slot table holds three runs of item ids one behind the other: the low ids, then those from
  // 10001, then 697 up to 1543 in the last slot. The ids 0, 1544 and 10435 lie outside the runs
  // and give -1.
  EXPECT_EQ(DfSlotIndex(kExtItem), static_cast<int>(DF_SLOTS_LOW + kExtItem - 10001));
  EXPECT_EQ(s->header->slots[DfSlotIndex(kExtItem)], DfFindFeature(s.get(), kExtKey));
  EXPECT_EQ(DfSlotIndex(697), static_cast<int>(DF_SLOTS_LOW + DF_SLOTS_EXT));
  EXPECT_EQ(DfSlotIndex(1543), static_cast<int>(DF_SLOT_COUNT - 1));
  EXPECT_EQ(DfSlotIndex(0), -1);
  EXPECT_EQ(DfSlotIndex(1544), -1);
  EXPECT_EQ(DfSlotIndex(10435), -1);
}

TEST(DfParseFeatures, ParseDefaults) {
  StatePtr s = Parse(Fixture("features_every_kind.zpd"));
  ASSERT_TRUE(s);
  const DfParseHeader* h = s->header;
  // For the pick types the stored position is turned back into the option's id: position 1 of the
  // paper list gives A4. Boolean and Numeric give the value itself, and String gives its value id.
  EXPECT_EQ(DfGetParseDefault(kPaperItem, h), kA4);
  EXPECT_EQ(DfGetParseDefault(kTrayItem, h), kTray2);
  EXPECT_EQ(DfGetParseDefault(kDuplexItem, h), 1);
  EXPECT_EQ(DfGetParseDefault(kScaleItem, h), 100);
  EXPECT_EQ(DfGetParseDefault(kUserItem, h), kUserDefault);
  EXPECT_EQ(DfGetParseDefault(kStapleItem, h), 0);  // PickMany has no default
  // The far item has no slot, the orientation item has a slot but no record in this fixture, and
  // id 0 is no item. All answer 0, so 0 can also mean that there is nothing to ask.
  EXPECT_EQ(DfGetParseDefault(kFarItem, h), 0);
  EXPECT_EQ(DfGetParseDefault(kOrientItem, h), 0);
  EXPECT_EQ(DfGetParseDefault(0, h), 0);
}

// ---------------------------------------------------------------------------
// Command strings, groups and fonts

TEST(DfParseCommands, CommandStrings) {
  StatePtr s = Parse(
      "*CommandString 12=Reset: \"<1B>E\"\n"
      "*CommandString 12: \"second\"\n"
      "*CommandString 13: \"\"\n"
      "*CommandString 14: \"<00>x\"\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->stats.refused, 1u);  // the empty one
  const CommandStringEntry* e = DfFindCommandString(s.get(), 12);
  // The digits before `=Reset` are the id. The second string for 12 is not counted as refused, yet
  // the look-up still gives the first one.
  ASSERT_NE(e, nullptr);
  // The literal is split because "\x1bE" would be read as one longer hexadecimal escape.
  EXPECT_STREQ(e->text, "\x1b" "E");
  // The length counts the closing zero: the bytes 1B and E and the zero make 3.
  EXPECT_EQ(e->length, 3u);
  EXPECT_EQ(DfFindCommandString(s.get(), 13), nullptr);
  const CommandStringEntry* z = DfFindCommandString(s.get(), 14);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->length, 3u);
  // The text begins with a zero byte, so comparing it as a C string would see nothing. Both sides
  // are given their length, as code that sends such a string must do with `length`.
  EXPECT_EQ(std::string(z->text, 2), std::string("\0x", 2));
}

TEST(DfParseCommands, GroupsAndNestedLists) {
  StatePtr s = Parse(Fixture("command_groups.zpd"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->stats.refused, 0u);
  EXPECT_EQ(s->stats.unknownNames, 0u);
  DfCommandList* const* g = s->header->groups;
  const DfCommandList* job = g[DF_GROUP_JOBSTART];
  ASSERT_NE(job, nullptr);
  // A judge reference of 0 means that the list has no condition, and its then-branch holds the
  // entries.
  EXPECT_EQ(job->judgeRef, 0u);
  const DfCommandNode* n = job->first;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, DF_CMD_STRING);
  EXPECT_EQ(n->stringId, 1u);
  n = n->next;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, DF_CMD_FEATURE);
  EXPECT_EQ(n->featureKey, kDuplexKey);
  EXPECT_EQ(n->variant, 0);
  n = n->next;
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->kind, DF_CMD_LIST);
  EXPECT_EQ(n->next, nullptr);
  const DfCommandList* cond = n->list;
  // A reference carries a tag besides the number, so DfRefId is needed to get the bare id. The
  // reference below is compared whole, tag and number together.
  EXPECT_EQ(DfRefId(cond->judgeRef), 1);  // by name: DuplexOn
  ASSERT_NE(cond->first, nullptr);
  EXPECT_EQ(cond->first->stringId, 3u);
  // ElseIf: the else branch is one nested list judged by Judge 2, whose own
  // else branch is the Else.
  ASSERT_NE(cond->elseFirst, nullptr);
  ASSERT_EQ(cond->elseFirst->kind, DF_CMD_LIST);
  EXPECT_EQ(cond->elseFirst->next, nullptr);
  // An if / else-if / else comes out as two lists: the else branch of the first holds one node
  // with the second list, whose own else branch holds the final entries. Each further ElseIf would
  // add one level.
  const DfCommandList* elseIf = cond->elseFirst->list;
  EXPECT_EQ(elseIf->judgeRef, RULE_TAG_JUDGE + 2);
  EXPECT_EQ(elseIf->first->stringId, 4u);
  ASSERT_NE(elseIf->elseFirst, nullptr);
  EXPECT_EQ(elseIf->elseFirst->kind, DF_CMD_FONTS);

  const DfCommandList* page = g[DF_GROUP_PAGESTART];
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->first->kind, DF_CMD_LIST);
  EXPECT_EQ(page->first->list->judgeRef, 0u);  // NULL: unconditional
  EXPECT_EQ(g[DF_GROUP_PAGEEND]->first->stringId, 4u);
  EXPECT_EQ(g[DF_GROUP_JOBEND]->first->stringId, 2u);
  EXPECT_EQ(g[DF_GROUP_DOCRESET]->first->stringId, 1u);
}

TEST(DfParseCommands, GroupEdgeCases) {
  struct Case {
    const char* name;
    std::string text;
    // The group read back after parsing. For the unknown group name it is JobStart, which must
    // still be without a list.
    int group;
    std::vector<int> kinds;  // then-branch kinds; empty = no list
  } cases[] = {
      {"UnknownGroupChangesNothing", "*CommandGroup: JobMiddle { Type : FontType }\n", DF_GROUP_JOBSTART, {}},
      {"SecondReplacesFirst",
       "*CommandGroup: JobStart { Type : FontType }\n*CommandGroup: JobStart { Type : StringType 5 }\n",
       DF_GROUP_JOBSTART, {DF_CMD_STRING}},
      {"StringTypeZeroDropped", "*CommandGroup: PageEnd { Type : StringType 0\n Type : FontType }\n",
       DF_GROUP_PAGEEND, {DF_CMD_FONTS}},
      {"EmptyListIsNone", "*CommandGroup: PageEnd { }\n", DF_GROUP_PAGEEND, {}},
      {"UnknownEntryEndsBranch", "*CommandGroup: PageEnd { Type : FontType\n Bogus : x\n Type : FontType }\n",
       DF_GROUP_PAGEEND, {DF_CMD_FONTS}},
      {"UnknownTypeDropped", "*CommandGroup: PageEnd { Type : OtherType\n Type : FontType }\n",
       DF_GROUP_PAGEEND, {DF_CMD_FONTS}},
      {"UnknownFeatureSkipsItsLine",
       "*CommandGroup: PageEnd { Type : GroupType ZPD_Nope 3\n Type : FontType }\n", DF_GROUP_PAGEEND,
       {DF_CMD_FONTS}},
      {"ColonGluedToEntryWord", "*CommandGroup: PageEnd { Type: FontType : StringType 7 }\n", DF_GROUP_PAGEEND,
       {DF_CMD_STRING}},
      // The brace glued to the last word is that word's end, not the
      // list's: the list runs on to the end of the value.
      {"BraceGluedToWord", "*CommandGroup: PageEnd { Type : StringType 7}\n", DF_GROUP_PAGEEND,
       {DF_CMD_STRING}},
      {"CommandWithoutBraceNotStored", "*CommandGroup: PageEnd { Type : FontType\n Command : NULL }\n",
       DF_GROUP_PAGEEND, {DF_CMD_FONTS}},
  };
  // A dropped entry, such as an unknown type or string number 0, lets the branch go on, while an
  // unknown entry word ends it. In "Type: FontType : StringType 7" the first colon is used up as
  // the end of the word, so the entry's value is taken after the next colon and FontType is passed
  // over.
  for (const Case& c : cases) {
    StatePtr s = Parse(c.text);
    ASSERT_TRUE(s) << c.name;
    const DfCommandList* list = s->header->groups[c.group];
    std::vector<int> kinds;
    // An empty group leaves a null list, so every reader of a group has to test the pointer before
    // it looks at the first node.
    if (list)
      for (const DfCommandNode* n = list->first; n; n = n->next) kinds.push_back(n->kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }
}

TEST(DfParseCommands, GroupTypeVariantOnTheSameLineOnly) {
  StatePtr s = Parse(
      "*CommandGroup: JobStart {\n"
      "  Type : GroupType ZPD_zdmDuplex 2\n"
      "  Type : GroupType ZPD_zdmScale\n"
      "  Type : StringType 9\n"
      "}\n");
  ASSERT_TRUE(s);
  const DfCommandNode* n = s->header->groups[DF_GROUP_JOBSTART]->first;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->variant, 2);
  ASSERT_NE(n->next, nullptr);
  EXPECT_EQ(n->next->featureKey, kScaleKey);
  // The search for a variant number stops at the end of the line. If it ran on, it would take
  // words from the next entry, and the StringType 9 checked below would be lost.
  EXPECT_EQ(n->next->variant, 0);
  ASSERT_NE(n->next->next, nullptr);
  EXPECT_EQ(n->next->next->stringId, 9u);
}

// Command lists nest through Command entries and ElseIf chains; the parser,
// the image writer and the job-header walker all recurse over them, so a
// file cannot make the nesting unbounded.
TEST(DfParseCommands, NestingIsBounded) {
  std::string deep = "*CommandGroup: JobStart {\n";
  // This text nests through the then-branches, one list inside the other, and the one below
  // through else branches, one level for each ElseIf. The two ways of going deeper need the same
  // bound.
  for (int i = 0; i < 5000; ++i) deep += "Command : NULL {\n";
  deep += "Type : FontType\n";
  for (int i = 0; i < 5000; ++i) deep += "}\n";
  deep += "}\n";
  std::string chain = "*Judge 1: 1\n*CommandGroup: JobStart {\nCommand : Judge1 { Type : FontType }\n";
  for (int i = 0; i < 5000; ++i) chain += "ElseIf : Judge1 { Type : FontType }\n";
  chain += "}\n";
  for (const std::string& text : {deep, chain}) {
    StatePtr s = Parse(text);
    // Nesting past the bound does not fail the parse: a state comes back with the lists cut to a
    // limited depth.
    ASSERT_TRUE(s);
    int depth = 0;
    for (const DfCommandList* l = s->header->groups[DF_GROUP_JOBSTART]; l;) {
      ++depth;
      // The walk follows a list at the head of the then-branch and otherwise one at the head of
      // the else branch. In the chain text the then-branch begins with a font entry, so the walk
      // moves on through the else side.
      const DfCommandNode* n = l->first && l->first->kind == DF_CMD_LIST ? l->first
                               : l->elseFirst && l->elseFirst->kind == DF_CMD_LIST ? l->elseFirst
                                                                                     : nullptr;
      l = n ? n->list : nullptr;
    }
    EXPECT_LE(depth, 66);
  }
}

TEST(DfParseCommands, FontLists) {
  struct Case {
    const char* value;
    std::vector<int> ids;
  } cases[] = {
      {"IDList { { \"Courier\" 1 } { \"Gothic\" 22 } }", {1, 22}},
      {"IDList { { \"Courier\" 1 } { 2 } }", {1}},
      {"IDList { { \"Courier\" 1 x } }", {}},
      {"IDList { { \"NoId\" } }", {0}},
      {"{ { \"Courier\" 1 } }", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // The first statement leaves a font with id 9. A later statement replaces the table even when
    // its own value is empty or malformed, so 9 must not appear in any case.
    StatePtr s = Parse(std::string("*DeviceFonts: IDList { { \"old\" 9 } }\n*DeviceFonts: ") + c.value + "\n");
    ASSERT_TRUE(s);
    const DfParseHeader* h = s->header;
    std::vector<int> ids;
    for (int i = 0; i < h->deviceFontCount; ++i) ids.push_back(h->deviceFonts[i].id);
    // A group without a name ends the list and keeps the fonts before it, a group with a stray
    // word after the number is not stored, and a name without a number is stored with id 0.
    EXPECT_EQ(ids, c.ids) << c.value;
    EXPECT_EQ(h->deviceFonts == nullptr, c.ids.empty()) << c.value;
  }
}

// ---------------------------------------------------------------------------
// Dispatch

TEST(DfDispatch, KeywordTableOrderAndUnknownKeywords) {
  const char* expected[] = {"FileVersion", "OpenUI", "CloseUI", "NumericValue", "StringValue", "PageValue",
                            "PageMMValue", "SlotPaper", "OptionCommand", "CommandGroup", "DeviceFonts",
                            "FontCartridge", "TTFS", "CommandString", "Judge", "Item", "Action",
                            "Transact", "AlertAction", "Alert", "Exclusive", "UIResDLLName",
                            "ExcDepDLLName"};
  // The order is checked and not just the contents, because the parser's keyword hint is a place
  // in this table. The entry after the last keyword is null and ends it.
  for (int i = 0; i < DF_KEYWORD_COUNT; ++i) EXPECT_STREQ(DfKeywordTable[i].keyword, expected[i]);
  EXPECT_EQ(DfKeywordTable[DF_KEYWORD_COUNT].keyword, nullptr);

  StatePtr s = Parse("*Bogus: 1\n*FileVersion: 1\n*FileVersion: 2\n*fileversion: 3\n*CloseUI\n*NumericValue: 5\n");
  ASSERT_TRUE(s);
  // Refused statements count as statements too. Keywords are told apart by case, and a CloseUI or
  // NumericValue outside a block is accepted without effect, which leaves two refusals.
  EXPECT_EQ(s->stats.statements, 6u);
  EXPECT_EQ(s->stats.refused, 2u);  // Bogus and the lower-case keyword
  // A second FileVersion replaces the first, and the refused lower-case one changes nothing.
  EXPECT_EQ(std::u16string(s->header->fileVersion), u"2");
  // NumericValue stands at place 3 of the table, and the hint is one past it.
  EXPECT_EQ(s->keywordHint, 4);  // NumericValue remembered (outside a block it builds nothing)
}

}  // namespace
}  // namespace dftest

namespace dftest {
namespace {

// Writes `bytes` to a file of the stand-in machine.
bool WriteFileBytes(const char16_t* path, const std::string& bytes) {
  // CREATE_ALWAYS empties a file that is already there, so a shorter text does not keep the tail
  // of a longer one from an earlier case. The share mode of 0 keeps others from opening the file
  // until the handle is closed.
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  // Nothing is written for an empty text; `done` then stays 0 and still equals the size in the
  // final check.
  BOOL ok = bytes.empty() || WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(h);
  return ok && done == bytes.size();
}

TEST(DfParseFile, MappedFileParsesLikeTheBytes) {
  // The result is not looked at, because the tests use the same directory and it may already
  // exist.
  CreateDirectoryW(u"C:\\drv", nullptr);
  std::string text = Fixture("features_every_kind.zpd");
  ASSERT_TRUE(WriteFileBytes(u"C:\\drv\\MODEL.ZPD", text));
  StatePtr fromFile(DfParseFile(u"C:\\drv\\MODEL.ZPD", Vocabulary()));
  ASSERT_TRUE(fromFile);
  StatePtr fromBytes = Parse(text);
  // Reading through the file has to build the same model as the bytes in memory, so the summaries
  // of both are compared instead of single values.
  EXPECT_EQ(Fingerprint(fromFile.get()), Fingerprint(fromBytes.get()));
  WCHAR version[16] = {};
  EXPECT_EQ(DfPeekFileVersion(u"C:\\drv\\MODEL.ZPD", version), 1);
  EXPECT_EQ(std::u16string(version), u"9.00");
}

// The version of a file is the one of its bytes wherever its statement lies:
// at the top, cut by the end of the first kilobyte (the keyword, the value,
// or ended by that kilobyte's last byte) or far after it.
TEST(DfPeekFileVersion, FileAnswersAsItsBytesWhereverTheStatementLies) {
  // Comment lines up to `at` bytes, then the statements.
  auto at = [](size_t at, const std::string& statements) {
    // Each full comment line is 40 bytes: 3, then 36 times x, and the line end. The loop stops
    // while at least 40 bytes are still to fill, for any `at` from 80 up, so the closing line has
    // room.
    std::string text;
    while (text.size() + 80 <= at) text += "*% " + std::string(36, 'x') + "\n";
    // The closing line is 2 bytes, the filling and a line end, which is why 3 are taken off. For
    // 1012 the loop stops at 960 and this line takes the other 52, so the statements begin at
    // exactly `at`.
    text += "*%" + std::string(at - text.size() - 3, 'y') + "\n";
    return text + statements;
  };
  // Each offset sets what the first 1024 bytes end with. From 1012, "*FileVersion" takes 12 bytes
  // and the X falls just outside; from 1007 the value is cut to "9.0"; from 1005 the 19 bytes of
  // the statement end on the last byte. The quoted text from 1000 holds a line end and runs across
  // the edge.
  struct Case {
    const char* name;
    std::string text;
    std::u16string expected;
  } cases[] = {
      {"Top", "*FileVersion: 9.00\n*Other: x\n", u"9.00"},
      {"KeywordCut", at(1024 - 12, "*FileVersionX: 7\n*FileVersion: 2\n"), u"2"},
      {"ValueCut", at(1024 - 17, "*FileVersion: 9.00\n"), u"9.00"},
      {"EndsAtTheKilobyte", at(1024 - 19, "*FileVersion: 3.00\n*Other: x\n"), u"3.00"},
      {"QuotedLinesAcross", at(1000, "*Other: \"a\n" + std::string(60, 'b') + "\"\n*FileVersion: 4\n"), u"4"},
      {"FarAfter", at(5000, "*FileVersion: 5.10\n"), u"5.10"},
      {"NoneInAShortFile", "*Other: x\n", u"keep"},
      {"None", at(3000, "*Other: x\n"), u"keep"},
  };
  CreateDirectoryW(u"C:\\drv", nullptr);
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(u"C:\\drv\\PEEK.ZPD", c.text)) << c.name;
    // Both buffers start with a text of their own, so a case without a version shows that they
    // were left alone and not emptied.
    WCHAR fromFile[16] = u"keep";
    WCHAR fromBytes[16] = u"keep";
    // The call answers 1 even for files without a version statement, so the result does not tell
    // whether a version was found; the buffer does.
    EXPECT_EQ(DfPeekFileVersion(u"C:\\drv\\PEEK.ZPD", fromFile), 1);
    DfPeekFileVersionBuffer(c.text.data(), c.text.size(), fromBytes);
    EXPECT_EQ(std::u16string(fromFile), c.expected) << c.name;
    EXPECT_EQ(std::u16string(fromBytes), c.expected) << c.name;
  }
}

TEST(DfParseFile, EmptyOrMissingFileGivesNoState) {
  CreateDirectoryW(u"C:\\drv", nullptr);
  ASSERT_TRUE(WriteFileBytes(u"C:\\drv\\EMPTY.ZPD", ""));
  // An empty file, a missing one and a null path all give null and no partial state, so a caller
  // needs one check for the three.
  EXPECT_EQ(DfParseFile(u"C:\\drv\\EMPTY.ZPD", Vocabulary()), nullptr);
  EXPECT_EQ(DfParseFile(u"C:\\drv\\MISSING.ZPD", Vocabulary()), nullptr);
  EXPECT_EQ(DfParseFile(nullptr, Vocabulary()), nullptr);
  WCHAR version[16] = u"keep";
  // A missing file answers 1 as well and leaves the buffer as it was, so the caller has to fill it
  // beforehand with something it can recognise.
  EXPECT_EQ(DfPeekFileVersion(u"C:\\drv\\MISSING.ZPD", version), 1);
  EXPECT_EQ(std::u16string(version), u"keep");
}

}  // namespace
}  // namespace dftest
