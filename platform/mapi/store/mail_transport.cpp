// The transport between the mailboxes of this machine's mail host and those
// of the computers listed in its configuration.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/ascii.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/store/store_internal.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"

namespace platform {

using namespace store;

namespace {

bool IsDeliveryMaildir(const std::string& path) {
  for (const char* sub : {"/cur", "/new", "/tmp"}) {
    struct stat info {};
    if (::stat((path + sub).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  }
  return true;
}

std::u16string ToUtf16Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The entries of a folder (not "." or "..").
std::vector<std::string> TransportFolderEntries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace

HRESULT FindMailboxOfAddress(std::u16string_view address, std::string* folder) {
  if (folder == nullptr) return kInvalidParameter;
  folder->clear();
  const size_t at = address.rfind(u'@');
  if (at == std::u16string_view::npos || at == 0) return kNotFound;
  const std::u16string_view local = address.substr(0, at);
  const std::u16string_view domain = address.substr(at + 1);
  // The local part must be a folder name of its own (the checked name of a
  // mailbox); the server part only names one.
  const std::string probe = MailboxStoreFolder(u"probe", local);
  if (probe.empty()) return kNotFound;
  const std::string mailbox = probe.substr(probe.rfind('/') + 1);
  std::string domainText;
  for (char16_t c : domain) domainText.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  const std::string domainLabel = domainText.substr(0, domainText.find('.'));

  // The mail hosts: this machine's, then those of the computers listed in
  // its configuration (each its own machine root).
  struct Host {
    std::string root;
    std::string computer;  // ASCII; empty for this machine
    bool local = false;
  };
  std::vector<Host> hosts{{MachineRoot(), std::string(), true}};
  for (const auto& [name, root] : KnownComputers()) {
    if (root.empty() || root == MachineRoot()) continue;
    std::string computer;
    for (char16_t c : name) computer.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    hosts.push_back({root, computer, false});
  }

  struct Found {
    std::string path;
    bool local = false;
  };
  std::vector<Found> found;
  std::vector<Found> byDomain;
  for (const Host& host : hosts) {
    // The domain, or its first label, names the computer of the host.
    bool hostNamed = false;
    for (const std::string& name : {domainText, domainLabel}) {
      if (name.empty()) continue;
      if (host.local ? IsLocalComputer(ToUtf16Ascii(name)) != FALSE
                     : platform::EqualsNoCaseAsciiBytes(host.computer, name)) {
        hostNamed = true;
      }
    }
    const std::string mail = host.root + "/mail";
    for (const std::string& server : TransportFolderEntries(mail)) {
      if (server.empty() || server[0] == '@') continue;
      for (const std::string& name : TransportFolderEntries(mail + "/" + server)) {
        if (!platform::EqualsNoCaseAsciiBytes(name, mailbox)) continue;
        const std::string path = mail + "/" + server + "/" + name;
        if (!IsDeliveryMaildir(path)) continue;
        found.push_back({path, host.local});
        if (platform::EqualsNoCaseAsciiBytes(server, domainText) || hostNamed) {
          byDomain.push_back({path, host.local});
        }
      }
    }
  }
  // One of the candidates, this machine's first: MAPI_E_AMBIGUOUS_RECIP when
  // several of the first kind that has any are left.
  const auto pick = [folder](const std::vector<Found>& candidates) -> HRESULT {
    for (const bool local : {true, false}) {
      const Found* one = nullptr;
      size_t count = 0;
      for (const Found& candidate : candidates) {
        if (candidate.local != local) continue;
        one = &candidate;
        ++count;
      }
      if (count > 1) return static_cast<HRESULT>(0x80040700u);  // MAPI_E_AMBIGUOUS_RECIP
      if (count == 1) {
        *folder = one->path;
        return S_OK;
      }
    }
    return kNotFound;
  };
  if (!byDomain.empty()) return pick(byDomain);
  return pick(found);
}

HRESULT DeliverToMaildir(const std::string& folder, std::string_view bytes) {
  if (folder.empty() || !IsDeliveryMaildir(folder)) return kNotFound;
  const std::string name = NewUniqueName();
  const std::string temporary = folder + "/tmp/" + name;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return CodeOfErrno(errno);
  size_t done = 0;
  HRESULT code = S_OK;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      code = kDiskError;
      break;
    }
    done += static_cast<size_t>(written);
  }
  if (code == S_OK && ::fsync(fd) != 0) code = kDiskError;
  if (::close(fd) != 0 && code == S_OK) code = kDiskError;
  if (code != S_OK) {
    ::unlink(temporary.c_str());
    return code;
  }
  // Moved into new/ without taking over a name there: a move is what a
  // new-mail watch of new/ notices. A file system that cannot move without
  // replacing gets link + unlink, which never replaces either.
  const std::string target = folder + "/new/" + name;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return S_OK;
  if (errno != EINVAL && errno != ENOSYS) code = CodeOfErrno(errno);
  if (code == S_OK && ::link(temporary.c_str(), target.c_str()) != 0) code = CodeOfErrno(errno);
  ::unlink(temporary.c_str());
  return code;
}

std::u16string MailboxTransportAddress(std::u16string_view server, std::u16string_view mailbox) {
  return std::u16string(mailbox) + u"@" + std::u16string(server);
}

}  // namespace platform
