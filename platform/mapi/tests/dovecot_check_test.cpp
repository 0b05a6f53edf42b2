// A real IMAP server serves a Maildir the store wrote, and a real IMAP client
// reads it back: a private Dovecot on a loopback port of this machine, and
// libcurl. Skipped when Dovecot is not installed.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"

extern char** environ;

namespace {

using namespace platform;

constexpr const char* kDovecot = "/usr/sbin/dovecot";

const char kPlan[] =
    "From: Alice <alice@example.test>\r\nTo: Bob <bob@example.test>\r\nSubject: Project plan\r\n"
    "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\nMessage-ID: <plan@example.test>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n\r\nThe plan, in full.\r\n";
const char kNote[] =
    "From: Bob <bob@example.test>\r\nTo: Alice <alice@example.test>\r\nSubject: Note\r\n"
    "Date: Mon, 06 Jan 2025 10:00:00 +0000\r\nMessage-ID: <note@example.test>\r\n\r\nA note.\r\n";
const char kFiled[] =
    "From: Carol <carol@example.test>\r\nTo: Alice <alice@example.test>\r\nSubject: Filed away\r\n"
    "Date: Mon, 06 Jan 2025 11:00:00 +0000\r\nMessage-ID: <filed@example.test>\r\n\r\nFiled.\r\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

uid_t g_owner_uid = 0;
gid_t g_owner_gid = 0;
int ChownEntry(const char* path, const struct stat*, int, FTW*) {
  return lchown(path, g_owner_uid, g_owner_gid) == 0 ? 0 : 1;
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A private Dovecot serving one Maildir to any login, on a loopback port.
class PrivateDovecot {
 public:
  // Starts it; Error() tells what failed.
  PrivateDovecot(const std::string& folder, const std::string& maildir) : folder_(folder) {
    mkdir(folder.c_str(), 0711);
    uid_t mail_uid = getuid();
    gid_t mail_gid = getgid();
    std::string internal_user;
    std::string internal_group;
    std::string login_user;
    if (geteuid() == 0) {
      // Dovecot gives no mail to root: the Maildir goes to "nobody", and the
      // server's own processes run as its package's users.
      const passwd* nobody = getpwnam("nobody");
      if (!nobody) {
        error_ = "no user nobody";
        return;
      }
      mail_uid = nobody->pw_uid;
      mail_gid = nobody->pw_gid;
      g_owner_uid = mail_uid;
      g_owner_gid = mail_gid;
      if (nftw(maildir.c_str(), ChownEntry, 16, FTW_PHYS) != 0) {
        error_ = "cannot hand the Maildir to nobody";
        return;
      }
      internal_user = getpwnam("dovecot") ? "dovecot" : "nobody";
      internal_group = getgrnam("dovecot") ? "dovecot" : "nogroup";
      login_user = getpwnam("dovenull") ? "dovenull" : "nobody";
    } else {
      const passwd* self = getpwuid(getuid());
      const group* own_group = getgrgid(getgid());
      if (!self || !own_group) {
        error_ = "cannot name the running user";
        return;
      }
      internal_user = login_user = self->pw_name;
      internal_group = own_group->gr_name;
    }
    port_ = FreeLoopbackPort();
    std::ofstream config(folder + "/dovecot.conf");
    config << "protocols = imap\n"
           << "listen = 127.0.0.1\n"
           << "base_dir = " << folder << "/run\n"
           << "state_dir = " << folder << "/state\n"
           << "log_path = " << folder << "/dovecot.log\n"
           << "ssl = no\n"
           << "disable_plaintext_auth = no\n"
           << "auth_mechanisms = plain login\n"
           << "default_internal_user = " << internal_user << "\n"
           << "default_internal_group = " << internal_group << "\n"
           << "default_login_user = " << login_user << "\n"
           << "first_valid_uid = " << mail_uid << "\n"
           << "first_valid_gid = 0\n"
           << "mail_location = maildir:" << maildir
           << "\n"
           // Folder names keep "." and "/": Maildir++ with the escape
           // character "\\" for what a component cannot hold, and an IMAP
           // hierarchy separator that is neither.
           << "mail_plugins = listescape\n"
           << "namespace inbox {\n  separator = ^\n  inbox = yes\n}\n"
           // A private test server: any login opens the one Maildir.
           << "passdb {\n  driver = static\n  args = nopassword=y\n}\n"
           << "userdb {\n  driver = static\n  args = uid=" << mail_uid << " gid=" << mail_gid << " home=" << maildir
           << "\n}\n"
           << "service imap-login {\n  chroot =\n  inet_listener imap {\n    address = 127.0.0.1\n    port = " << port_
           << "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
           << "service anvil {\n  chroot =\n}\n";
    config.close();

    std::string config_path = folder + "/dovecot.conf";
    std::vector<std::string> words = {kDovecot, "-F", "-c", config_path};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder + "/stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawn(&pid_, kDovecot, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = 0;
      error_ = "cannot start dovecot";
      return;
    }
    // Bounded wait until it listens (or ends).
    for (int i = 0; i < 200; ++i) {
      if (Accepts(port_)) return;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        error_ = "dovecot ended: " + ReadFile(folder + "/stdout") + ReadFile(folder + "/dovecot.log");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "dovecot does not listen: " + ReadFile(folder + "/dovecot.log");
  }

  ~PrivateDovecot() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  const std::string& Error() const { return error_; }
  std::string Log() const { return ReadFile(folder_ + "/dovecot.log"); }

  // An IMAP request: the URL's path below the server and a command (empty
  // for the URL's own fetch); the bytes the client received, or "" with the
  // failure in *failure.
  std::string Imap(const std::string& path, const std::string& command, std::string* failure) const {
    CURL* curl = curl_easy_init();
    std::string body;
    const std::string url = "imap://127.0.0.1:" + std::to_string(port_) + "/" + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, "alice");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "unused");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (!command.empty()) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command.c_str());
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
      *failure = std::string(curl_easy_strerror(result)) + "\n" + Log();
      return {};
    }
    return body;
  }

 private:
  std::string folder_;
  std::string error_;
  pid_t pid_ = 0;
  int port_ = 0;
};

TEST(DovecotCheckTest, ARealServerAndClientReadTheMaildirTheStoreWrote) {
  if (access(kDovecot, X_OK) != 0) GTEST_SKIP() << "dovecot-imapd is not installed (" << kDovecot << ")";
  ScopedMachineRoot root;
  const std::string maildir = MailboxStoreFolder(u"MAIL01", u"alice");
  std::string plan;
  std::string note;
  {
    std::unique_ptr<StoreBackend> store;
    ASSERT_EQ(OpenMaildirStore(maildir, StoreKind::kMailbox, true, &store), S_OK);
    ASSERT_EQ(store->WriteMessage(store->InboxFolder(), kPlan, "S", {}, &plan), S_OK);
    ASSERT_EQ(store->WriteMessage(store->InboxFolder(), kNote, "", {}, &note), S_OK);
    FolderId projects = kNoFolder;
    FolderId archive = kNoFolder;
    ASSERT_EQ(store->CreateFolder(store->TopFolder(), u"Projects", &projects), S_OK);
    ASSERT_EQ(store->CreateFolder(projects, u"Archive", &archive), S_OK);
    std::string filed;
    ASSERT_EQ(store->WriteMessage(archive, kFiled, "FS", {}, &filed), S_OK);
    // A replaced message is served with its new bytes.
    ASSERT_EQ(store->WriteMessage(store->InboxFolder(), kPlan, "FS", plan, &plan), S_OK);
  }
  // The folders on the way must let the server's mail user through.
  for (const std::string& folder : {root.Path(), root.Path() + "/mail", root.Path() + "/mail/MAIL01"}) {
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
  }
  PrivateDovecot server(root.Path() + "/dovecot", maildir);
  ASSERT_EQ(server.Error(), "");

  std::string failure;
  const std::string list = server.Imap("", "", &failure);
  ASSERT_EQ(failure, "");
  EXPECT_NE(list.find("INBOX"), std::string::npos) << list;
  EXPECT_NE(list.find("Projects"), std::string::npos) << list;
  EXPECT_NE(list.find("Projects^Archive"), std::string::npos) << list;

  const std::string search = server.Imap("INBOX", "UID SEARCH SUBJECT \"Project plan\"", &failure);
  ASSERT_EQ(failure, "");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(search, found, std::regex(R"(\* SEARCH (\d+))"))) << search;
  const std::string uid = found[1];
  EXPECT_EQ(server.Imap("INBOX/;UID=" + uid, "", &failure), kPlan);
  ASSERT_EQ(failure, "");
  const std::string flags = server.Imap("INBOX", "UID FETCH " + uid + " FLAGS", &failure);
  EXPECT_NE(flags.find("\\Seen"), std::string::npos) << flags;
  EXPECT_NE(flags.find("\\Flagged"), std::string::npos) << flags;

  const std::string unseen = server.Imap("INBOX", "SEARCH UNSEEN", &failure);
  EXPECT_TRUE(std::regex_search(unseen, std::regex(R"(\* SEARCH \d+\s*$)"))) << unseen;
  const std::string archived = server.Imap("Projects%5EArchive", "SEARCH ALL", &failure);
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(std::regex_search(archived, found, std::regex(R"(\* SEARCH (\d+))"))) << archived;
  const std::string filed_uid = found[1];
  EXPECT_EQ(server.Imap("Projects%5EArchive/;UID=" + filed_uid, "", &failure), kFiled);
}

// A mailbox name as the path of an IMAP URL (every byte but letters and
// digits percent-encoded).
std::string UrlPath(const std::string& mailbox) {
  std::string path;
  for (unsigned char c : mailbox) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      path += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      path += escaped;
    }
  }
  return path;
}

// TRUE when a LIST answer names the mailbox (as an atom or a quoted string).
bool Listed(const std::string& list, const std::string& mailbox) {
  std::string quoted = "\"";
  for (char c : mailbox) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return list.find(" " + mailbox + "\r\n") != std::string::npos ||
         list.find(" " + quoted + "\r\n") != std::string::npos;
}

TEST(DovecotCheckTest, FoldersWithOddNamesOpenThereUnderTheirOwnNames) {
  if (access(kDovecot, X_OK) != 0) GTEST_SKIP() << "dovecot-imapd is not installed (" << kDovecot << ")";
  ScopedMachineRoot root;
  const std::string maildir = MailboxStoreFolder(u"MAIL01", u"alice");
  // The name the system gives, its parent (empty: the top) and the name an
  // IMAP client uses (modified UTF-7, "^" between levels).
  const struct {
    std::u16string name;
    std::u16string parent;
    std::string imap;
  } folders[] = {
      {u"Release 1.2", u"", "Release 1.2"},
      {u"a/b", u"", "a/b"},
      {u"Tom & Jerry", u"", "Tom &- Jerry"},
      {u"Caf\u00e9 \u65e5\u672c", u"", "Caf&AOk- &ZeVnLA-"},
      {u".hidden", u"", ".hidden"},
      {u"C:\\Temp\\2e", u"", "C:\\Temp\\2e"},
      {u"~home", u"", "~home"},
      {u"v1.0/~draft", u"Release 1.2", "Release 1.2^v1.0/~draft"},
  };
  std::map<std::string, std::string> messages;  // IMAP name, bytes
  {
    std::unique_ptr<StoreBackend> store;
    ASSERT_EQ(OpenMaildirStore(maildir, StoreKind::kMailbox, true, &store), S_OK);
    for (const auto& folder : folders) {
      FolderId parent = store->TopFolder();
      if (!folder.parent.empty()) ASSERT_EQ(store->FindFolder(store->TopFolder(), folder.parent, &parent), S_OK);
      FolderId made = kNoFolder;
      ASSERT_EQ(store->CreateFolder(parent, folder.name, &made), S_OK) << folder.imap;
      const std::string bytes = "From: Alice <alice@example.test>\r\nSubject: In " + folder.imap + "\r\nMessage-ID: <" +
                                std::to_string(messages.size()) + "@example.test>\r\n\r\nFiled.\r\n";
      std::string name;
      ASSERT_EQ(store->WriteMessage(made, bytes, "S", {}, &name), S_OK);
      messages[folder.imap] = bytes;
    }
  }
  for (const std::string& folder : {root.Path(), root.Path() + "/mail", root.Path() + "/mail/MAIL01"}) {
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
  }
  PrivateDovecot server(root.Path() + "/dovecot", maildir);
  ASSERT_EQ(server.Error(), "");

  std::string failure;
  const std::string list = server.Imap("", "", &failure);
  ASSERT_EQ(failure, "");
  for (const auto& [imap, bytes] : messages) {
    EXPECT_TRUE(Listed(list, imap)) << imap << "\n" << list;
    const std::string search = server.Imap(UrlPath(imap), "UID SEARCH ALL", &failure);
    ASSERT_EQ(failure, "") << imap;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(search, found, std::regex(R"(\* SEARCH (\d+)\s*$)"))) << imap << "\n" << search;
    EXPECT_EQ(server.Imap(UrlPath(imap) + "/;UID=" + std::string(found[1]), "", &failure), bytes) << imap;
  }
}

}  // namespace
