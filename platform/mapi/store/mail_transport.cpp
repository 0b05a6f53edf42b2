// The transport between the mailboxes of this machine's mail host and those
// of the computers listed in its configuration, and the hand-over of mail to
// outside addresses to the local mail transfer agent.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/adsi/adsi.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/store/store_internal.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/machine_db.h"
#include "platform/winreg/winreg.h"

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

// A name as ASCII text (other characters as "?").
std::string AsciiText(std::u16string_view name) {
  std::string text;
  for (char16_t c : name) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return text;
}

// A mail host this machine reaches: its own, or a computer listed in its
// configuration (each its own machine root).
struct MailHost {
  std::string root;
  std::string computer;  // ASCII; empty for this machine
  bool local = false;
};

// This machine's mail host first, then the listed computers'.
std::vector<MailHost> MailHosts() {
  std::vector<MailHost> hosts{{MachineRoot(), std::string(), true}};
  for (const auto& [name, root] : KnownComputers()) {
    if (root.empty() || root == MachineRoot()) continue;
    hosts.push_back({root, AsciiText(name), false});
  }
  return hosts;
}

// Whether the domain, or its first label, names the computer of the host.
bool NamesHost(const MailHost& host, const std::string& domain, const std::string& label) {
  for (const std::string& name : {domain, label}) {
    if (name.empty()) continue;
    if (host.local ? IsLocalComputer(ToUtf16Ascii(name)) != FALSE
                   : platform::EqualsNoCaseAsciiBytes(host.computer, name)) {
      return true;
    }
  }
  return false;
}

}  // namespace

HRESULT FindMailboxOfAddress(std::u16string_view address, std::string* folder) {
  if (folder == nullptr) return kInvalidParameter;
  folder->clear();
  const size_t at = address.rfind(u'@');
  if (at == std::u16string_view::npos || at == 0) return kNotFound;
  const std::u16string_view local = address.substr(0, at);
  // The local part must be a folder name of its own (the checked name of a
  // mailbox); the server part only names one.
  const std::string probe = MailboxStoreFolder(u"probe", local);
  if (probe.empty()) return kNotFound;
  const std::string mailbox = probe.substr(probe.rfind('/') + 1);
  const std::string domainText = AsciiText(address.substr(at + 1));
  const std::string domainLabel = domainText.substr(0, domainText.find('.'));

  struct Found {
    std::string path;
    bool local = false;
  };
  std::vector<Found> found;
  std::vector<Found> byDomain;
  for (const MailHost& host : MailHosts()) {
    const bool hostNamed = NamesHost(host, domainText, domainLabel);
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

namespace platform {

namespace {

// Whether the domain names a mail host of this machine's, or a server folder
// of one's mail tree.
bool IsOwnDomain(const std::string& domain) {
  const std::string label = domain.substr(0, domain.find('.'));
  for (const MailHost& host : MailHosts()) {
    if (NamesHost(host, domain, label)) return true;
    for (const std::string& server : TransportFolderEntries(host.root + "/mail")) {
      if (platform::EqualsNoCaseAsciiBytes(server, domain)) return true;
    }
  }
  return false;
}

// The longest time-out the setting may give: an hour.
constexpr DWORD kMaxSendmailTimeoutMs = 3600000;

struct SendmailSettings {
  std::string path = kDefaultSendmailPath;
  DWORD timeoutMs = kDefaultSendmailTimeoutMs;
  std::string senderDomain;  // empty: none set, or not a domain name
};

// Whether the text is a domain name of at least two labels: letters,
// digits and inner hyphens, joined by single dots.
bool IsMailDomain(std::u16string_view domain) {
  if (domain.empty() || domain.size() > 253 || domain.find(u'.') == std::u16string_view::npos) return false;
  size_t label = 0;
  for (size_t i = 0; i <= domain.size(); ++i) {
    const char16_t c = i < domain.size() ? domain[i] : u'.';
    if (c == u'.') {
      if (label == 0 || label > 63 || domain[i - 1] == u'-') return false;
      label = 0;
      continue;
    }
    const bool letterOrDigit = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!letterOrDigit && !(c == u'-' && label > 0)) return false;
    ++label;
  }
  return true;
}

SendmailSettings ReadSendmailSettings() {
  SendmailSettings settings;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMailSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return settings;
  std::u16string path;
  if (RegReadText(key, kSendmailPathValue, path) && !path.empty()) {
    settings.path.clear();
    EncodeUtf8(path, settings.path, false);
  }
  DWORD timeout = 0;
  if (RegReadDword(key, kSendmailTimeoutValue, timeout) && timeout > 0 && timeout <= kMaxSendmailTimeoutMs) {
    settings.timeoutMs = timeout;
  }
  std::u16string domain;
  if (RegReadText(key, kSenderDomainValue, domain) && IsMailDomain(domain)) {
    EncodeUtf8(domain, settings.senderDomain, true);
  }
  RegCloseKey(key);
  return settings;
}

// The envelope sender as outside servers take it: an address whose domain
// is only a server's name (no dot), or that has none, gets the mail domain
// of the settings ("SenderDomain", which overrides the directory's) or else
// the one the directory gives its mailboxes; a qualified address, or any
// without a domain to give it, stays as it is.
std::u16string QualifiedSender(std::u16string_view sender, const std::string& senderDomain) {
  const size_t at = sender.rfind(u'@');
  if (at != std::u16string_view::npos && sender.substr(at + 1).find(u'.') != std::u16string_view::npos) {
    return std::u16string(sender);
  }
  const std::u16string_view local = at == std::u16string_view::npos ? sender : sender.substr(0, at);
  if (local.empty()) return std::u16string(sender);
  std::u16string domain = DecodeUtf8(senderDomain);
  if (domain.empty() && (FAILED(DirectoryMailDomain(domain)) || !IsMailDomain(domain))) {
    return std::u16string(sender);
  }
  return std::u16string(local) + u"@" + domain;
}

// The program's words in one line of a log: control characters as blanks,
// at most 300 characters.
std::string LoggedOutput(const std::string& output) {
  std::string text;
  for (const char c : output) {
    if (text.size() >= 300) {
      text += "...";
      break;
    }
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    if (control && (text.empty() || text.back() == ' ')) continue;
    text.push_back(control ? ' ' : c);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Writes why the message was not handed over to standard error and gives
// it to the caller; answers the code.
HRESULT HandOverFailed(HRESULT code, const std::string& recipients, const std::string& reason, std::string* failure) {
  const std::string line = "The message to " + recipients + " was not handed to the mail transfer agent: " + reason;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
  std::fflush(stderr);
  if (failure != nullptr) *failure = line;
  return code;
}

}  // namespace

bool IsOutsideAddress(std::u16string_view address) {
  const size_t at = address.rfind(u'@');
  if (at == std::u16string_view::npos || at == 0 || at + 1 == address.size()) return false;
  return !IsOwnDomain(AsciiText(address.substr(at + 1)));
}

namespace {

bool HasControlCharacter(std::u16string_view address) {
  for (const char16_t c : address) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) return true;
  }
  return false;
}

// A character of a dot-atom's atoms (letters, digits and the specials mail
// allows there); any character beyond ASCII (an internationalised address).
bool IsAtomCharacter(char16_t c) {
  if (c >= 0x80) return true;
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
  return std::u16string_view(u"!#$%&'*+-/=?^_`{|}~").find(c) != std::u16string_view::npos;
}

// Atoms joined by single dots, no dot at either end.
bool IsDotAtom(std::u16string_view text) {
  if (text.empty() || text.front() == u'.' || text.back() == u'.') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'.') {
      if (text[i + 1] == u'.') return false;
      continue;
    }
    if (!IsAtomCharacter(text[i])) return false;
  }
  return true;
}

// One bare address, local@domain: a dot-atom local part, and a domain of
// letters, digits, hyphens and dots (or a bracketed address literal). A
// list, a name with its address in angle brackets, a group, a quoted local
// part or a comment is no one address: the mail transfer agent would read
// several recipients, or others than the one meant, out of it.
bool IsOneBareAddress(std::u16string_view address) {
  const size_t at = address.find(u'@');
  if (at == std::u16string_view::npos || at == 0 || at + 1 == address.size() ||
      address.find(u'@', at + 1) != std::u16string_view::npos) {
    return false;
  }
  if (!IsDotAtom(address.substr(0, at))) return false;
  const std::u16string_view domain = address.substr(at + 1);
  if (domain.front() == u'[') {
    if (domain.size() < 3 || domain.back() != u']') return false;
    for (const char16_t c : domain.substr(1, domain.size() - 2)) {
      if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'.' ||
            c == u':')) {
        return false;
      }
    }
    return true;
  }
  if (domain.front() == u'.' || domain.back() == u'.' || domain.front() == u'-') return false;
  for (size_t i = 0; i < domain.size(); ++i) {
    const char16_t c = domain[i];
    if (c == u'.' && domain[i + 1] == u'.') return false;
    if (!(c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
          c == u'.')) {
      return false;
    }
  }
  return true;
}

}  // namespace

HRESULT CheckOutsideAddress(std::u16string_view address) {
  if (address.empty() || HasControlCharacter(address)) return kInvalidParameter;
  std::string utf8;
  if (!EncodeUtf8(address, utf8, true)) return kInvalidParameter;
  return IsOneBareAddress(address) ? S_OK : kInvalidParameter;
}

namespace {

// A "Bcc" or "Resent-Bcc" field's first line, in any case, with or without
// blanks between the name and its colon.
bool IsBccField(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return platform::EqualsNoCaseAsciiBytes(name, "bcc") || platform::EqualsNoCaseAsciiBytes(name, "resent-bcc");
}

}  // namespace

std::string store::WithoutBccHeader(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t position = 0;
  bool dropping = false;
  while (position < bytes.size()) {
    const size_t end = bytes.find('\n', position);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::string_view line = bytes.substr(position, next - position);
    if (line == "\n" || line == "\r\n") {
      out.append(bytes.substr(position));
      return out;
    }
    const bool folded = line[0] == ' ' || line[0] == '\t';
    if (!folded) dropping = IsBccField(line);
    if (!dropping) out.append(line);
    position = next;
  }
  return out;
}

HRESULT SendToOutsideAddresses(std::u16string_view sender, const std::vector<std::u16string>& recipients,
                               std::string_view bytes, std::string* failure) {
  if (recipients.empty()) return kInvalidParameter;
  std::vector<std::string> arguments{"-i", "-f", std::string(), "--"};
  std::string listed;
  for (const std::u16string& recipient : recipients) {
    std::string utf8;
    EncodeUtf8(recipient, utf8, false);
    listed += (listed.empty() ? "" : ", ") + LoggedOutput(utf8);
    arguments.push_back(utf8);
  }
  // The sender is checked as it is handed over: qualified with the mail
  // domain of the settings or the directory where it names none.
  const SendmailSettings settings = ReadSendmailSettings();
  const auto qualified = QualifiedSender(sender, settings.senderDomain);
  if (FAILED(CheckOutsideAddress(qualified))) {
    return HandOverFailed(kInvalidParameter, listed, "the sender address cannot be handed over", failure);
  }
  for (const std::u16string& recipient : recipients) {
    std::string utf8;
    if (recipient.empty() || HasControlCharacter(recipient) || !EncodeUtf8(recipient, utf8, true)) {
      return HandOverFailed(kInvalidParameter, listed,
                            "a recipient address is empty or holds a control character or a line break", failure);
    }
    if (FAILED(CheckOutsideAddress(recipient))) {
      return HandOverFailed(kInvalidParameter, listed,
                            "a recipient address is not one bare address (a list, a name with an address, a group "
                            "or a comment)",
                            failure);
    }
  }
  EncodeUtf8(qualified, arguments[2], true);
  if (settings.path.empty() || settings.path[0] != '/') {
    return HandOverFailed(kNetworkError, listed,
                          "the sendmail program \"" + LoggedOutput(settings.path) + "\" is no absolute path", failure);
  }
  const BoundedRun run =
      RunProgramBounded(settings.path, arguments, WithoutBccHeader(bytes), static_cast<int>(settings.timeoutMs));
  const std::string program = LoggedOutput(settings.path);
  const std::string output = LoggedOutput(run.output);
  const std::string said = output.empty() ? std::string() : ": " + output;
  switch (run.end) {
    case BoundedRun::End::kExited:
      if (run.status == 0) return S_OK;
      return HandOverFailed(kNetworkError, listed, program + " exited with status " + std::to_string(run.status) + said,
                            failure);
    case BoundedRun::End::kSignalled:
      return HandOverFailed(kNetworkError, listed,
                            program + " was ended by signal " + std::to_string(run.status) + said, failure);
    case BoundedRun::End::kTimedOut:
      return HandOverFailed(
          kTimeout, listed,
          program + " did not end within " + std::to_string(settings.timeoutMs) + " ms and was killed" + said, failure);
    case BoundedRun::End::kFailed: break;
  }
  return HandOverFailed(kNetworkError, listed, program + " could not be started: " + std::strerror(run.status),
                        failure);
}

}  // namespace platform
