// DrvEscape: each escape's input and output, and the size checks that keep
// it inside the caller's buffers.
#include "device_fixture.h"
#include "devmode/doc_strings.h"
#include "settings/item_ids.h"

namespace {

// Runs each escape against an enabled device whose surface is locked, because DrvEscape finds its
// device through the surface object. Esc passes a test's buffers on, and the test then compares
// the return value with the output bytes, the Pdev and the items held by the fake settings engine.
// Fill patterns and odd start values in the buffers tell a refused call from one that wrote
// something.
class EscapeTest : public DeviceTest {
 protected:
  // The order matters: the base creates the engine device that Enable passes to DrvEnablePDEV, and
  // Surface needs the resulting Pdev before it can set so_.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Enable());
    ASSERT_NE(Surface(), nullptr);
  }
  // DrvEscape takes each size before its pointer; here the pointer comes first. The result is
  // unsigned, so a failure of -1 is compared as 0xFFFFFFFF.
  ULONG Esc(ULONG esc, const void* in, ULONG cjIn, void* out = nullptr, ULONG cjOut = 0) {
    return DrvEscape(so_, esc, cjIn, const_cast<void*>(in), cjOut, out);
  }
};

TEST_F(EscapeTest, QueryEscSupport) {
  // Each pair is an escape number and the expected answer. The answer is not just yes or no: 17
  // gives 999, the largest copy count it accepts. 19 gives 0 because pass-through is off in the
  // default settings.
  const std::pair<WORD, ULONG> cases[] = {
      {8, 1},   {17, 999}, {19, 0},   {20, 1},   {42, 1},  {111, 1}, {118, 1}, {121, 1},
      {122, 1}, {126, 1},  {127, 0},  {110, 0},  {140, 1}, {141, 1}, {142, 0}, {9, 0}};
  for (auto [esc, answer] : cases) EXPECT_EQ(Esc(8, &esc, 2), answer) << esc;
  WORD esc = 20;
  EXPECT_EQ(Esc(8, &esc, 1), 0u) << "input shorter than its 16 bits";
  EXPECT_EQ(Esc(8, nullptr, 2), 0u);
  EXPECT_EQ(Esc(99, nullptr, 0), 0u) << "unsupported escape";
}

TEST_F(EscapeTest, SetCopyCountClamps) {
  const std::pair<SHORT, LONG> cases[] = {{0, 1}, {-3, 1}, {5, 5}, {999, 999}, {5000, 999}};
  for (auto [count, copies] : cases) {
    // No clamped count can be -7, so a match proves the answer was written.
    LONG out = -7;
    EXPECT_EQ(Esc(17, &count, 2, &out, 4), 1u) << count;
    EXPECT_EQ(out, copies);
    // The count is kept twice, in the Pdev and in the settings item, and both must hold the
    // clamped value.
    EXPECT_EQ(pdev_->copies, copies);
    EXPECT_EQ(FakeItem(pdev_->context, ItemId::dmCopies), copies);
  }
  EXPECT_EQ(Esc(17, nullptr, 0), 0xFFFFFFFFu) << "no input";
  SHORT count = 3;
  EXPECT_EQ(Esc(17, &count, 1), 0xFFFFFFFFu) << "input too short";
  // This call leaves the copy count at 3, which the last check below relies on.
  EXPECT_EQ(Esc(17, &count, 2), 1u) << "output is optional";
  LONG out = -7;
  SetLastError(0);
  count = 9;
  // The answer is a 4-byte LONG, so 2 bytes can't hold it. The size has to be checked before the
  // count is stored, or copies would already be 9 when the call fails.
  EXPECT_EQ(Esc(17, &count, 2, &out, 2), 0u) << "output too small: nothing changes";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(out, -7);
  EXPECT_EQ(pdev_->copies, 3);
}

TEST_F(EscapeTest, OutputEscapesCheckCjOut) {
  struct Case {
    ULONG esc;
    ULONG need;  // bytes of the answer
  };
  // Text answers count their terminator: "ZEMA" needs 5 bytes and "zemaport.dll" 13. Escape 42
  // returns four 4-byte floats, hence 16.
  const Case cases[] = {{20, 5}, {42, 16}, {119, 2}, {120, 2}, {126, 2}, {140, 26}, {141, 13}};
  for (const Case& c : cases) {
    // Four guard bytes follow the answer. For escape 20 the buffer has 9 bytes, and out[5] must
    // keep its 0xEE.
    std::vector<BYTE> out(c.need + 4, 0xEE);
    // The size claims 64 bytes but the pointer is null, so checking cjOut alone is not enough.
    EXPECT_EQ(Esc(c.esc, nullptr, 0, nullptr, 64), 0u) << c.esc << " without output";
    SetLastError(0);
    EXPECT_EQ(Esc(c.esc, nullptr, 0, out.data(), c.need - 1), 0u) << c.esc << " one byte short";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << c.esc;
    EXPECT_EQ(out[0], 0xEE) << c.esc << ": nothing written";
    EXPECT_EQ(Esc(c.esc, nullptr, 0, out.data(), c.need), 1u) << c.esc;
    EXPECT_EQ(out[c.need], 0xEE) << c.esc << ": nothing past the answer";
  }
}

TEST_F(EscapeTest, OutputEscapeAnswers) {
  char text[32] = {};
  ASSERT_EQ(Esc(20, nullptr, 0, text, sizeof(text)), 1u);
  EXPECT_STREQ(text, "ZEMA");
  ASSERT_EQ(Esc(140, nullptr, 0, text, sizeof(text)), 1u);
  EXPECT_NE(strstr(text, " MASTER 1.66.07"), nullptr);
  ASSERT_EQ(Esc(141, nullptr, 0, text, sizeof(text)), 1u);
  // The buffer still holds the longer answer of escape 140, so this matches only if 141 writes its
  // own terminator.
  EXPECT_STREQ(text, "zemaport.dll");

  FLOATL units[4] = {-1, -1, -1, -1};
  ASSERT_EQ(Esc(42, nullptr, 0, units, sizeof(units)), 1u);
  EXPECT_EQ(units[0], 4760.0f);
  EXPECT_EQ(units[1], 6816.0f);
  EXPECT_EQ(units[2], 0.0f) << "no page open";
  // Setting the flag by hand stands for an open page; the same call must now answer 100 where it
  // gave 0.
  pdev_->flags |= kPdevPageOpen;
  ASSERT_EQ(Esc(42, nullptr, 0, units, sizeof(units)), 1u);
  EXPECT_EQ(units[2], 100.0f);
  EXPECT_EQ(units[3], 100.0f);

  GrItemSet(pdev_->context, ItemId::dmDefaultSource, 261);
  GrItemSet(pdev_->context, ItemId::zdmPrnMethod, 5);
  GrItemSet(pdev_->context, ItemId::zdmAPIUseFlag, 1);
  const std::pair<ULONG, SHORT> values[] = {{119, 261}, {120, 5}, {126, 1}};
  for (auto [esc, value] : values) {
    SHORT out = 0;
    ASSERT_EQ(Esc(esc, nullptr, 0, &out, 2), 1u);
    EXPECT_EQ(out, value) << esc;
  }
}

TEST_F(EscapeTest, TextEscapesReadOnlyCjIn) {
  struct Case {
    ULONG esc;
    WORD item;
  };
  const Case cases[] = {{111, ItemId::zdmUserCode},   {112, ItemId::zdmOwnerName},     {113, ItemId::zdmJOBPassword},
                        {114, ItemId::zdmUserID},     {115, ItemId::zdmDocumentName},  {116, ItemId::zdmTelNo},
                        {118, ItemId::zdmStoredPassword}, {123, ItemId::wdmAuthenticationUserName}, {124, ItemId::wdmAuthenticationNetworkKey},
                        {125, ItemId::wdmAuthenticationPassword}};
  for (const Case& c : cases) {
    // The 5 bytes are the four letters and their terminator.
    EXPECT_EQ(Esc(c.esc, "ABCD", 5), 1u) << c.esc;
    EXPECT_EQ(FakeText(pdev_->context, c.item), "ABCD");
    // No terminator within cjIn: the text ends there, whatever follows it.
    EXPECT_EQ(Esc(c.esc, "WXYZsecret", 3), 1u) << c.esc;
    EXPECT_EQ(FakeText(pdev_->context, c.item), "WXY") << c.esc;
    // Null or empty input is refused, not taken as an empty text, so the item keeps "WXY".
    EXPECT_EQ(Esc(c.esc, nullptr, 5), 0u) << c.esc;
    EXPECT_EQ(Esc(c.esc, "Q", 0), 0u) << c.esc;
    EXPECT_EQ(FakeText(pdev_->context, c.item), "WXY") << c.esc;
  }
  // A text longer than its item is cut to the item's field.
  EXPECT_EQ(Esc(111, "123456789012", 13), 1u);
  EXPECT_EQ(FakeText(pdev_->context, ItemId::zdmUserCode), "12345678");
}

TEST_F(EscapeTest, TelLineParsesWithinCjIn) {
  // Leading blanks are skipped and parsing stops at the first non-digit, so " 7x" gives 7. An
  // empty text is accepted as 0.
  const std::pair<std::string, LONG> cases[] = {{"12", 12}, {" 7x", 7}, {"-3", -3}, {"", 0}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(Esc(117, text.c_str(), static_cast<ULONG>(text.size() + 1)), 1u);
    EXPECT_EQ(FakeItem(pdev_->context, ItemId::zdmTelLine), value) << text;
  }
  EXPECT_EQ(Esc(117, "4567", 2), 1u);
  EXPECT_EQ(FakeItem(pdev_->context, ItemId::zdmTelLine), 45) << "digits beyond cjIn are not read";
}

TEST_F(EscapeTest, IniPathMustFitItsBuffer) {
  const std::u16string path = u"D:\\Other\\p.ini";
  // cjIn counts bytes, not characters: 14 characters and the terminator make 30 bytes.
  EXPECT_EQ(Esc(121, path.c_str(), static_cast<ULONG>((path.size() + 1) * 2)), 1u);
  EXPECT_EQ(FakeIniPath(pdev_->context), path);
  // 260 characters leave no room for the terminator: refused, path unchanged.
  const std::u16string longPath(MAX_PATH, u'a');
  SetLastError(0);
  EXPECT_EQ(Esc(121, longPath.c_str(), static_cast<ULONG>((longPath.size() + 1) * 2)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(FakeIniPath(pdev_->context), path);
  // Without a terminator the text ends at cjIn.
  const std::u16string cut = u"E:\\x.iniGARBAGE";
  // 16 bytes are the eight characters of "E:\x.ini", so "GARBAGE" lies outside the input.
  EXPECT_EQ(Esc(121, cut.c_str(), 8 * 2), 1u);
  EXPECT_EQ(FakeIniPath(pdev_->context), u"E:\\x.ini");
  EXPECT_EQ(Esc(121, nullptr, 8), 0u);
}

TEST_F(EscapeTest, DocStringsByPositionWithinCjIn) {
  // Lays out one input record: key at byte 0, id at 2, text from 4. The zero fill terminates any
  // text shorter than the field.
  auto record = [](WORD key, WORD id, const std::u16string& text) {
    std::vector<BYTE> r(kDocStringRecordSize, 0);
    memcpy(&r[0], &key, 2);
    memcpy(&r[2], &id, 2);
    memcpy(&r[4], text.c_str(), text.size() * 2);
    return r;
  };
  std::vector<BYTE> in;
  for (const auto& r : {record(731, 15000, u"Header"), record(799, 1, u"Second"),
                        record(735, 15002, u"Third"), record(0, 0, u"")})
    in.insert(in.end(), r.begin(), r.end());
  // Four records of 526 bytes each.
  ASSERT_EQ(in.size(), 2104u);
  EXPECT_EQ(Esc(122, in.data(), static_cast<ULONG>(in.size())), 1u);
  DocStringEntry* table = PjlDocStringTable();
  EXPECT_EQ(std::u16string(table[0].text), u"Header");
  EXPECT_EQ(std::u16string(table[1].text), u"Second") << "by position, keys not compared";
  EXPECT_EQ(table[1].key, 733) << "the table keeps its own keys";
  EXPECT_EQ(std::u16string(table[2].text), u"Third");

  // A buffer that holds one whole record: only that record is taken.
  std::vector<BYTE> shortIn = record(731, 15000, u"Only");
  const std::vector<BYTE> second = record(733, 15001, u"Never");
  // 626 bytes hold one record of 526 and 100 bytes of the next. The partial one is dropped, so
  // entry 1 keeps "Second" from the call before.
  shortIn.insert(shortIn.end(), second.begin(), second.begin() + 100);
  EXPECT_EQ(Esc(122, shortIn.data(), static_cast<ULONG>(shortIn.size())), 1u);
  EXPECT_EQ(std::u16string(table[0].text), u"Only");
  EXPECT_EQ(std::u16string(table[1].text), u"Second");
  EXPECT_EQ(Esc(122, nullptr, 0), 1u) << "a null input is ignored";

  // A text filling its whole field still ends within the entry.
  std::vector<BYTE> full = record(731, 15000, std::u16string(261, u'x'));
  EXPECT_EQ(Esc(122, full.data(), static_cast<ULONG>(full.size())), 1u);
  EXPECT_EQ(std::u16string(table[0].text).size(), 260u);
}

TEST_F(EscapeTest, PassThroughOnlyWhenAllowed) {
  // The first two bytes are the count, low byte first: 4, followed by four data bytes.
  BYTE in[6] = {4, 0, 'R', 'A', 'W', '!'};
  EXPECT_EQ(Esc(19, in, sizeof(in)), 0u) << "not supported without bit 0 of item 704";
  // Enable stores the override before it makes a new Pdev, and Disable clears so_; otherwise
  // Surface would return the old device's surface.
  Disable();
  ASSERT_TRUE(Enable({{ItemId::zdmKavelo, 1}}));
  ASSERT_NE(Surface(), nullptr);
  std::vector<BYTE> sent;
  pdev_->stream.module = reinterpret_cast<HMODULE>(1);
  pdev_->stream.spool = &sent;
  // The lambda captures nothing, so the vector reaches it through the spool handle. It reports
  // every byte as written.
  pdev_->stream.write = [](HANDLE spool, const void* bytes, DWORD n, DWORD* written) -> BOOL {
    auto* out = static_cast<std::vector<BYTE>*>(spool);
    out->insert(out->end(), static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + n);
    *written = n;
    return TRUE;
  };
  // Returns the number of data bytes sent, without the two count bytes.
  EXPECT_EQ(Esc(19, in, sizeof(in)), 4u);
  EXPECT_EQ(sent, (std::vector<BYTE>{'R', 'A', 'W', '!'}));
  // A count beyond the bytes given is refused before anything is sent.
  BYTE lying[4] = {200, 0, 'x', 'y'};
  EXPECT_EQ(Esc(19, lying, sizeof(lying)), 0xFFFFFFFFu);
  EXPECT_EQ(Esc(19, in, 1), 0xFFFFFFFFu);
  // Still the four bytes of the good call: neither refusal sent anything.
  EXPECT_EQ(sent.size(), 4u);
}

}  // namespace
