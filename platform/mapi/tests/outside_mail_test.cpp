// Mail to outside addresses is handed to the local mail transfer agent
// through sendmail(8): the program named by the machine's setting, started
// without a shell with "-i -f <sender> -- <recipients>", the message's bytes
// (without its Bcc header) on its standard input, within a time bound. A
// real SMTP server behind Debian's msmtp receives the bytes as they were;
// a hand-over that fails fails the send and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/adsi/adsi.h"
#include "platform/mapi/mapi_types.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "testsupport/directory_server.h"
#include "testsupport/private_smtp.h"

namespace outside_mail_tests {

using namespace platform;
using private_smtp::ReadFile;

constexpr const char16_t* kSender = u"user001@MAIL01";

// A message as the system writes one: a Bcc header (folded), lines that an
// SMTP conversation must carry as they are (a lone dot, leading dots), a
// line longer than most and 8-bit text.
const std::string kMessage = std::string(
                                 "From: user001@MAIL01\n"
                                 "To: Carol <carol@example.org>, -dash@example.org\n"
                                 "Bcc: hidden@example.org,\n"
                                 "\tsecond-hidden@example.org\n"
                                 "Subject: Figures\n"
                                 "Date: Wed, 16 Dec 2026 21:00:00 +0000\n"
                                 "Message-ID: <figures.1@MAIL01>\n"
                                 "MIME-Version: 1.0\n"
                                 "Content-Type: text/plain; charset=utf-8\n"
                                 "Content-Transfer-Encoding: 8bit\n"
                                 "\n"
                                 "The figures:\n"
                                 ".\n"
                                 "..two dots\n"
                                 ".one dot\n"
                                 "Bcc: in the body stays\n"
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e, ") +
                             std::string(300, 'x') + "\n";

class OutsideMailTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(m_root.Path() + "/bin"); }

  // A sendmail program that keeps its arguments (NUL-separated) and its
  // input beside itself, then runs the script's rest.
  std::string FakeSendmail(const std::string& name, const std::string& rest) {
    const std::string path = m_root.Path() + "/bin/" + name;
    EXPECT_TRUE(private_smtp::WriteFile(path,
                                        "#!/bin/sh\n"
                                        "printf '%s\\0' \"$@\" > \"$0.args\"\n"
                                        "cat > \"$0.in\"\n" +
                                            rest,
                                        0700));
    return path;
  }

  static std::vector<std::string> Fields(const std::string& bytes) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '\0') continue;
      fields.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
    return fields;
  }

  ScopedMachineRoot m_root;
};

std::string WithoutBcc(const std::string& bytes) {
  const size_t bcc = bytes.find("Bcc: hidden");
  const size_t after = bytes.find("Subject:");
  return bytes.substr(0, bcc) + bytes.substr(after);
}

TEST_F(OutsideMailTest, TheProgramGetsTheSafeArgumentsAndTheBytesWithoutTheBccHeader) {
  const std::string program = FakeSendmail("sendmail", "exit 0\n");
  ASSERT_TRUE(private_smtp::SetSendmailProgram(program));
  const std::string message = kMessage;
  ASSERT_EQ(
      SendToOutsideAddresses(kSender, {u"carol@example.org", u"-dash@example.org", u"hidden@example.org"}, message),
      S_OK);
  EXPECT_EQ(Fields(ReadFile(program + ".args")),
            (std::vector<std::string>{"-i", "-f", "user001@MAIL01", "--", "carol@example.org", "-dash@example.org",
                                      "hidden@example.org"}));
  const std::string handed = ReadFile(program + ".in");
  EXPECT_EQ(handed, WithoutBcc(message)) << "every other byte is handed over as it stands";
  EXPECT_EQ(handed.find("hidden@example.org"), std::string::npos);
  EXPECT_NE(handed.find("Bcc: in the body stays"), std::string::npos);
}

// The machine's "SenderDomain" setting.
void SetSenderDomain(const std::u16string& domain) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::kMailSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, platform::kSenderDomainValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(domain.c_str()),
                           static_cast<DWORD>((domain.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The envelope sender names only the mail server ("user001@MAIL01"): on a
// machine without a directory the settings' mail domain qualifies it, as
// outside servers need; a qualified sender, or a setting that is no domain
// name, leaves it as it is.
TEST_F(OutsideMailTest, TheEnvelopeSenderIsQualifiedWithTheSettingsMailDomain) {
  const std::string program = FakeSendmail("sendmail", "exit 0\n");
  ASSERT_TRUE(private_smtp::SetSendmailProgram(program));
  const auto setDomain = SetSenderDomain;
  struct Case {
    std::u16string domain;  // the setting; empty: none
    std::u16string sender;
    std::string envelope;
  };
  for (const Case& c : {Case{u"", kSender, "user001@MAIL01"}, Case{u"example.net", kSender, "user001@example.net"},
                        Case{u"example.net", u"user001", "user001@example.net"},
                        Case{u"example.net", u"ann@mail.example.org", "ann@mail.example.org"},
                        Case{u"not a domain", kSender, "user001@MAIL01"},
                        Case{u"-bad.example", kSender, "user001@MAIL01"}, Case{u"MAIL01", kSender, "user001@MAIL01"}}) {
    if (!c.domain.empty()) setDomain(c.domain);
    ASSERT_EQ(SendToOutsideAddresses(c.sender, {u"carol@example.org"}, kMessage), S_OK);
    EXPECT_EQ(Fields(ReadFile(program + ".args"))[2], c.envelope);
  }
}

// Where the directory is named, the domain it gives its mailboxes (that of
// its users' addresses) qualifies the sender; a "SenderDomain" setting
// overrides it, one that is no domain name does not. A directory that cannot
// be asked leaves the sender as it is, and the mail still goes.
TEST_F(OutsideMailTest, TheEnvelopeSenderIsQualifiedWithTheDirectorysMailDomain) {
  testing_directory::DirectoryServer directory(12);
  if (!directory.Running()) GTEST_SKIP() << "the private directory server did not start (slapd missing?)";
  ASSERT_TRUE(directory.PointMachineRoot(2000, 5000));
  // The domain of a user's address, as the directory holds it.
  IADs* user = nullptr;
  const std::u16string path = u"LDAP://" + DecodeUtf8(directory.Expect("REMOTE_USER_DN"));
  ASSERT_EQ(ADsGetObject(path.c_str(), IID_IADs, reinterpret_cast<void**>(&user)), S_OK);
  VARIANT mail;
  VariantInit(&mail);
  ASSERT_EQ(user->Get(u"mail", &mail), S_OK);
  user->Release();
  ASSERT_EQ(mail.vt, VT_BSTR);
  const std::u16string address(mail.bstrVal);
  VariantClear(&mail);
  ASSERT_NE(address.find(u'@'), std::u16string::npos);
  std::string domain;
  EncodeUtf8(address.substr(address.find(u'@') + 1), domain, true);
  ASSERT_NE(domain.find('.'), std::string::npos) << domain;

  const std::string program = FakeSendmail("sendmail", "exit 0\n");
  ASSERT_TRUE(private_smtp::SetSendmailProgram(program));
  struct Case {
    std::u16string setting;  // empty: none
    std::u16string sender;
    std::string envelope;
  };
  for (const Case& c :
       {Case{u"", kSender, "user001@" + domain}, Case{u"", u"user001", "user001@" + domain},
        Case{u"", u"ann@mail.example.org", "ann@mail.example.org"},
        Case{u"example.net", kSender, "user001@example.net"}, Case{u"not a domain", kSender, "user001@" + domain}}) {
    std::string trace;
    EncodeUtf8(c.setting + u" " + c.sender, trace, true);
    SCOPED_TRACE(trace);
    if (!c.setting.empty()) SetSenderDomain(c.setting);
    ASSERT_EQ(SendToOutsideAddresses(c.sender, {u"carol@example.org"}, kMessage), S_OK);
    EXPECT_EQ(Fields(ReadFile(program + ".args"))[2], c.envelope);
  }

  ASSERT_TRUE(directory.Halt());
  ResetDirectoryConnections();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(SendToOutsideAddresses(kSender, {u"carol@example.org"}, kMessage), S_OK);
  EXPECT_EQ(Fields(ReadFile(program + ".args"))[2], "user001@MAIL01");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(OutsideMailTest, AFailedHandOverFailsTheSendAndSaysWhy) {
  struct Case {
    const char* name;
    std::string program;  // empty: the fake named below
    const char* script;   // the fake's rest
    DWORD timeoutMs;
    HRESULT code;
    const char* reason;
  };
  const Case cases[] = {
      {"missing program", m_root.Path() + "/bin/none/sendmail", nullptr, 0, MAPI_E_NETWORK_ERROR,
       "/bin/none/sendmail could not be started: No such file or directory"},
      {"relative path", "sendmail", nullptr, 0, MAPI_E_NETWORK_ERROR, "\"sendmail\" is no absolute path"},
      {"temporary failure", "", "echo 'sendmail: connection refused' >&2\nexit 75\n", 0, MAPI_E_NETWORK_ERROR,
       "exited with status 75: sendmail: connection refused"},
      {"killed", "", "kill -9 $$\n", 0, MAPI_E_NETWORK_ERROR, "was ended by signal 9"},
      // A program that hangs (and a child of its that would outlive it) is
      // killed when its time runs out.
      {"hangs", "", "sleep 60\n", 300, MAPI_E_TIMEOUT, "did not end within 300 ms and was killed"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    const std::string program = entry.script != nullptr ? FakeSendmail(entry.name, entry.script) : entry.program;
    ASSERT_TRUE(private_smtp::SetSendmailProgram(program, entry.timeoutMs != 0 ? entry.timeoutMs : 60000));
    std::string failure;
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    const HRESULT result = SendToOutsideAddresses(kSender, {u"carol@example.org"}, kMessage, &failure);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, entry.code);
    EXPECT_NE(failure.find(entry.reason), std::string::npos) << failure;
    EXPECT_NE(failure.find("carol@example.org"), std::string::npos) << failure;
    EXPECT_NE(logged.find(failure), std::string::npos) << "the reason is logged: " << logged;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
  }
}

// Messages larger than a pipe holds go over whole; a program that reads
// none of its input and fails fails the send, and the writer is not ended
// by the broken pipe.
TEST_F(OutsideMailTest, LargeMessagesGoOverWholeAndAProgramThatReadsNothingIsAFailure) {
  const std::string large = kMessage + std::string(4 << 20, 'y') + "\n";
  const std::string program = FakeSendmail("sendmail", "exit 0\n");
  ASSERT_TRUE(private_smtp::SetSendmailProgram(program));
  ASSERT_EQ(SendToOutsideAddresses(kSender, {u"carol@example.org"}, large), S_OK);
  EXPECT_EQ(ReadFile(program + ".in"), WithoutBcc(large));

  const std::string deaf = m_root.Path() + "/bin/deaf";
  ASSERT_TRUE(private_smtp::WriteFile(deaf, "#!/bin/sh\nexit 75\n", 0700));
  ASSERT_TRUE(private_smtp::SetSendmailProgram(deaf));
  std::string failure;
  testing::internal::CaptureStderr();
  EXPECT_EQ(SendToOutsideAddresses(kSender, {u"carol@example.org"}, large, &failure), MAPI_E_NETWORK_ERROR);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(failure.find("exited with status 75"), std::string::npos) << failure;
}

TEST_F(OutsideMailTest, AnAddressThatCouldBeMoreThanOneArgumentOrLineIsRefusedBeforeAnythingRuns) {
  const std::string program = FakeSendmail("sendmail", "exit 0\n");
  ASSERT_TRUE(private_smtp::SetSendmailProgram(program));
  const std::u16string refused[] = {
      u"",
      u"carol@example.org\nRCPT TO:<x@example.org>",
      u"carol@example.org\r",
      u"car\tol@example.org",
      u"carol\x7F@example.org",
      u"carol@example.org\x2028",
      std::u16string(u"carol@ex") + char16_t(0xD800) + u".org",
  };
  for (const std::u16string& address : refused) {
    SCOPED_TRACE(std::string(address.begin(), address.end()));
    EXPECT_EQ(CheckOutsideAddress(address), MAPI_E_INVALID_PARAMETER);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SendToOutsideAddresses(kSender, {u"carol@example.org", address}, kMessage), MAPI_E_INVALID_PARAMETER);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("control character"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(program + ".args"));
  }
  for (const std::u16string address : {u"-dash@example.org", u"o'brien+tag@example.org", u"j\u00FCrgen@example.org"}) {
    EXPECT_EQ(CheckOutsideAddress(address), S_OK);
  }
}

// sendmail reads a list, a name with its address or a group out of one
// argument and sends to each address in it: only one bare address passes.
TEST_F(OutsideMailTest, AnAddressThatNamesMoreThanOneRecipientIsRefusedBeforeAnythingRuns) {
  const std::string program = FakeSendmail("sendmail", "exit 0\n");
  ASSERT_TRUE(private_smtp::SetSendmailProgram(program));
  const std::u16string refused[] = {
      u"a@example.org, b@example.net",
      u"a@example.org,b@example.net",
      u"a@example.org;b@example.net",
      u"a@example.org b@example.net",
      u"Carol <carol@example.org>",
      u"<carol@example.org>",
      u"friends: a@example.org, b@example.net;",
      u"\"a@x\"@example.org",
      u"carol@example.org (b@example.net)",
      u"carol@@example.org",
      u"carol",
      u"@example.org",
      u"carol@",
      u".carol@example.org",
      u"ca..rol@example.org",
      u"carol@example..org",
      u"carol@[1.2.3.4",
  };
  for (const std::u16string& address : refused) {
    SCOPED_TRACE(std::string(address.begin(), address.end()));
    EXPECT_EQ(CheckOutsideAddress(address), MAPI_E_INVALID_PARAMETER);
    testing::internal::CaptureStderr();
    std::string failure;
    EXPECT_EQ(SendToOutsideAddresses(kSender, {u"carol@example.org", address}, kMessage, &failure),
              MAPI_E_INVALID_PARAMETER);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(failure.find("not one bare address"), std::string::npos) << failure;
    EXPECT_FALSE(std::filesystem::exists(program + ".args"));
  }
  for (const std::u16string address :
       {u"carol@example.org", u"first.last@sub.example.org", u"x_y=z@[192.0.2.1]", u"c@MAIL01", u"a/b@example.org"}) {
    EXPECT_EQ(CheckOutsideAddress(address), S_OK);
  }
}

// Every form of a Bcc field goes: blanks before the colon, any case, and the
// Resent-Bcc field, each with its folded lines; fields only like it stay.
TEST_F(OutsideMailTest, EveryBccFieldIsLeftOutOfTheHandedBytes) {
  const std::string program = FakeSendmail("sendmail", "exit 0\n");
  ASSERT_TRUE(private_smtp::SetSendmailProgram(program));
  const std::string message =
      "From: user001@MAIL01\n"
      "Bcc : one@example.org\n"
      "BCC\t: two@example.org,\n"
      " three@example.org\n"
      "Resent-Bcc: four@example.org\n"
      "resent-bcc : five@example.org\n"
      "X-Bcc-Note: kept\n"
      "Bccx: kept too\n"
      "Subject: s\n"
      "\n"
      "Bcc : body stays\n";
  ASSERT_EQ(SendToOutsideAddresses(kSender, {u"carol@example.org"}, message), S_OK);
  EXPECT_EQ(ReadFile(program + ".in"),
            "From: user001@MAIL01\n"
            "X-Bcc-Note: kept\n"
            "Bccx: kept too\n"
            "Subject: s\n"
            "\n"
            "Bcc : body stays\n");
}

// Debian's msmtp, as sendmail(8), hands the message to a private SMTP server
// on loopback: the envelope is the sender and the recipients, and the bytes
// arrive as they were sent, but for the line ends SMTP gives every line and
// the header fields the agent adds (Date, Message-ID when missing).
TEST_F(OutsideMailTest, ARealMailServerReceivesTheMessagesAsTheyWere) {
  if (!private_smtp::Installed()) GTEST_SKIP() << "msmtp or python3-aiosmtpd is not installed";
  private_smtp::PrivateSmtpServer server(m_root.Path() + "/smtp");
  ASSERT_TRUE(server.Running()) << server.Error();
  ASSERT_TRUE(private_smtp::SetSendmailProgram(server.SendmailProgram()));

  // Ours, then real mail nobody here wrote (the email package's test
  // messages of Python's test suite).
  std::vector<std::string> messages{kMessage};
  const std::string corpus = "/usr/lib/python3.11/test/test_email/data";
  for (const char* name :
       {"msg_01.txt", "msg_02.txt", "msg_07.txt", "msg_10.txt", "msg_16.txt", "msg_26.txt", "msg_45.txt"}) {
    if (std::filesystem::exists(corpus + "/" + name)) messages.push_back(ReadFile(corpus + "/" + name));
  }
  const std::vector<std::u16string> recipients{u"carol@example.org", u"-dash@example.org", u"hidden@example.org"};
  for (size_t i = 0; i < messages.size(); ++i) {
    std::string failure;
    ASSERT_EQ(SendToOutsideAddresses(kSender, recipients, messages[i], &failure), S_OK) << i << ": " << failure;
  }
  const std::vector<private_smtp::Received> received = private_smtp::WaitForMessages(server, messages.size());
  ASSERT_EQ(received.size(), messages.size());
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(received[i].sender, "user001@MAIL01");
    EXPECT_EQ(received[i].recipients,
              (std::vector<std::string>{"carol@example.org", "-dash@example.org", "hidden@example.org"}));
    const std::string sent = private_smtp::WithCrLf(i == 0 ? WithoutBcc(messages[i]) : messages[i]);
    EXPECT_EQ(private_smtp::WithoutAddedHeaders(received[i].data, sent), sent);
  }
}

}  // namespace outside_mail_tests
