// Tests of the data-file tokenizer: character classes, statement shapes,
// quoting and continuation lines, every syntax error, the string decoder
// and the version peek.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datafile/df_alloc.h"
#include "datafile/tokenizer.h"
#include "parse_helpers.h"

namespace {

// ---------------------------------------------------------------------------
// Character classes

// The classes as the grammar states them, character by character.
uint8_t ExpectedClass(int c) {
  // The test for zero comes first because strchr also matches the terminator of the set; without
  // it, byte 0 would count as a member of every set.
  auto in = [c](const char* set) { return c != 0 && strchr(set, c) != nullptr; };
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  bool digit = c >= '0' && c <= '9';
  // These seven characters may stand in both a keyword and an option, so both class rules below
  // share the one list.
  const char* both = "@[\\]^_`";
  uint8_t bits = 0;
  if (digit) bits |= CC_DIGIT;
  if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) bits |= CC_HEXLETTER;
  if (c == '\r' || c == '\n') bits |= CC_EOL;
  if (c == '\t' || c == ' ') bits |= CC_BLANK;
  // Neither ':' nor '/' is in this set. That is why "*Key a:b: v" ends its option after "a" and
  // takes "b: v" as the value, and why "opt/Text" is no single option.
  if (letter || digit || in("!\"#$%&'()*+,-.;<=>?{|}~") || in(both)) bits |= CC_OPTION;
  // The slash belongs to keywords but not to options, the one character that does so.
  if (letter || digit || c == '/' || in(both)) bits |= CC_KEYWORD;
  // The delimiters overlap the option set: '"' gets both CC_OPTION and CC_DELIM, while '!', '+',
  // '-' and '~' are option characters only. The bits are therefore independent flags, not one
  // class per byte.
  if (in(":/\t \r\n\"#$%&'()*,.;<=>?{|}")) bits |= CC_DELIM;
  return bits;
}

TEST(DfCharClass, MatchesTheGrammarForEveryByte) {
  // The whole bit set is compared, so a surplus class fails like a missing one. Byte 0 and the
  // bytes from 0x80 up are in no class and must read 0.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(DfCharClass[c], ExpectedClass(c)) << "byte 0x" << std::hex << c;
}

// ---------------------------------------------------------------------------
// Statements

struct Stmt {
  int result;
  std::string keyword, option1, option2, value;
  // Needed by EXPECT_EQ on whole vectors of statements, which compares them element by element and
  // so checks their number and order as well.
  bool operator==(const Stmt& o) const {
    return result == o.result && keyword == o.keyword && option1 == o.option1 && option2 == o.option2 &&
           value == o.value;
  }
};

// Lets a failed vector comparison print the statements in readable form. The quotes around each
// part make an empty text or a trailing blank visible.
std::ostream& operator<<(std::ostream& os, const Stmt& s) {
  return os << "{" << s.result << " '" << s.keyword << "' '" << s.option1 << "' '" << s.option2 << "' '"
            << s.value << "'}";
}

// Every statement read until the end (result 1), syntax errors as {3}.
std::vector<Stmt> ReadAll(const std::string& input, int* last = nullptr) {
  // The statements are copied into strings of their own, because the next read reuses the token
  // buffers and they are freed before the return.
  std::vector<Stmt> out;
  DfLineTokens* tokens = DfTokensCreate();
  DfStream* stream = DfOpenStreamOnBuffer(input.data(), input.size());
  int r;
  // A syntax error does not end the loop: the tokenizer can go on from a later line, and the
  // recovery is part of what the cases check. Any other result except DF_OK stops it.
  while ((r = DfReadStatement(tokens, stream)) == DF_OK || r == DF_SYNTAX) {
    // The tokens may hold a half-read statement after an error, so their texts are left out and
    // each error compares equal to kSyntax.
    if (r == DF_SYNTAX)
      out.push_back({3, "", "", "", ""});
    else
      out.push_back({0, tokens->keyword.text, tokens->option1.text, tokens->option2.text,
                     std::string(tokens->value.text, tokens->value.length)});
  }
  // Passes on the result that ended the loop, which tells a regular end of the input (DF_EOF) from
  // one inside an open string or bracket (DF_CUT).
  if (last) *last = r;
  DfCloseStream(stream);
  DfTokensFree(tokens);
  return out;
}

// One row of the statement table. A row that leaves out the last member expects DF_EOF, so only
// the cut inputs have to name their result.
struct StatementCase {
  const char* name;
  std::string input;
  std::vector<Stmt> expected;
  int last = DF_EOF;  // what the read after the last statement answers
};

// Must equal what ReadAll records for an error, and must stay above kStatementCases: objects of
// one source file are initialized in order of definition, and the table copies this one.
const Stmt kSyntax = {3, "", "", "", ""};

// GoogleTest finds this overload through the namespace of the type and prints the row's name
// instead of its raw bytes.
void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.name; }

class StatementShapes : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StatementShapes, ReadsExpectedStatements) {
  const StatementCase& c = GetParam();
  int last = -1;
  // This call has to come before the check of last, which it fills in.
  EXPECT_EQ(ReadAll(c.input, &last), c.expected);
  EXPECT_EQ(last, c.last);
}

// Each row gives a name, the input, the expected statements and, if need be, the final result. In
// "*Key: { )\n*B: w\n}\n" the ')' closes nothing, so the first statement is an error; reading
// resumes on the next line with *B, and the lone "}" is then skipped as a text line. Errors thus
// cost one statement, not the rest of the file.
const StatementCase kStatementCases[] = {
    {"Plain", "*Key: value\n", {{0, "Key", "", "", "value"}}},
    {"CommentLine", "*% a comment: x\n*Key: v\n", {{0, "Key", "", "", "v"}}},
    {"LeadingBlankIgnoresLine", " *Key: v\n*B: w\n", {{0, "B", "", "", "w"}}},
    {"TextLineIgnored", "text *Key: v\n*B: w\n", {{0, "B", "", "", "w"}}},
    {"KeywordAlone", "*Key\n*B: w\n", {{0, "Key", "", "", ""}, {0, "B", "", "", "w"}}},
    {"KeywordThenBlankIsError", "*Key \n*B: w\n", {kSyntax, {0, "B", "", "", "w"}}},
    {"OneOption", "*OpenUI *ZPD_x: PickOne\n", {{0, "OpenUI", "*ZPD_x", "", "PickOne"}}},
    {"TwoOptions", "*PageValue x A4: 600\n", {{0, "PageValue", "x", "A4", "600"}}},
    {"OptionGluedToKeyword", "*Key*Opt: v\n", {{0, "Key", "*Opt", "", "v"}}},
    {"OptionsTakePunctuation", "*Key a=b+c!: v\n", {{0, "Key", "a=b+c!", "", "v"}}},
    {"ThreeWordsIsError", "*Key a b c: v\n*B: w\n", {kSyntax, {0, "B", "", "", "w"}}},
    {"SlashAfterOptionIsError", "*Key opt/Text: v\n", {kSyntax}},
    {"SlashAsOptionIsError", "*Key /x: v\n", {kSyntax}},
    {"AsteriskBlankIsError", "* Key: v\n*B: w\n", {kSyntax, {0, "B", "", "", "w"}}},
    {"DoubleAsteriskIsError", "**Key: v\n", {kSyntax}},
    {"ColonEndsOption", "*Key a:b: v\n", {{0, "Key", "a", "", "b: v"}}},
    {"EmptyValue", "*Key:\n*B: w\n", {{0, "Key", "", "", ""}, {0, "B", "", "", "w"}}},
    {"LeadingBlanksSkippedTrailingKept", "*Key: \t v  \n", {{0, "Key", "", "", "v  "}}},
    {"CrLfLineEnds", "*A: 1\r\n*B: 2\r\n", {{0, "A", "", "", "1"}, {0, "B", "", "", "2"}}},
    {"CrOnlyLineEnds", "*A: 1\r*B: 2\r", {{0, "A", "", "", "1"}, {0, "B", "", "", "2"}}},
    {"BracesSpanLines", "*Key: { a\n*% kept\n}\n*B: w\n",
     {{0, "Key", "", "", "{ a\n*% kept\n}"}, {0, "B", "", "", "w"}}},
    {"QuotesSpanLines", "*Key: \"a\nb\"\n", {{0, "Key", "", "", "\"a\nb\""}}},
    {"BracketsSpanLines", "*Judge 1: (A\n== B)\n", {{0, "Judge", "1", "", "(A\n== B)"}}},
    {"PercentEscapesKeptRaw", "*Key: \"a%(b%)%{%}%\"\"\n", {{0, "Key", "", "", "\"a%(b%)%{%}%\"\""}}},
    {"BareBracketInQuotesIsError", "*Key: \"a(b\"\n*B: w\n", {kSyntax, {0, "B", "", "", "w"}}},
    {"BareBraceInQuotesIsError", "*Key: \"a}b\"\n", {kSyntax}},
    {"PercentThenNewlineIsError", "*Key: \"a%\nb\"\n*B: w\n", {kSyntax, {0, "B", "", "", "w"}}},
    {"LeadingCloseBracketIsError", "*Key: )x\n", {kSyntax}},
    {"BraceInsideBracketsIsError", "*Key: ( { )\n", {kSyntax}},
    {"CloseBraceNeverOpenedIsError", "*Key: }\n", {kSyntax}},
    {"CloseBraceInsideBracketsIsError", "*Key: { ( } )\n", {kSyntax}},
    {"ErrorInBlockReadsRestAsStatements", "*Key: { )\n*B: w\n}\n", {kSyntax, {0, "B", "", "", "w"}}},
    {"HighBytesAreCharacters", "*Key: \"\xE9t\xE9\"\n", {{0, "Key", "", "", "\"\xE9t\xE9\""}}},
    {"LastLineWithoutNewlineDropped", "*A: 1\n*B: 2", {{0, "A", "", "", "1"}}},
    {"KeywordAtEndDropped", "*A: 1\n*B", {{0, "A", "", "", "1"}}},
    // The end of the file inside a value's string or brackets: the file was
    // cut, and the rest of it would be lost inside the value.
    {"EndInsideBlockIsCut", "*A: 1\n*B: {\n x\n", {{0, "A", "", "", "1"}}, DF_CUT},
    {"EndInsideQuotesIsCut", "*A: 1\n*B: \"@PJL SET\n*C: 3\n", {{0, "A", "", "", "1"}}, DF_CUT},
    {"EndAfterEscapeInQuotesIsCut", "*A: \"x%", {}, DF_CUT},
    {"EndInsideBracketsIsCut", "*Judge 1: (A ==", {}, DF_CUT},
    {"ClosedQuoteWithoutNewlineIsNoCut", "*A: \"x\"", {}, DF_EOF},
    {"EmptyInput", "", {}},
    {"OnlyLineBreaks", "\n\r\n\n", {}},
    {"AsteriskAtEnd", "*", {}},
};

// The row names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tokenizer, StatementShapes, ::testing::ValuesIn(kStatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Words and plain runs of a value are cut many bytes at a time: every byte
// value, at every place in and past the first blocks of sixteen, must end
// a keyword, an option and a plain run exactly where the class table says.
TEST(DfReadStatement, EveryByteEndsWordsAndValueRunsWhereTheClassesSay) {
  // One set of tokens serves all the reads, so text left over from an earlier, longer statement
  // would show up as a mismatch.
  DfLineTokens* tokens = DfTokensCreate();
  ASSERT_NE(tokens, nullptr);
  // Reads just the first statement. The stream is closed before the callers look at the tokens,
  // while the input string still exists.
  auto read = [tokens](const std::string& input) {
    DfStream* stream = DfOpenStreamOnBuffer(input.data(), input.size());
    const DfResult r = DfReadStatement(tokens, stream);
    DfCloseStream(stream);
    return r;
  };
  // Runs of up to 40 characters put the tested byte into the first, second and third block of
  // sixteen, and on both sides of each boundary between them.
  for (size_t k = 0; k <= 40; ++k) {
    for (int b = 1; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      // The class table serves as the measure here; DfCharClass.MatchesTheGrammarForEveryByte
      // checks the table itself.
      const auto cls = DfCharClass[b];
      SCOPED_TRACE(testing::Message() << "run of " << k << ", byte 0x" << std::hex << b);
      // Keyword: the run goes on through a keyword byte, else ends there.
      read("*" + std::string(k, 'A') + byte + "Z: v\n");
      // With k = 2, '/' gives the keyword "AA/Z" and ':' gives "AA". The result of the read is not
      // checked, since many of these bytes make the statement a syntax error, yet the keyword read
      // up to there must still be right.
      EXPECT_EQ(std::string(tokens->keyword.text),
                std::string(k, 'A') + ((cls & CC_KEYWORD) ? byte + "Z" : std::string()));
      // Option (a word begins with a letter, so a blank after it ends it).
      read("*Key a" + std::string(k, 'a') + byte + "z: v\n");
      // With k = 1, '+' gives "aa+z", whereas '/' ends the option at "aa" although it would have
      // continued a keyword.
      EXPECT_EQ(std::string(tokens->option1.text),
                "a" + std::string(k, 'a') + ((cls & CC_OPTION) ? byte + "z" : std::string()));
      // Value: a plain byte joins the run; each special byte has its effect.
      // (The run starts the value: blanks before it would be skipped.)
      const std::string run(k + 1, 'v');
      const DfResult r = read("*Key: " + run + byte + "w\n");
      const std::string value(tokens->value.text, tokens->value.length);
      switch (b) {
        case '\r':
        case '\n':
          EXPECT_EQ(r, DF_OK);
          // The line break is not part of the value, and the "w" behind it belongs to the next
          // line.
          EXPECT_EQ(value, run);
          break;
        case '"':
        case '(':
        case '{':
          EXPECT_EQ(r, DF_CUT);  // left open at the end of the input: the file is cut
          // Only the beginning is compared, because reading goes on past the opening character in
          // search of its partner.
          EXPECT_EQ(value.substr(0, run.size() + 1), run + byte);
          break;
        case ')':
        case '}':
          EXPECT_EQ(r, DF_SYNTAX);  // closes nothing
          // The offending character is still stored as the last one of the value, and nothing
          // after it is.
          EXPECT_EQ(value, run + byte);
          break;
        default:  // plain, and % outside quotes
          EXPECT_EQ(r, DF_OK);
          EXPECT_EQ(value, run + byte + "w");
          break;
      }
    }
  }
  DfTokensFree(tokens);
}

TEST(DfReadStatement, ValueLongerThanOneBufferIsReadWhole) {
  std::string big(3000, 'x');
  std::vector<Stmt> got = ReadAll("*Key: " + big + "\n*B: w\n");
  // Stops the test here if a statement is missing, as the lines below index both. The second one
  // shows that reading resumes properly after a long value.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].value, big);
  EXPECT_EQ(got[1].value, "w");
}

TEST(DfTokenAppend, GrowsByDoublingAndKeepsTheTerminator) {
  DfLineTokens* tokens = DfTokensCreate();
  ASSERT_NE(tokens, nullptr);
  DfTokenBuffer* b = &tokens->value;
  // The capacity counts characters without the terminator: exactly DF_TOKEN_CHUNK of them fit
  // before the buffer grows.
  EXPECT_EQ(b->capacity, DF_TOKEN_CHUNK);
  for (uint32_t i = 0; i < DF_TOKEN_CHUNK; ++i) ASSERT_TRUE(DfTokenAppend(b, 'a'));
  EXPECT_EQ(b->capacity, DF_TOKEN_CHUNK);
  // The first character beyond the full buffer triggers the growth, and the checks that follow
  // make sure it landed behind the old text with a zero after it.
  ASSERT_TRUE(DfTokenAppend(b, 'b'));
  EXPECT_EQ(b->capacity, 2 * DF_TOKEN_CHUNK);
  EXPECT_EQ(b->length, DF_TOKEN_CHUNK + 1);
  EXPECT_EQ(b->text[DF_TOKEN_CHUNK], 'b');
  EXPECT_EQ(b->text[DF_TOKEN_CHUNK + 1], 0);
  // Each further growth doubles, so a long statement is copied O(n) times.
  while (b->length < 2 * DF_TOKEN_CHUNK) ASSERT_TRUE(DfTokenAppend(b, 'c'));
  // The length is now exactly 2 * DF_TOKEN_CHUNK, so the buffer is full again and this append has
  // to double it to four chunks.
  ASSERT_TRUE(DfTokenAppend(b, 'd'));
  EXPECT_EQ(b->capacity, 4 * DF_TOKEN_CHUNK);
  EXPECT_EQ(b->text[2 * DF_TOKEN_CHUNK], 'd');
  EXPECT_EQ(b->text[2 * DF_TOKEN_CHUNK + 1], 0);
  DfTokensFree(tokens);
}

TEST(DfReadStatement, OutOfMemoryWhileGrowingEndsWithFour) {
  std::string input = "*Key: " + std::string(2000, 'x') + "\n";
  DfLineTokens* tokens = DfTokensCreate();
  DfStream* stream = DfOpenStreamOnBuffer(input.data(), input.size());
  // Set only after the tokens and the stream exist, so that the allocation that fails is the one
  // that enlarges the value buffer for the 2000 characters.
  DfAllocFailAfter(0);
  EXPECT_EQ(DfReadStatement(tokens, stream), DF_NO_MEMORY);
  // Turns the failure off again before anything else runs, so that it does not carry over into
  // later tests.
  DfAllocFailAfter(-1);
  DfCloseStream(stream);
  DfTokensFree(tokens);
}

TEST(DfTokensCreate, FailsCleanlyWhenAnyBufferCannotBeAllocated) {
  // n allocations succeed and the next one fails. The five rounds cover the token object and its
  // four buffers, keyword, option1, option2 and value, whichever of them is the one refused.
  for (long n = 0; n < 5; ++n) {
    DfAllocFailAfter(n);
    EXPECT_EQ(DfTokensCreate(), nullptr) << n;
  }
  DfAllocFailAfter(-1);
}

// ---------------------------------------------------------------------------
// String decoder

struct DecodeCase {
  // In a row, length counts the decoded bytes plus the terminator, or is 0 if nothing was decoded;
  // consumed counts input characters from the start of the text through the closing quote; next is
  // the character after those. For "\"@PJL<0D0A>\"}" that is 6 + 1 = 7, 1 + 4 + 6 + 1 = 12 and
  // '}'.
  const char* name;
  std::string input;
  std::string decoded;
  uint32_t length;
  uint32_t consumed;
  char next;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeStrings : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeStrings, DecodesInPlace) {
  const DecodeCase& c = GetParam();
  // The decoder overwrites its input, so each case works on a writable copy with a terminator of
  // its own.
  std::vector<char> text(c.input.begin(), c.input.end());
  text.push_back(0);
  // No row expects 99 or 'Z', so an output the decoder fails to set is noticed.
  uint32_t length = 99, consumed = 99;
  char next = 'Z';
  // The answer is 1 even for a text without a quote or with an unclosed one; only the outputs tell
  // these apart.
  EXPECT_EQ(DfDecodeString(text.data(), &length, &consumed, &next), 1);
  EXPECT_EQ(length, c.length);
  EXPECT_EQ(consumed, c.consumed);
  EXPECT_EQ(next, c.next);
  // With a length of 0 there is no text to compare, and length - 1 would wrap around to a huge
  // unsigned count.
  if (length) {
    EXPECT_EQ(std::string(text.data(), length - 1), c.decoded);
  }
}

// Inside <...> only two adjacent hex digits make a byte: "<1B 45>" gives two bytes, "<1 B 4 5>"
// none, and the odd 4 in "<1B4>" is dropped. The row with a zero byte passes an explicit size,
// since a plain literal would end at that byte.
const DecodeCase kDecodeCases[] = {
    {"Simple", "\"abc\" x", "abc", 4, 5, ' '},
    {"TextBeforeQuoteIgnored", "  pre \"a\"", "a", 2, 9, 0},
    {"PercentEscapes", "\"%\"%%%<%(\"", "\"%<(", 5, 10, 0},
    {"HexPair", "\"<1B45>\"", "\x1b\x45", 3, 8, 0},
    {"HexPairsWithBlankBetween", "\"<1B 45>\"", "\x1b\x45", 3, 9, 0},
    {"HexDigitsApartGiveNothing", "\"<1 B 4 5>\"", "", 0, 11, 0},
    {"HexOddDigitSkipped", "\"<1B4>z\"", "\x1bz", 3, 8, 0},
    {"HexZeroByteKept", "\"<00>x\"", std::string("\0x", 2), 3, 7, 0},
    {"PjlLineEnd", "\"@PJL<0D0A>\"}", "@PJL\r\n", 7, 12, '}'},
    {"LineBreaksDropped", "\"a\r\nb\nc\"", "abc", 4, 8, 0},
    {"EmptyString", "\"\" next", "", 0, 2, ' '},
    {"NoQuoteAtAll", "no quote", "", 0, 8, 0},
    {"Unterminated", "\"abc", "abc", 4, 4, 0},
    {"QuoteEndsHexMode", "\"<1B\" tail", "\x1b", 2, 5, ' '},
    {"UnterminatedHexMode", "\"<1B", "\x1b", 2, 4, 0},
    {"PercentAtEnd", "\"a%", "a", 2, 3, 0},
    {"SecondStringUntouched", "\"a\" \"b\"", "a", 2, 3, ' '},
};

INSTANTIATE_TEST_SUITE_P(Tokenizer, DecodeStrings, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Small predicates

TEST(DfPredicates, DigitsAndAlphanumerics) {
  // An empty text passes both predicates, so a caller that needs at least one character has to
  // check for that separately.
  struct Case {
    const char* text;
    int digits;
    int alnum;
  } cases[] = {
      {"", 1, 1}, {"0123456789", 1, 1}, {"12a", 0, 1}, {"abcXYZ09", 0, 1},
      {"-1", 0, 0}, {"1 2", 0, 0}, {"a_b", 0, 0}, {"\xE9", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DfIsAllDigits(c.text), c.digits) << c.text;
    EXPECT_EQ(DfIsAlphanumeric(c.text), c.alnum) << c.text;
  }
  EXPECT_EQ(DfHexDigitValue('a'), 10);
  EXPECT_EQ(DfHexDigitValue('F'), 15);
  EXPECT_EQ(DfHexDigitValue('7'), 7);
  // A character that is no hex digit yields 0 and no error, so the value alone cannot show whether
  // the digit was valid.
  EXPECT_EQ(DfHexDigitValue('g'), 0);
}

// ---------------------------------------------------------------------------
// Version peek

TEST(DfPeekFileVersion, FindsTheFirstVersionStatement) {
  // The version is taken as raw text, quotes included, and cut after 14 characters, which with the
  // terminator fits the 16-element buffer used below.
  struct Case {
    const char* name;
    std::string input;
    std::u16string expected;
  } cases[] = {
      {"First", "*FileVersion: 9.00\n*Judge 1: A\n", u"9.00"},
      {"AfterCommentsAndErrors", "*% c\n* bad\n*Other: x\n*FileVersion: 8.10\n", u"8.10"},
      {"FirstOfTwo", "*FileVersion: 1\n*FileVersion: 2\n", u"1"},
      {"QuotesKeptRaw", "*FileVersion: \"9.00\"\n", u"\"9.00\""},
      {"CutAtFourteen", "*FileVersion: 123456789012345678\n", u"12345678901234"},
      {"NoneLeavesBuffer", "*Other: x\n", u"keep"},
      {"LastLineUnterminatedLeavesBuffer", "*FileVersion: 9.00", u"keep"},
  };
  for (const Case& c : cases) {
    WCHAR version[16] = {};
    std::u16string keep = u"keep";
    // The buffer starts out as "keep", terminated by the zeros behind it, so the rows without a
    // complete version statement can prove that it was left untouched.
    std::copy(keep.begin(), keep.end(), version);
    // The result is 1 whether or not a version was found; only the buffer shows the difference.
    EXPECT_EQ(DfPeekFileVersionBuffer(c.input.data(), c.input.size(), version), 1);
    EXPECT_EQ(std::u16string(version), c.expected) << c.name;
  }
}

}  // namespace

namespace dftest {
namespace {

// The syntax corpus as one file: every statement shape of the table above
// in a row, so that each error's recovery is seen from the next line.
TEST(DfParseBuffer, SyntaxCorpusCountsEveryDroppedStatement) {
  StatePtr s = Parse(Fixture("syntax_shapes.zpd"));
  // Ends the test if parsing gave no state, because the checks below dereference it.
  ASSERT_TRUE(s);
  EXPECT_EQ(std::u16string(s->header->fileVersion), u"9.00");
  EXPECT_EQ(s->stats.statements, 7u);
  // Syntax errors and refusals are separate counts: a refused statement was read correctly, but
  // its keyword is unknown.
  EXPECT_EQ(s->stats.syntaxErrors, 10u);
  EXPECT_EQ(s->stats.refused, 6u);  // "Key" and friends are no keywords
  EXPECT_EQ(s->stats.firstDropped, 2u);
}

}  // namespace
}  // namespace dftest
