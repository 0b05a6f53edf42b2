#include "platform/win32/paths.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/utf8.h"

namespace platform {
namespace {

// --- The machine root ------------------------------------------------------

struct RootOverride {
  std::mutex mutex;
  bool active = false;
  std::string path;
};

RootOverride& Override() {
  static RootOverride* const root = new RootOverride;
  return *root;
}

std::string ExecutableFolder() {
  char buffer[PATH_MAX + 1];
  const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (length <= 0) return ".";
  const std::string exe(buffer, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// --- Text ------------------------------------------------------------------

bool IsSeparator(char16_t ch) { return ch == u'\\' || ch == u'/'; }

bool EqualsNoCaseBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Strict UTF-16 to UTF-8: an unpaired surrogate fails (it has no UTF-8 form,
// and replacing it would let two different names reach one file).
bool ToUtf8(std::u16string_view text, std::string& out) { return EncodeUtf8(text, out, true); }

bool IsValidComponent(std::u16string_view name) {
  for (const char16_t ch : name) {
    if (ch < 0x20) return false;
    switch (ch) {
      case u'<':
      case u'>':
      case u':':
      case u'"':
      case u'|':
      case u'?':
      case u'*': return false;
      default: break;
    }
  }
  return true;
}

// Splits text at separators, skipping empty parts.
std::vector<std::u16string_view> SplitComponents(std::u16string_view text) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// --- Resolution below a root -------------------------------------------------

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals name ignoring ASCII case; the first
// in byte order when several do. Empty when there is none.
std::string FindNoCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return std::string();
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!EqualsNoCaseBytes(candidate, name)) continue;
    if (best.empty() || candidate < best) best.assign(candidate);
  }
  closedir(dir);
  return best;
}

// Resolves the components of rest ("." and ".." lexically, never above the
// root) and appends them to base, each matched ignoring case when it does
// not exist exactly. base is the root folder without a trailing "/" ("" for
// the Linux root).
BOOL ResolveBelow(const std::string& base, std::u16string_view rest, std::string& linuxPath) {
  std::vector<std::u16string_view> names;
  for (const std::u16string_view part : SplitComponents(rest)) {
    if (!IsValidComponent(part)) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    if (part == u".") continue;
    if (part == u"..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(part);
  }

  std::string path = base;
  bool existing = true;  // every component so far exists
  std::string name;
  for (const std::u16string_view part : names) {
    if (!ToUtf8(part, name)) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    std::string candidate = path + "/" + name;
    if (existing && !Exists(candidate)) {
      const std::string match = FindNoCase(path, name);
      if (match.empty()) {
        existing = false;
      } else {
        candidate = path + "/" + match;
      }
    }
    path = std::move(candidate);
  }
  linuxPath = path.empty() ? std::string("/") : path;
  return TRUE;
}

BOOL MapDrivePath(const std::string& machineRoot, char16_t letter, std::u16string_view rest, std::string& linuxPath) {
  const char16_t lower = FoldAscii(letter);
  if (lower < u'a' || lower > u'z') {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::string base;
  if (lower != u'z') {
    base = machineRoot + "/drive_" + static_cast<char>(lower);
    struct stat st;
    if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
  }
  return ResolveBelow(base, rest, linuxPath);
}

// text after the leading "\\": server "\" share ["\" rest].
BOOL MapUncPath(std::u16string_view text, std::string& linuxPath) {
  size_t end = 0;
  while (end < text.size() && !IsSeparator(text[end])) ++end;
  const std::u16string server(text.substr(0, end));
  std::u16string_view rest = end < text.size() ? text.substr(end + 1) : std::u16string_view();
  end = 0;
  while (end < rest.size() && !IsSeparator(rest[end])) ++end;
  const std::u16string share(rest.substr(0, end));
  rest = end < rest.size() ? rest.substr(end + 1) : std::u16string_view();
  if (server.empty() || share.empty() || !IsValidComponent(share) || share == u"." || share == u"..") {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::string base;
  if (!MapSharePath(server, share, base)) return FALSE;
  return ResolveBelow(WithoutTrailingSlashes(base) == "/" ? std::string() : WithoutTrailingSlashes(base), rest,
                      linuxPath);
}

}  // namespace

// --- Public ----------------------------------------------------------------

std::string MachineRoot() {
  {
    RootOverride& root = Override();
    std::lock_guard<std::mutex> lock(root.mutex);
    if (root.active) return root.path;
  }
  const char* env = std::getenv("VOK_MACHINE_ROOT");
  if (env != nullptr && env[0] != '\0') return WithoutTrailingSlashes(env);
  const std::string folder = ExecutableFolder();
  return folder == "/" ? std::string("/machine") : folder + "/machine";
}

ScopedMachineRoot::ScopedMachineRoot() {
  std::error_code ec;
  std::string temp = std::filesystem::temp_directory_path(ec).string();
  if (ec || temp.empty()) temp = "/tmp";
  std::string pattern = WithoutTrailingSlashes(temp) + "/vok-machine-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) std::abort();  // a test cannot run without its folder
  m_path = buffer.data();

  RootOverride& root = Override();
  std::lock_guard<std::mutex> lock(root.mutex);
  m_had_previous = root.active;
  m_previous = root.path;
  root.active = true;
  root.path = m_path;
}

ScopedMachineRoot::~ScopedMachineRoot() {
  {
    RootOverride& root = Override();
    std::lock_guard<std::mutex> lock(root.mutex);
    root.active = m_had_previous;
    root.path = m_previous;
  }
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

namespace {
std::atomic<ShareResolver> g_shareResolver{nullptr};
}  // namespace

ShareResolver SetShareResolver(ShareResolver resolver) { return g_shareResolver.exchange(resolver); }

BOOL MapDrivePathOnMachine(const std::string& machineRoot, const std::u16string& windowsPath, std::string& linuxPath) {
  const std::u16string_view path(windowsPath);
  if (path.size() >= 2 && path[1] == u':' && (path.size() == 2 || IsSeparator(path[2]))) {
    return MapDrivePath(WithoutTrailingSlashes(machineRoot), path[0], path.substr(2), linuxPath);
  }
  SetLastError(ERROR_INVALID_NAME);
  return FALSE;
}

BOOL MapSharePath(const std::u16string& server, const std::u16string& share, std::string& linuxPath) {
  if (server.empty() || share.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (const ShareResolver resolver = g_shareResolver.load()) return resolver(server, share, linuxPath);
  // There are no share tables yet: a local server has no share of the name,
  // any other server is not reachable.
  const std::u16string hostName = LocalHostName();
  const bool local = server == u"." || EqualsNoCaseAscii(server, u"localhost") ||
                     (!server.empty() && !hostName.empty() && EqualsNoCaseAscii(server, hostName));
  SetLastError(local ? ERROR_BAD_NET_NAME : ERROR_BAD_NETPATH);
  return FALSE;
}

BOOL MapPath(const std::u16string& windowsPath, std::string& linuxPath) {
  std::u16string_view path(windowsPath);
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // "\\?\" long-path forms.
    if (path.size() >= 4 && path[2] == u'?' && IsSeparator(path[3])) {
      path.remove_prefix(4);
      if (path.size() >= 4 && EqualsNoCaseAscii(path.substr(0, 3), u"UNC") && IsSeparator(path[3])) {
        return MapUncPath(path.substr(4), linuxPath);
      }
    } else {
      return MapUncPath(path.substr(2), linuxPath);
    }
  }
  if (path.size() >= 2 && path[1] == u':' && (path.size() == 2 || IsSeparator(path[2]))) {
    return MapDrivePath(MachineRoot(), path[0], path.substr(2), linuxPath);
  }
  SetLastError(ERROR_INVALID_NAME);
  return FALSE;
}

std::u16string WindowsPathFromLinux(const std::string& linuxPath) {
  const std::string root = MachineRoot() + "/drive_";
  std::u16string drive = u"Z:";
  std::string rest = linuxPath;
  if (linuxPath.compare(0, root.size(), root) == 0 && linuxPath.size() > root.size() && linuxPath[root.size()] >= 'a' &&
      linuxPath[root.size()] <= 'y' && (linuxPath.size() == root.size() + 1 || linuxPath[root.size() + 1] == '/')) {
    drive = std::u16string(1, static_cast<char16_t>(u'A' + (linuxPath[root.size()] - 'a'))) + u":";
    rest = linuxPath.substr(root.size() + 1);
  }
  std::u16string out = drive + DecodeUtf8(rest);
  for (char16_t& ch : out) {
    if (ch == u'/') ch = u'\\';
  }
  if (out.size() == 2) out += u'\\';
  return out;
}

std::u16string LocalHostName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof(buffer) - 1) != 0) return std::u16string();
  std::u16string name;
  for (const char* p = buffer; *p != '\0' && *p != '.'; ++p) name.push_back(static_cast<unsigned char>(*p));
  return name;
}

}  // namespace platform
