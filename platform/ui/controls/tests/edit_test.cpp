// Edit controls: typing within the limit and style, WM_SETTEXT notifying
// one-line edits only and not limited, selection, replacement and read-only,
// and RTF streamed in as its visible text within the limit.
#include "platform/ui/controls/edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "platform/ui/controls/richedit.h"

namespace {

using controls_test::Parent;

// The first test walks a table whose rows give a style, a limit, a start text and typed
// characters, then the text and the exact codes expected. The other edit tests follow one control
// through a series of messages, where each step builds on the text and selection the last one
// left. The rich edit tests pass a Stream object through the EDITSTREAM cookie: the control calls
// its static functions back to fetch or deliver bytes while the message is being handled.
struct TypingCase {
  const char* name;
  DWORD style;
  WPARAM limit;  // 0: the default
  const char16_t* start;
  const char16_t* typed;
  const char16_t* text;
  std::vector<UINT> codes;
};

TEST(EditTest, TypingChangesTheTextWithinTheLimitAndStyle) {
  const UINT kChange[] = {EN_UPDATE, EN_CHANGE};
  // Each accepted change gives EN_UPDATE and then EN_CHANGE, so changes(2) is a list of four
  // codes.
  auto changes = [&](int count) {
    std::vector<UINT> codes;
    for (int i = 0; i < count; ++i) codes.insert(codes.end(), std::begin(kChange), std::end(kChange));
    return codes;
  };
  // In the multi-line row the Enter key inserts "\r\n" as one change, and one backspace removes
  // both characters: three changes to type and two to delete leave "a".
  const std::vector<TypingCase> cases = {
      {"plain typing", 0, 0, u"", u"abc", u"abc", changes(3)},
      {"limit of five refuses the rest", 0, 5, u"", u"abcdefg", u"abcde",
       [&] {
         auto codes = changes(5);
         // Typing "abcdefg" against a limit of 5 gives five changes; "f" and "g" are then refused
         // with one EN_MAXTEXT each.
         codes.push_back(EN_MAXTEXT);
         codes.push_back(EN_MAXTEXT);
         return codes;
       }()},
      {"read-only takes nothing", ES_READONLY, 0, u"keep", u"xy\b", u"keep", {}},
      {"digits only", ES_NUMBER, 0, u"", u"1a2", u"12", changes(2)},
      {"upper case", ES_UPPERCASE, 0, u"", u"aB", u"AB", changes(2)},
      {"backspace deletes before the caret", 0, 0, u"", u"ab\b\bc", u"c", changes(5)},
      {"backspace at the start does nothing", 0, 0, u"", u"\b", u"", {}},
      {"control characters are not text", 0, 0, u"", u"a\tb\r", u"ab", changes(2)},
      {"a line break in a multi-line edit", ES_MULTILINE | ES_WANTRETURN, 0, u"", u"a\rb\b\b", u"a", changes(5)},
  };
  for (const TypingCase& test : cases) {
    SCOPED_TRACE(test.name);
    Parent parent;
    HWND edit = parent.Create(kEditClassName, test.style, test.start);
    ASSERT_NE(edit, nullptr);
    if (test.limit != 0) SendMessageW(edit, EM_LIMITTEXT, test.limit, 0);
    // Selecting everything and then sending -1 drops the selection; otherwise the first typed
    // character would replace the start text.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // the caret after the text
    parent.events.clear();
    controls_test::Type(edit, test.typed);
    EXPECT_EQ(controls_test::TextOf(edit), test.text);
    EXPECT_EQ(parent.TakeCodes(), test.codes);
  }
}

TEST(EditTest, SetTextNotifiesOneLineEditsOnlyAndIsNotLimited) {
  Parent parent;
  HWND line = parent.Create(kEditClassName, 0, u"", 1);
  HWND lines = parent.Create(kEditClassName, ES_MULTILINE, u"", 2);
  // The limit binds typing only, which the longer SetWindowTextW text below shows.
  SendMessageW(line, EM_LIMITTEXT, 3, 0);
  controls_test::Type(line, u"a");
  EXPECT_TRUE(SendMessageW(line, EM_GETMODIFY, 0, 0));
  parent.events.clear();
  SetWindowTextW(line, u"longer than three");
  SetWindowTextW(lines, u"one\r\ntwo");
  EXPECT_EQ(controls_test::TextOf(line), u"longer than three");
  // Setting the text clears the modified flag that typing had set.
  EXPECT_FALSE(SendMessageW(line, EM_GETMODIFY, 0, 0));
  const auto events = parent.TakeEvents();
  // Both events come from the one-line edit, EN_UPDATE and EN_CHANGE; the multi-line one adds
  // none.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, 1);
  EXPECT_EQ(events[1].code, EN_CHANGE);
  EXPECT_EQ(SendMessageW(lines, EM_GETLINECOUNT, 0, 0), 2);
  // A typed character no longer fits.
  controls_test::Type(line, u"x");
  EXPECT_EQ(controls_test::TextOf(line), u"longer than three");
}

TEST(EditTest, SelectionReplaceAndReadOnlyStyle) {
  Parent parent;
  HWND edit = parent.Create(kEditClassName, 0, u"hello world");
  // Positions 6 to 11 cover "world"; the end is exclusive.
  SendMessageW(edit, EM_SETSEL, 6, 11);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 11u);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"there"));
  EXPECT_EQ(controls_test::TextOf(edit), u"hello there");
  // A given text is cut to what the limit leaves.
  SendMessageW(edit, EM_LIMITTEXT, 13, 0);
  // "hello there" has 11 characters, so a limit of 13 leaves room for two of the four marks.
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"!!!!"));
  EXPECT_EQ(controls_test::TextOf(edit), u"hello there!!");
  // Read-only is a style bit; typing, deleting and clearing stop; messages do not.
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY, 0);
  // This selection lasts until the second WM_CLEAR, which is why that one can empty the text
  // without selecting again.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_CLEAR, 0, 0);
  controls_test::Key(edit, VK_DELETE);
  EXPECT_EQ(controls_test::TextOf(edit), u"hello there!!");
  SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
  SendMessageW(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(controls_test::TextOf(edit), u"");
}

// A stream over a text for EM_STREAMIN, in small chunks, and the bytes
// EM_STREAMOUT writes.
struct Stream {
  std::string bytes;
  std::size_t at = 0;
  static DWORD In(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
    auto* self = reinterpret_cast<Stream*>(cookie);
    // At most 7 bytes are given per call, so the control must ask repeatedly and join the pieces
    // itself. Once all bytes are used the count is 0, which marks the end.
    const auto count = std::min<std::size_t>({static_cast<std::size_t>(size), self->bytes.size() - self->at, 7});
    std::copy_n(self->bytes.data() + self->at, count, buffer);
    self->at += count;
    *done = static_cast<LONG>(count);
    return 0;
  }
  static DWORD Out(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
    // Appends to what earlier calls delivered, since one EM_STREAMOUT may call back several times.
    reinterpret_cast<Stream*>(cookie)->bytes.append(reinterpret_cast<const char*>(buffer),
                                                    static_cast<std::size_t>(size));
    *done = size;
    return 0;
  }
};

std::u16string StreamedOutText(HWND rich) {
  Stream out;
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&out), 0, Stream::Out};
  SendMessageW(rich, EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
  std::u16string text;
  // Two bytes make one UTF-16 unit, low byte first: F6 00 becomes U+00F6. The unsigned casts keep
  // F6 from being sign-extended.
  for (std::size_t i = 0; i + 1 < out.bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(out.bytes[i]) |
                                         (static_cast<unsigned char>(out.bytes[i + 1]) << 8)));
  }
  return text;
}

LRESULT StreamIn(HWND rich, const std::string& bytes, WPARAM format) {
  // Both locals may live on the stack because SendMessageW returns only after the whole stream has
  // been read.
  Stream in{bytes};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&in), 0, Stream::In};
  return SendMessageW(rich, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
}

TEST(RichEditTest, StreamsRtfInAsItsVisibleTextAndTheTextOut) {
  Parent parent;
  HWND rich = parent.Create(kRichEditClassName, ES_MULTILINE | ES_READONLY);
  ASSERT_NE(rich, nullptr);
  // The result counts visible characters: "Hello" 5, the line break 2, the second word 5, the tab
  // 1 and "!" 1 make 14. The font table adds nothing, and ES_READONLY does not stop streaming.
  EXPECT_EQ(StreamIn(rich, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Hello\\par W\\'f6rld\\tab!}", SF_RTF), 14);
  EXPECT_EQ(controls_test::TextOf(rich), u"Hello\r\nW\u00f6rld\t!");
  EXPECT_EQ(StreamedOutText(rich), u"Hello\r\nW\u00f6rld\t!");
  // Text that is not RTF is taken as it is.
  StreamIn(rich, "plain", SF_RTF);
  EXPECT_EQ(controls_test::TextOf(rich), u"plain");
  // Without ENM_CHANGE in the event mask nothing was sent.
  EXPECT_TRUE(parent.TakeCodes().empty());
  SendMessageW(rich, EM_SETEVENTMASK, 0, ENM_CHANGE);
  SetWindowTextW(rich, u"");
  // With the mask set, only EN_CHANGE arrives, without the EN_UPDATE that a plain edit sends
  // first.
  EXPECT_EQ(parent.TakeCodes(), std::vector<UINT>{EN_CHANGE});
}

TEST(RichEditTest, TheLimitCutsAStreamAndCanBeRaised) {
  Parent parent;
  HWND rich = parent.Create(kRichEditClassName, ES_MULTILINE);
  const std::string big = "{\\rtf1 " + std::string(40000, 'x') + "}";
  // The default limit of 32767 cuts the 40000 characters, and the return value counts what was
  // kept.
  EXPECT_EQ(StreamIn(rich, big, SF_RTF), 32767);
  EXPECT_EQ(GetWindowTextLengthW(rich), 32767);
  // EM_EXLIMITTEXT takes the limit in lParam, unlike EM_LIMITTEXT, which takes it in wParam.
  SendMessageW(rich, EM_EXLIMITTEXT, 0, 80000);
  EXPECT_EQ(SendMessageW(rich, EM_GETLIMITTEXT, 0, 0), 80000);
  EXPECT_EQ(StreamIn(rich, big, SF_RTF), 40000);
  // A selection stream replaces only the selection.
  SetWindowTextW(rich, u"ab");
  // An empty selection between "a" and "b" makes the stream an insertion.
  SendMessageW(rich, EM_SETSEL, 1, 1);
  // The length 2 is given because the second byte is zero and would otherwise end the string; the
  // two bytes are one UTF-16 "-".
  StreamIn(rich, std::string("\x2d\x00", 2), SF_TEXT | SF_UNICODE | SFF_SELECTION);
  EXPECT_EQ(controls_test::TextOf(rich), u"a-b");
}

}  // namespace
