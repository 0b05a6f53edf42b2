// Message tables: the system table's Win32 codes and results, unknown codes
// failing so the caller falls back, each module's own range and texts, other
// languages not found, buffer rules, and inserts needing the ignore flag.
#include "platform/win32/messages.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "platform/win32/memory.h"

namespace {

// The message of the code from the given sources, asked with an allocated
// buffer; empty when the call fails.
std::u16string Fetch(DWORD flags, LPCVOID module, DWORD code, DWORD language = 0) {
  LPWSTR text = nullptr;
  const DWORD length = FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, module,
                                      code, language, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length == 0) {
    EXPECT_EQ(text, nullptr);
    return std::u16string();
  }
  std::u16string result(text, length);
  LocalFree(text);
  return result;
}

TEST(MessagesTest, SystemTableKnowsWin32CodesAndResults) {
  struct Case {
    DWORD code;
    const char16_t* text;
  };
  const Case cases[] = {
      {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
      {ERROR_NONE_MAPPED, u"No mapping between account names and security IDs was done.\r\n"},
      {0x80070005u, u"Access is denied.\r\n"},  // a Win32 code carried as a result
      {0x80004005u, u"Unspecified error\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, c.code), c.text) << c.code;
  }
}

TEST(MessagesTest, UnknownCodesFailSoTheCallerFallsBack) {
  SetLastError(0);
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345678u), u"");
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  // Network and internet codes are not in the system table.
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2221), u"");
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 12029), u"");
}

TEST(MessagesTest, MessageModulesHoldTheirOwnRanges) {
  HMODULE http = GetMessageModule(u"winhttp.dll");
  HMODULE net = GetMessageModule(u"C:\\Windows\\System32\\NETMSG.DLL");
  ASSERT_NE(http, nullptr);
  ASSERT_NE(net, nullptr);
  EXPECT_NE(http, net);
  EXPECT_EQ(GetMessageModule(u"kernel32.dll"), nullptr);
  EXPECT_EQ(GetMessageModule(nullptr), nullptr);

  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_HMODULE, http, 12029),
            u"A connection with the server could not be established\r\n");
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_HMODULE, net, 2221), u"The user name could not be found.\r\n");
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_HMODULE, net, 12029), u"");
  // With both sources the module comes first, then the system table.
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM, net, 5), u"Access is denied.\r\n");
  // A handle that is no message module.
  int other = 0;
  SetLastError(0);
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_HMODULE, &other, 2221), u"");
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST(MessagesTest, LanguagesOtherThanEnglishAreNotFound) {
  EXPECT_NE(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, LANG_USER_DEFAULT), u"");
  EXPECT_NE(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 1033), u"");
  EXPECT_NE(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 2057), u"");
  SetLastError(0);
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 1031), u"");  // German
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
  EXPECT_EQ(ERROR_RESOURCE_LANG_NOT_FOUND, 1815u);
}

TEST(MessagesTest, EachCodeHasItsOwnText) {
  HMODULE http = GetMessageModule(u"winhttp.dll");
  HMODULE net = GetMessageModule(u"netmsg.dll");
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 1815),
            u"The specified resource language ID cannot be found in the image file.\r\n");
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 15105), u"");
  // The directory server that does not answer, as a Win32 code and as the
  // result a directory call gives.
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 8250), u"The server is not operational.\r\n");
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x8007203Au), u"The server is not operational.\r\n");
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_HMODULE, net, 2106), u"This operation is supported only on the server.\r\n");
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_HMODULE, net, 2226),
            u"This operation is only allowed on the primary domain controller of the domain.\r\n");
  EXPECT_EQ(Fetch(FORMAT_MESSAGE_FROM_HMODULE, http, 12156), u"The HTTP redirect request failed\r\n");
  EXPECT_NE(Fetch(FORMAT_MESSAGE_FROM_HMODULE, http, 12156), Fetch(FORMAT_MESSAGE_FROM_HMODULE, http, 12152));
}

TEST(MessagesTest, CallerBufferMustHoldTextAndTerminator) {
  const std::u16string expected = u"Access is denied.\r\n";
  char16_t buffer[64];
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, 64, nullptr), expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);

  const DWORD exact = static_cast<DWORD>(expected.size() + 1);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, exact, nullptr), expected.size());
  SetLastError(0);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, exact - 1, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(MessagesTest, InsertsNeedTheIgnoreFlag) {
  char16_t buffer[256];
  SetLastError(0);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_MR_MID_NOT_FOUND, 0, buffer, 256, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_MR_MID_NOT_FOUND,
                           0, buffer, 256, nullptr),
            0u);
  EXPECT_NE(std::u16string(buffer).find(u"%1"), std::u16string::npos);
}

TEST(MessagesTest, ExecutableLoadAddressLiesBelowItsCode) {
  const auto base = reinterpret_cast<ULONG_PTR>(GetExecutableLoadAddress());
  const auto code = reinterpret_cast<ULONG_PTR>(&Fetch);
  EXPECT_NE(base, 0u);
  EXPECT_LT(base, code);
  EXPECT_EQ(base, reinterpret_cast<ULONG_PTR>(GetExecutableLoadAddress()));
}

}  // namespace
