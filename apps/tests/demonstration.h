// The demonstration as scripts/run lays it out, in a temporary folder: a
// private directory server with ten users, the machine root with the
// organisation's Maildir mailboxes (the public MIME corpora's messages with
// attachments in user001's and user002's Inboxes), the program folders of
// the mailbox scheduler, the real-time mailbox service and the single-share
// service, and the configuration that demo_config writes (moving into the
// attachments folder, or into the single share).
// The machine root is a fresh one of the test process as well, so the test
// reads what the programs wrote with the product's own classes.
//
// The programs come from the build's program folder, or from the folder
// that VOK_DEMO_PROGRAM_FOLDER names (the release build's programs, for
// instance), which must hold the services, demo_config and the resource
// texts. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/paths.h"
#include "testsupport/directory_server.h"
#include "testsupport/maildir_fixture.h"
#include "testsupport/mime_text.h"
#include "testsupport/build_paths.h"
#include "testsupport/private_dovecot.h"

extern char** environ;

namespace demonstration {

namespace fs = std::filesystem;

constexpr int kUsers = 10;
constexpr int kKilobytes = 2;
// The services of the demonstration, each in a program folder of its own.
constexpr const char* kScheduler = "QKSchedulerMailbox";
constexpr const char* kRealTime = "QKRealTimeMailbox";
constexpr const char* kServices[] = {kScheduler, kRealTime};
// The single-share service, laid out beside them (it runs only when the
// policy moves into the single share).
constexpr const char* kSingleShare = "QKSingleShare";
constexpr const char* kPrograms[] = {kScheduler, kRealTime, kSingleShare};
// How long a program started for the set-up may run.
constexpr std::chrono::seconds kProgramBound{120};

// The folder the demonstration's programs are taken from.
inline fs::path ProgramFolder() {
  const char* chosen = std::getenv("VOK_DEMO_PROGRAM_FOLDER");
  return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(build_paths::Path("program_folder"));
}
// The configuration generator beside those programs.
inline std::string DemoConfigProgram() {
  const char* chosen = std::getenv("VOK_DEMO_PROGRAM_FOLDER");
  return chosen != nullptr && *chosen != '\0' ? (fs::path(chosen) / "demo_config").string()
                                              : build_paths::Path("demo_config");
}

// An attachment of a message as a mail client sees it: its file name, its
// decoded bytes, and whether it is an embedded message.
struct MailAttachment {
  std::string name;
  std::string bytes;
  bool embedded = false;
  // A picture the message's HTML shows (it names the part's Content-ID as
  // "cid:"): part of the body, not an attachment the policy moves.
  bool shownByBody = false;
  std::string contentId;
};

// A message file read with GMime: its attachments (leaf parts with a file
// name or an attachment disposition, and embedded messages) and the decoded
// text of its other text parts.
struct MailMessage {
  bool read = false;
  std::vector<MailAttachment> attachments;
  std::string text;
};

// The mailboxes the demonstration lays out, and the size from which its
// policy must move an attachment (the policy's limit is 2 KB; the store's size
// of an attachment is near its decoded size, so sizes close to the limit are
// not judged).
inline constexpr size_t kMoves = 3 * 1024;
inline const std::vector<std::string> kAccounts = {"user001", "user002"};

// Whether the policy must move the attachment.
inline bool Large(const MailAttachment& attachment) {
  return attachment.bytes.size() >= kMoves && !attachment.shownByBody;
}

inline std::string DecodedContent(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content == nullptr) return std::string();
  GMimeStream* memory = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(content, memory);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
  std::string out(reinterpret_cast<const char*>(bytes->data), bytes->len);
  g_object_unref(memory);
  return out;
}

inline void CollectParts(GMimeObject* object, MailMessage& message) {
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
      CollectParts(g_mime_multipart_get_part(multipart, i), message);
    }
    return;
  }
  if (GMIME_IS_MESSAGE_PART(object)) {
    // An embedded message with a name or an attachment disposition; its
    // bytes as GMime writes the message.
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    if (name == nullptr) name = g_mime_object_get_content_type_parameter(object, "name");
    const char* disposition = g_mime_object_get_disposition(object);
    if (name == nullptr && (disposition == nullptr || g_ascii_strcasecmp(disposition, "attachment") != 0)) return;
    GMimeMessage* embedded = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    std::string bytes;
    if (embedded != nullptr) {
      char* text = g_mime_object_to_string(GMIME_OBJECT(embedded), nullptr);
      if (text != nullptr) bytes = text;
      g_free(text);
    }
    message.attachments.push_back({name != nullptr ? name : "", bytes, true, false, ""});
    return;
  }
  if (!GMIME_IS_PART(object)) return;
  GMimePart* part = GMIME_PART(object);
  const char* name = g_mime_part_get_filename(part);
  const char* disposition = g_mime_object_get_disposition(object);
  const bool attachment =
      name != nullptr || (disposition != nullptr && g_ascii_strcasecmp(disposition, "attachment") == 0);
  if (attachment) {
    const char* contentId = g_mime_object_get_content_id(object);
    message.attachments.push_back(
        {name != nullptr ? name : "", DecodedContent(part), false, false, contentId != nullptr ? contentId : ""});
  } else if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", "*")) {
    message.text += DecodedContent(part);
  }
}

// The parts of a parsed message, each attachment marked where the message's
// HTML shows it.
inline void CollectMessageParts(GMimeMessage* parsed, MailMessage& message) {
  CollectParts(g_mime_message_get_mime_part(parsed), message);
  for (MailAttachment& attachment : message.attachments) {
    attachment.shownByBody =
        !attachment.contentId.empty() && message.text.find("cid:" + attachment.contentId) != std::string::npos;
  }
}

inline MailMessage ReadMailMessage(const fs::path& file) {
  static const bool initialised = [] {
    g_mime_init();
    return true;
  }();
  (void)initialised;
  MailMessage message;
  GMimeStream* stream = g_mime_stream_file_open(file.c_str(), "rb", nullptr);
  if (stream == nullptr) return message;
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
  if (parsed != nullptr) {
    message.read = true;
    CollectMessageParts(parsed, message);
    g_object_unref(parsed);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return message;
}

// The Maildir unique name of a message file (its name before the flags).
inline std::string UniqueName(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.substr(0, name.find(':'));
}

// The messages of the Maildir's Inbox (new/ and cur/) by unique name.
inline std::map<std::string, fs::path> InboxMessages(const fs::path& maildir) {
  std::map<std::string, fs::path> out;
  for (const char* sub : {"new", "cur"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(maildir / sub, error)) {
      if (entry.is_regular_file()) out[UniqueName(entry.path())] = entry.path();
    }
  }
  return out;
}

// The part of a service's log written before the service began to stop its
// processors. A message that the stop cuts short is logged as failed after
// that line: on a loaded machine a walk may still be under way when a test
// stops the services. Every failure logged before it is a real one.
inline std::string LogBeforeStop(const std::string& log) {
  return log.substr(0, log.find("Service process stopping its processors"));
}

// The lines of a log before the stop that say a message failed, each with
// its reasons: what a failed check shows first, before the whole log.
inline std::string MoveErrorsBeforeStop(const std::string& log) {
  const std::string before = LogBeforeStop(log);
  std::string lines;
  size_t begin = 0;
  while (begin < before.size()) {
    size_t end = before.find('\n', begin);
    if (end == std::string::npos) end = before.size();
    const std::string line = before.substr(begin, end - begin);
    if (line.find("Processing Message Error") != std::string::npos) lines += line + "\n";
    begin = end + 1;
  }
  return lines;
}

// What a demonstration's machine is laid out with besides the defaults.
struct LayOutChoices {
  // With a port the policy moves into the single share of this machine,
  // served by a web server on that port of 127.0.0.1.
  int singleSharePort = 0;
  // The directory server of another demonstration, shared with it (else the
  // demonstration starts its own).
  const testing_directory::DirectoryServer* directory = nullptr;
  // The words for make-maildir after the users' count.
  std::vector<std::string> maildirWords = {"--corpus", "user001", "user002"};
  // The key of the server's DN in the directory's expectations, and more
  // words for demo_config.
  std::string serverDnKey = "SERVER1_DN";
  std::vector<std::string> configWords;
};

class Demonstration {
 public:
  // The demonstration of the Exchange server named: its mailboxes lie in
  // mail/<server>/ of its machine root.
  explicit Demonstration(std::string server = "MAIL01") : m_server(std::move(server)) {
    // In the temporary folder (TMPDIR, else /tmp).
    std::error_code noTemp;
    fs::path temp = fs::temp_directory_path(noTemp);
    if (noTemp || temp.empty()) temp = "/tmp";
    std::string pattern = (temp / "vok-demo-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    // Without a folder of its own the demonstration cannot be laid out.
    if (made == nullptr) throw std::runtime_error(std::string("no temporary folder: ") + std::strerror(errno));
    m_folder = made;
    const fs::path source = ProgramFolder();
    for (const char* service : kPrograms) {
      const fs::path folder = ServiceFolder(service);
      fs::create_directories(folder);
      // The program is linked where it can be (a debug program is large),
      // else copied, under the service's name: the build's file of that name
      // is a link to the one program, which the copy follows as scripts/run's
      // cp does.
      const fs::path program = fs::canonical(source / (std::string(service) + ".exe"));
      std::error_code linked;
      fs::create_hard_link(program, folder / (std::string(service) + ".exe"), linked);
      if (linked) fs::copy_file(program, folder / (std::string(service) + ".exe"));
      fs::copy_file(source / "Resources.dat", folder / "Resources.dat");
      fs::copy_file(source / "Language.txt", folder / "Language.txt");
      fs::copy(source / "Resources", folder / "Resources", fs::copy_options::recursive);
      std::ofstream name(folder / "Service.dat", std::ios::binary);
      name << "\xFF\xFE";
      for (const char* ch = service; *ch != '\0'; ++ch) name << *ch << '\0';
    }
  }
  ~Demonstration() {
    for (const auto& [name, pid] : m_services) {
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    m_directory.reset();
    // What a service wrote to its standard error (a sanitizer's report among
    // it) goes into the test's output before the folder is removed.
    std::error_code listed;
    for (const auto& entry : fs::directory_iterator(m_folder, listed)) {
      std::error_code sized;
      if (entry.path().extension() == ".err" && fs::file_size(entry.path(), sized) > 0 && !sized) {
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fprintf(stderr, "=== %s\n%s\n", entry.path().c_str(), text.c_str());
      }
    }
    std::error_code error;
    fs::remove_all(m_folder, error);
  }
  Demonstration(const Demonstration&) = delete;
  Demonstration& operator=(const Demonstration&) = delete;

  fs::path Folder() const { return m_folder; }
  fs::path Programs() const { return m_folder / "programs"; }
  fs::path ServiceFolder(const std::string& service) const { return Programs() / service; }
  // The machine root is this process's too while the demonstration lives.
  fs::path MachineRoot() const { return m_root.Path(); }
  fs::path DriveC() const { return MachineRoot() / "drive_c"; }
  fs::path Inbox(const std::string& account) const { return Maildir(account) / "cur"; }
  fs::path Maildir(const std::string& account) const { return MachineRoot() / "mail" / m_server / account; }
  const testing_directory::DirectoryServer& Directory() const {
    return m_sharedDirectory != nullptr ? *m_sharedDirectory : *m_directory;
  }

  // Starts the directory server, writes the mailboxes and runs the
  // configuration generator; the generator's standard error when it failed,
  // else empty. With a port the policy moves into the single share, served
  // by a web server on that port of 127.0.0.1; else into the attachments
  // folder.
  std::string LayOut(int singleSharePort = 0) {
    LayOutChoices choices;
    choices.singleSharePort = singleSharePort;
    return LayOut(choices);
  }
  std::string LayOut(const LayOutChoices& choices) {
    m_sharedDirectory = choices.directory;
    if (m_sharedDirectory == nullptr) {
      m_directory = std::make_unique<testing_directory::DirectoryServer>(kUsers);
      if (!m_directory->Running()) return "the directory server did not start";
    }
    std::vector<std::string> maildirWords = {"--users", std::to_string(kUsers)};
    maildirWords.insert(maildirWords.end(), choices.maildirWords.begin(), choices.maildirWords.end());
    if (!platform_test::MakeMaildirFixture(MachineRoot().string(), maildirWords)) return "make-maildir failed";
    const std::string errors = (m_folder / "demo_config.err").string();
    std::vector<std::string> words = {DemoConfigProgram(),
                                      "--program-folder",
                                      Programs().string(),
                                      "--server-dn",
                                      Directory().Expect(choices.serverDnKey),
                                      "--ldap-uri",
                                      Directory().Uri(),
                                      "--kilobytes",
                                      std::to_string(kKilobytes)};
    if (m_server != "MAIL01") {
      words.push_back("--server");
      words.push_back(m_server);
    }
    if (choices.singleSharePort != 0) {
      words.push_back("--single-share-port");
      words.push_back(std::to_string(choices.singleSharePort));
    }
    words.insert(words.end(), choices.configWords.begin(), choices.configWords.end());
    const int code = Run(std::move(words), errors);
    if (code == 0) return std::string();
    std::ifstream in(errors);
    return "demo_config ended with " + std::to_string(code) + ": " +
           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs the program with the machine root in its environment and its
  // standard error into the file; its exit code, -1 when it did not run or
  // ended by a signal, -2 when it ran longer than the bound (it is killed).
  int Run(std::vector<std::string> words, const std::string& errorFile,
          std::chrono::milliseconds bound = kProgramBound) const {
    const pid_t pid = Spawn(std::move(words), errorFile);
    if (pid <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Starts the service's program; FALSE when it did not start. Several
  // services may run at once; the last one started is the one the log
  // calls without a name read.
  bool StartService(const std::string& service) {
    m_serviceName = service;
    std::vector<std::string> words = m_launcher;
    words.push_back((ServiceFolder(service) / (service + ".exe")).string());
    const pid_t pid = Spawn(std::move(words), (m_folder / (service + ".err")).string());
    if (pid <= 0) return false;
    m_services[service] = pid;
    return true;
  }
  // The pid of the running service named; 0 when it does not run.
  pid_t ServicePid(const std::string& service) const {
    const auto found = m_services.find(service);
    return found == m_services.end() ? 0 : found->second;
  }
  // Sends the signal to every running service.
  void SignalService(int signal) const {
    for (const auto& [name, pid] : m_services) ::kill(pid, signal);
  }
  // Sends the signal to the running service named; FALSE when it does not
  // run.
  bool SignalOneService(const std::string& service, int signal) const {
    const auto found = m_services.find(service);
    return found != m_services.end() && ::kill(found->second, signal) == 0;
  }
  // Waits for the end of every running service; the first non-zero exit
  // code among them (0 when all ended with 0), or -1 on a time-out or a
  // signal. Services still running after the bound are left to the
  // destructor.
  int WaitForService(std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    int code = 0;
    for (auto it = m_services.begin(); it != m_services.end();) {
      int status = 0;
      while (::waitpid(it->second, &status, WNOHANG) != it->second) {
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (code == 0) code = exit;
      it = m_services.erase(it);
    }
    return code;
  }
  // The service log beside the program (UTF-16), its ASCII characters kept:
  // of the service named, else of the last one started.
  std::string ServiceLog(const std::string& service = std::string()) const {
    std::ifstream in(ServiceFolder(service.empty() ? m_serviceName : service) / "Service Log.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (bytes[i + 1] == 0 && bytes[i] != 0) text.push_back(bytes[i]);
    }
    return text;
  }
  bool WaitForLog(const std::string& text, std::chrono::milliseconds bound,
                  const std::string& service = std::string()) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (ServiceLog(service).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The services started from now on are started by the program of the
  // words given, with the service's program as its last argument (a
  // launcher that execs it, so that its pid is the service's).
  void SetLauncher(std::vector<std::string> words) { m_launcher = std::move(words); }

  // The programs started from now on run with the machine's clock that
  // many seconds apart from the host's (negative behind).
  void SetClockOffset(long seconds) { m_clockOffsetSeconds = seconds; }

 private:
  pid_t Spawn(std::vector<std::string> words, const std::string& errorFile) const {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("VOK_MACHINE_ROOT=", 0) != 0) entries.push_back(*entry);
    }
    entries.push_back("VOK_MACHINE_ROOT=" + MachineRoot().string());
    if (m_clockOffsetSeconds != 0) {
      entries.push_back("VOK_CLOCK_OFFSET_SECONDS=" + std::to_string(m_clockOffsetSeconds));
    }
    std::vector<char*> environment;
    for (std::string& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    ::posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }

  std::string m_server;
  long m_clockOffsetSeconds = 0;
  fs::path m_folder;
  platform::ScopedMachineRoot m_root;
  std::unique_ptr<testing_directory::DirectoryServer> m_directory;
  const testing_directory::DirectoryServer* m_sharedDirectory = nullptr;
  std::map<std::string, pid_t> m_services;
  std::string m_serviceName = kScheduler;
  std::vector<std::string> m_launcher;
};

// How many large attachments (Large) the messages of the corpora's accounts
// hold.
inline size_t LargeAttachmentsIn(const Demonstration& demo) {
  size_t large = 0;
  for (const std::string& account : kAccounts) {
    for (const auto& [name, file] : InboxMessages(demo.Maildir(account))) {
      for (const MailAttachment& attachment : ReadMailMessage(file).attachments) large += Large(attachment) ? 1 : 0;
    }
  }
  return large;
}

// The link the notice of the named attachment holds, empty when the text
// has no such notice.
inline std::string NoticeLink(const std::string& text, const std::string& name) {
  const std::string notice = "The attachment " + name + " was moved to \"";
  const size_t at = text.find(notice);
  if (at == std::string::npos) return std::string();
  const size_t start = at + notice.size();
  const size_t end = text.find('"', start);
  return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// Every link a notice of the text names (the notice's words "was moved to"
// and the quoted link), each once: a message whose plain and HTML bodies
// both hold a notice names its link twice.
inline std::set<std::string> NoticeLinks(const std::string& text) {
  static const std::string notice = " was moved to \"";
  std::set<std::string> links;
  for (size_t at = text.find(notice); at != std::string::npos; at = text.find(notice, at + 1)) {
    const size_t start = at + notice.size();
    const size_t end = text.find('"', start);
    if (end != std::string::npos) links.insert(text.substr(start, end - start));
  }
  return links;
}

// The messages of the account's inbox that the IMAP search criteria find,
// as a private Dovecot serves them from a copy of the mailbox (the machine
// root is its owner's alone): each fetched, kept beside the demonstration
// and read back, in the order of the search.
inline void ServedMessages(const Demonstration& demo, const std::string& account, const std::string& criteria,
                           std::vector<MailMessage>& messages) {
  const fs::path served = demo.Folder() / "imap" / account;
  fs::create_directories(served.parent_path());
  fs::copy(demo.Maildir(account), served, fs::copy_options::recursive);
  fs::permissions(demo.Folder(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  private_dovecot::PrivateDovecot server((demo.Folder() / "dovecot").string(), served.string());
  ASSERT_EQ(server.Error(), "");
  std::string failure;
  const std::string search = server.Imap("INBOX", "UID SEARCH " + criteria, &failure);
  ASSERT_EQ(failure, "");
  const size_t listed = search.find("SEARCH");
  ASSERT_NE(listed, std::string::npos) << search;
  std::istringstream words(search.substr(listed + 6));
  for (std::string uid; words >> uid;) {
    const std::string bytes = server.Imap("INBOX/;UID=" + uid, "", &failure);
    ASSERT_EQ(failure, "") << uid;
    const fs::path copy = demo.Folder() / ("imap-" + account + "-" + uid + ".eml");
    std::ofstream(copy, std::ios::binary) << bytes;
    messages.push_back(ReadMailMessage(copy));
    ASSERT_TRUE(messages.back().read) << uid;
  }
}

// The account's inbox as the IMAP server serves it after the moves: as many
// messages as before, no attachment of the size the policy moves
// (moveBytes or more), and one notice beginning with the text for each such
// attachment the messages held before.
inline void ExpectServedAfterMoves(const Demonstration& demo, const std::string& account,
                                   const std::map<std::string, MailMessage>& before, size_t moveBytes,
                                   const std::string& notice) {
  std::vector<MailMessage> served;
  ServedMessages(demo, account, "ALL", served);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(served.size(), before.size());
  size_t expected = 0;
  for (const auto& [name, message] : before) {
    for (const MailAttachment& attachment : message.attachments)
      expected += attachment.bytes.size() >= moveBytes && !attachment.shownByBody ? 1 : 0;
  }
  size_t notices = 0;
  for (const MailMessage& fetched : served) {
    for (const MailAttachment& attachment : fetched.attachments) {
      if (!attachment.shownByBody) {
        EXPECT_LT(attachment.bytes.size(), moveBytes) << attachment.name;
      }
    }
    // The links the notice's words lead into (what follows its quote).
    const std::string into = notice.substr(notice.find('"') + 1);
    for (const std::string& link : NoticeLinks(fetched.text)) notices += link.rfind(into, 0) == 0 ? 1 : 0;
  }
  // Attachments near the policy's limit may move too: at least every large
  // one has its notice.
  EXPECT_GE(notices, expected);
}

// Delivers a message of the subject "Delivered while running" to the
// account with one attachment of the name and bytes, as a mail server
// delivers into a Maildir: written into tmp/, renamed into new/ under the
// unique name.
inline void DeliverWhileRunning(const std::filesystem::path& maildir, const std::string& unique,
                                const std::string& account, const std::string& name, const std::string& bytes) {
  {
    std::ofstream out(maildir / "tmp" / unique, std::ios::binary);
    out << "From: sender@example.org\r\nTo: " << account << "@example.org\r\nSubject: Delivered while running\r\n"
        << "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
        << "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        << "Content-Type: text/plain; charset=us-ascii\r\n\r\nSee the attachment.\r\n--b\r\n"
        << "Content-Type: application/octet-stream; name=\"" << name << "\"\r\n"
        << "Content-Disposition: attachment; filename=\"" << name << "\"\r\n"
        << "Content-Transfer-Encoding: base64\r\n\r\n"
        << platform_test::Base64(bytes) << "--b--\r\n";
  }
  std::filesystem::rename(maildir / "tmp" / unique, maildir / "new" / unique);
}

// Delivers a message with one attachment of the name and bytes
// (DeliverWhileRunning) and waits, within the bound, for the notice of
// that attachment in it: the notice's link, empty when none came.
inline std::string DeliverAndWaitForLink(const std::filesystem::path& maildir, const std::string& unique,
                                         const std::string& account, const std::string& name, const std::string& bytes,
                                         std::chrono::milliseconds bound) {
  DeliverWhileRunning(maildir, unique, account, name, bytes);
  const auto link = [&] {
    const std::map<std::string, fs::path> now = InboxMessages(maildir);
    return now.count(unique) == 1 ? NoticeLink(ReadMailMessage(now.at(unique)).text, name) : std::string();
  };
  const auto end = std::chrono::steady_clock::now() + bound;
  std::string found = link();
  while (found.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    found = link();
  }
  return found;
}

}  // namespace demonstration
