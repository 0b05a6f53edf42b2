// A private Dovecot IMAP server serving one Maildir to any login on a
// loopback port of this machine (folder names as the store writes them, the
// IMAP hierarchy separator "^"), and a libcurl IMAP client to ask it, for
// tests that check that what the system wrote is mail a real server and
// client accept. The test program links libcurl.
#pragma once

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/loopback_ports.h"

namespace private_dovecot {

inline constexpr const char* kDovecot = "/usr/sbin/dovecot";

// TRUE when the server program is installed.
inline bool Installed() { return access(kDovecot, X_OK) == 0; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

using loopback_ports::Accepts;
using loopback_ports::FreeLoopbackPort;

inline uid_t g_owner_uid = 0;
inline gid_t g_owner_gid = 0;
inline int ChownEntry(const char* path, const struct stat*, int, FTW*) {
  return lchown(path, g_owner_uid, g_owner_gid) == 0 ? 0 : 1;
}

inline size_t Collect(char* data, size_t size, size_t count, void* out) {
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
    const int spawned = platform_test::StartServer({kDovecot, "-F", "-c", config_path}, folder + "/stdout", &pid_);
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
  // The loopback port it listens on.
  int Port() const { return port_; }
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

}  // namespace private_dovecot
