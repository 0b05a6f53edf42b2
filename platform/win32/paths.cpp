// PathMap: the system's Windows paths turned into Linux paths at the system
// call, and the machine root that holds what the stand-ins keep for a computer.
// Drive Z: is the Linux root, other drives and "\\server\share" paths lie under
// the machine root of the computer they name, and "." and ".." are resolved
// lexically without ever climbing above the drive's or share's root.
#include "platform/win32/paths.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>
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

// Strict UTF-16 to UTF-8: an unpaired surrogate fails (it has no UTF-8 form,
// and replacing it would let two different names reach one file).
bool ToUtf8(std::u16string_view text, std::string& out) { return EncodeUtf8(text, out, true); }

// A path component: no control character, no ":" (drive and stream
// syntax) and no wildcard. "<", ">", "|" and the double quote are ordinary
// characters of a Linux file name: a file found with them in its name (a
// mail attachment's name such as "a<%IDNumber%>.txt") is opened and stored
// under that name.
bool IsValidComponent(std::u16string_view name) {
  for (const char16_t ch : name) {
    if (ch < 0x20) return false;
    switch (ch) {
      case u':':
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

// --- The case-blind index of folders -----------------------------------------
//
// A name that does not exist exactly is looked up ignoring case. Reading the
// whole folder for each such name makes filling a folder quadratic, so each
// folder read keeps an index of its names by folded form, stamped with the
// folder's identity and modification time as they were before the read.
// Changes this process makes through the file calls update the index in
// place (FolderChangeNote); any other change moves the folder's modification
// time, and the next look-up reads the folder again.
//
// The file-system clock is coarse (a tick of a few milliseconds): a change
// from outside within the tick of the stamp leaves the time as it was. A
// stamp taken within kRacyWindowNs of its time is therefore "racy": it is
// trusted only while that window lasts (a copy that fills the folder keeps
// finding its own names), and the first look-up after it reads the folder
// again. An outside change is thus seen at the latest one window after it,
// which is no wider than the race any look-up has with a writer that creates
// the name just after the folder was read.

constexpr long long kRacyWindowNs = 50'000'000;
constexpr size_t kMaxFolderIndexes = 64;

long long Nanoseconds(const struct timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

long long NowNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

struct FolderIndex {
  dev_t device = 0;
  ino_t inode = 0;
  long long modified = 0;  // the folder's modification time when stamped
  bool racy = false;       // stamped within the racy window of that time
  unsigned long long generation = 0;
  unsigned long long lastUse = 0;
  std::unordered_map<std::string, std::vector<std::string>> names;  // folded name -> names on disk

  void Stamp(const struct stat& folder, long long now) {
    device = folder.st_dev;
    inode = folder.st_ino;
    modified = Nanoseconds(folder.st_mtim);
    racy = now - modified < kRacyWindowNs;
  }
  // Whether the index still tells the folder's names.
  bool Current(const struct stat& folder, long long now) const {
    if (folder.st_dev != device || folder.st_ino != inode || Nanoseconds(folder.st_mtim) != modified) return false;
    return !racy || now - modified < kRacyWindowNs;
  }
};

struct FolderIndexes {
  std::mutex mutex;
  std::unordered_map<std::string, FolderIndex> folders;
  unsigned long long counter = 0;  // generations and uses
};

FolderIndexes& Indexes() {
  static FolderIndexes* const indexes = new FolderIndexes;
  return *indexes;
}

// Reads the folder into a fresh index (stamped with status, taken before the
// read, so a change during the read shows at the next look-up). FALSE when
// the folder cannot be read.
bool BuildIndex(FolderIndexes& indexes, const std::string& folder, const struct stat& status, FolderIndex& index) {
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return false;
  index.names.clear();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    index.names[FoldedAsciiBytes(name)].emplace_back(name);
  }
  closedir(dir);
  index.Stamp(status, NowNanoseconds());
  index.generation = ++indexes.counter;
  return true;
}

void EvictIfFull(FolderIndexes& indexes) {
  if (indexes.folders.size() < kMaxFolderIndexes) return;
  auto oldest = indexes.folders.begin();
  for (auto it = indexes.folders.begin(); it != indexes.folders.end(); ++it) {
    if (it->second.lastUse < oldest->second.lastUse) oldest = it;
  }
  indexes.folders.erase(oldest);
}

// The entry of folder whose name equals name ignoring ASCII case; the first
// in byte order when several do. Empty when there is none.
// known, when not null, is the folder's status read just before.
std::string FindNoCase(const std::string& folder, const std::string& name, const struct stat* known = nullptr) {
  const std::string key = folder.empty() ? std::string("/") : folder;
  struct stat status;
  if (known != nullptr) {
    status = *known;
  } else if (stat(key.c_str(), &status) != 0) {
    return std::string();
  }
  if (!S_ISDIR(status.st_mode)) return std::string();
  FolderIndexes& indexes = Indexes();
  std::lock_guard<std::mutex> lock(indexes.mutex);
  auto it = indexes.folders.find(key);
  bool fresh = false;
  if (it == indexes.folders.end() || !it->second.Current(status, NowNanoseconds())) {
    if (it == indexes.folders.end()) {
      EvictIfFull(indexes);
      it = indexes.folders.emplace(key, FolderIndex()).first;
    }
    if (!BuildIndex(indexes, key, status, it->second)) {
      indexes.folders.erase(it);
      return std::string();
    }
    fresh = true;
  }
  for (;;) {
    it->second.lastUse = ++indexes.counter;
    std::string best;
    const auto found = it->second.names.find(FoldedAsciiBytes(name));
    if (found != it->second.names.end()) {
      for (const std::string& candidate : found->second) {
        if (best.empty() || candidate < best) best = candidate;
      }
    }
    // A name the index holds but that is gone was removed from outside
    // within the stamp's tick: read the folder again (once).
    if (best.empty() || fresh || Exists(folder + "/" + best)) return best;
    if (!BuildIndex(indexes, key, status, it->second)) {
      indexes.folders.erase(it);
      return std::string();
    }
    fresh = true;
  }
}

// The facts the mapping in progress on this thread collects (null: none).
thread_local MappedFacts* t_facts = nullptr;
// The mapping in progress on this thread takes each name as written, looking
// nothing up (MapPathAsWritten).
thread_local bool t_asWritten = false;

// Resolves the components of rest ("." and ".." lexically, never above the
// root) and appends them to base, each matched ignoring case when it does
// not exist exactly. base is the root folder without a trailing "/" ("" for
// the Linux root).
BOOL ResolveBelow(const std::string& base, std::u16string_view rest, std::string& linuxPath) {
  if (t_facts != nullptr) *t_facts = MappedFacts();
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

  std::vector<std::string> utf8(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (!ToUtf8(names[i], utf8[i])) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
  }
  if (t_asWritten) {
    std::string path = base;
    for (const std::string& name : utf8) path.append("/").append(name);
    linuxPath = path.empty() ? std::string("/") : std::move(path);
    return TRUE;
  }

  // A path that exists as written, or whose folder does, is its own answer:
  // every folder above an existing entry exists too, so the walk below would
  // keep each component as it stands. One or two look-ups instead of one a
  // component.
  std::string path = base;
  size_t resolved = 0;
  struct stat parentStatus;
  bool parentKnown = false;  // parentStatus tells the folder path names
  if (!utf8.empty()) {
    std::string parent = base;
    for (size_t i = 0; i + 1 < utf8.size(); ++i) parent.append("/").append(utf8[i]);
    std::string whole = parent;
    whole.append("/").append(utf8.back());
    struct stat entry;
    if (lstat(whole.c_str(), &entry) == 0) {
      if (t_facts != nullptr && !S_ISLNK(entry.st_mode)) {
        t_facts->entryFound = true;
        t_facts->entryIsFolder = S_ISDIR(entry.st_mode);
        t_facts->entryMode = static_cast<unsigned>(entry.st_mode);
      }
      linuxPath = std::move(whole);
      return TRUE;
    }
    if (utf8.size() > 1 && lstat(parent.c_str(), &parentStatus) == 0) {
      // A link is followed by the folder look-up, which reads it anew.
      parentKnown = S_ISDIR(parentStatus.st_mode);
      if (parentKnown && t_facts != nullptr) {
        t_facts->folderKnown = true;
        t_facts->folder = parent;
        t_facts->folderDevice = static_cast<unsigned long long>(parentStatus.st_dev);
        t_facts->folderInode = static_cast<unsigned long long>(parentStatus.st_ino);
        t_facts->folderModified = Nanoseconds(parentStatus.st_mtim);
      }
      path = std::move(parent);
      resolved = utf8.size() - 1;
    }
  }

  bool existing = true;  // every component so far exists
  for (size_t i = resolved; i < utf8.size(); ++i) {
    std::string candidate = path;
    candidate.append("/").append(utf8[i]);
    // The last component was looked up exactly above when its folder exists.
    const bool missing = i == resolved && resolved > 0;
    if (existing && (missing || !Exists(candidate))) {
      const std::string match = FindNoCase(path, utf8[i], missing && parentKnown ? &parentStatus : nullptr);
      if (match.empty()) {
        existing = false;
      } else {
        candidate = path + "/" + match;
      }
    }
    path = std::move(candidate);
  }
  // The last name was looked up exactly above and matched no other name.
  if (t_facts != nullptr && resolved > 0 && !existing && resolved + 1 == utf8.size()) t_facts->entryMissing = true;
  linuxPath = path.empty() ? std::string("/") : path;
  return TRUE;
}

// The drive folders found so far. A drive folder is never removed through
// the file calls; one removed from outside makes every call below it fail
// as a missing path does. A path that names the drive's root itself is
// always checked.
struct KnownDrives {
  std::mutex mutex;
  std::vector<std::string> folders;
};

KnownDrives& Drives() {
  static KnownDrives* const drives = new KnownDrives;
  return *drives;
}

bool IsKnownDrive(const std::string& folder) {
  KnownDrives& drives = Drives();
  std::lock_guard<std::mutex> lock(drives.mutex);
  return std::find(drives.folders.begin(), drives.folders.end(), folder) != drives.folders.end();
}

void RememberDrive(const std::string& folder) {
  KnownDrives& drives = Drives();
  std::lock_guard<std::mutex> lock(drives.mutex);
  if (std::find(drives.folders.begin(), drives.folders.end(), folder) != drives.folders.end()) return;
  if (drives.folders.size() >= 64) drives.folders.erase(drives.folders.begin());
  drives.folders.push_back(folder);
}

void ForgetDrives() {
  KnownDrives& drives = Drives();
  std::lock_guard<std::mutex> lock(drives.mutex);
  drives.folders.clear();
}

// --- The program folder under systemd -----------------------------------------
//
// The system keeps files beside its executable. A service that systemd starts
// with its configuration, state and logs directories (ConfigurationDirectory=,
// StateDirectory=, LogsDirectory=, which it passes as
// $CONFIGURATION_DIRECTORY, $STATE_DIRECTORY and $LOGS_DIRECTORY; all three)
// runs from a read-only program tree: a path inside the executable's folder
// then leads, by its first name below that folder, to
//   - the program tree, for an entry the tree holds (the programs, the
//     resource texts);
//   - the logs directory, for a log file ("*.log", the service log) and the
//     "Logs" folder;
//   - the configuration directory, for the files an installation deploys
//     beside the program ("*.dat": "Service.dat", the service's and its
//     server's configuration);
//   - the state directory, for everything else (the request folders, the
//     settings, reports and processing folders, the default machine root).
// Without the three variables the folder is the executable's own.

struct ProgramFolderPlaces {
  std::string configuration;
  std::string state;
  std::string logs;
};

// The first directory a variable of systemd names (several are separated by
// ":"); empty when it is unset or names no absolute path.
std::string FirstDirectory(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return std::string();
  std::string text(value);
  text.resize(std::min(text.size(), text.find(':')));
  if (text.empty() || text[0] != '/') return std::string();
  return WithoutTrailingSlashes(std::move(text));
}

// TRUE when all three directories are given.
bool ReadProgramFolderPlaces(ProgramFolderPlaces& places) {
  places.configuration = FirstDirectory("CONFIGURATION_DIRECTORY");
  places.state = FirstDirectory("STATE_DIRECTORY");
  places.logs = FirstDirectory("LOGS_DIRECTORY");
  return !places.configuration.empty() && !places.state.empty() && !places.logs.empty();
}

const std::string& ProgramFolder() {
  static const std::string* const folder = new std::string(ExecutableFolder());
  return *folder;
}

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  return name.size() > suffix.size() && EqualsNoCaseAsciiBytes(name.substr(name.size() - suffix.size()), suffix);
}

// Where a name below the program folder that the tree does not hold lies.
const std::string& ProgramFolderPlace(std::string_view first, const ProgramFolderPlaces& places) {
  if (EndsWithNoCase(first, ".log") || EqualsNoCaseAsciiBytes(first, "Logs")) return places.logs;
  if (EndsWithNoCase(first, ".dat")) return places.configuration;
  return places.state;
}

// linuxPath, resolved below the Linux root, taken to the place of its first
// name below the program folder (see above) and resolved there. FALSE with
// the last error set when that fails.
BOOL PlaceInProgramFolder(std::string& linuxPath) {
  const std::string& folder = ProgramFolder();
  if (folder.size() < 2 || linuxPath.size() <= folder.size() + 1 || linuxPath[folder.size()] != '/' ||
      linuxPath.compare(0, folder.size(), folder) != 0) {
    return TRUE;
  }
  ProgramFolderPlaces places;
  if (!ReadProgramFolderPlaces(places)) return TRUE;
  const std::string below = linuxPath.substr(folder.size() + 1);
  const std::string first = below.substr(0, below.find('/'));
  // The resolution matched the tree's own entries ignoring case.
  if (Exists(folder + "/" + first)) return TRUE;
  const std::string& place = ProgramFolderPlace(first, places);
  return ResolveBelow(place == "/" ? std::string() : place, DecodeUtf8(below), linuxPath);
}

BOOL MapDrivePath(const std::string& machineRoot, char16_t letter, std::u16string_view rest, std::string& linuxPath) {
  const char16_t lower = FoldAscii(letter);
  if (lower < u'a' || lower > u'z') {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::string base;
  bool checked = true;
  if (lower != u'z') {
    base = machineRoot + "/drive_" + static_cast<char>(lower);
    checked = !IsKnownDrive(base);
    if (checked) {
      struct stat st;
      if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
      }
      RememberDrive(base);
    }
  }
  if (checked) return ResolveBelow(base, rest, linuxPath) && (lower != u'z' || PlaceInProgramFolder(linuxPath));
  std::string resolved;
  if (!ResolveBelow(base, rest, resolved)) return FALSE;
  if (resolved == base) {
    struct stat st;
    if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      ForgetDrives();
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
  }
  linuxPath = std::move(resolved);
  return TRUE;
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
  // The share tables may map paths of their own: what they learn is not
  // about this path.
  MappedFacts* const facts = t_facts;
  t_facts = nullptr;
  const BOOL shared = MapSharePath(server, share, base);
  t_facts = facts;
  if (!shared) return FALSE;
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
  // The folder "machine" beside the program, in the state directory when the
  // program folder's files lie in systemd's directories.
  ProgramFolderPlaces places;
  if (ReadProgramFolderPlaces(places)) return (places.state == "/" ? std::string() : places.state) + "/machine";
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
  ForgetDrives();
}

ScopedMachineRoot::~ScopedMachineRoot() {
  {
    RootOverride& root = Override();
    std::lock_guard<std::mutex> lock(root.mutex);
    root.active = m_had_previous;
    root.path = m_previous;
  }
  ForgetDrives();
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

BOOL MapPathAsWritten(const std::u16string& windowsPath, std::string& linuxPath) {
  const std::u16string_view path(windowsPath);
  // Z: places parts of the program folder elsewhere, by what exists there.
  if (path.size() >= 2 && path[1] == u':' && FoldAscii(path[0]) == u'z') {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  MappedFacts* const facts = t_facts;
  t_facts = nullptr;
  t_asWritten = true;
  const BOOL mapped = MapPath(windowsPath, linuxPath);
  t_asWritten = false;
  t_facts = facts;
  return mapped;
}

BOOL MapPathNoting(const std::u16string& windowsPath, std::string& linuxPath, MappedFacts& facts) {
  facts = MappedFacts();
  t_facts = &facts;
  const BOOL mapped = MapPath(windowsPath, linuxPath);
  t_facts = nullptr;
  if (!mapped) facts = MappedFacts();
  return mapped;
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

FolderChangeNote::FolderChangeNote(const std::string& linuxEntryPath, const MappedFacts* facts) {
  const size_t slash = linuxEntryPath.rfind('/');
  if (slash == std::string::npos) return;
  m_folder = slash == 0 ? std::string("/") : linuxEntryPath.substr(0, slash);
  m_name = linuxEntryPath.substr(slash + 1);
  if (m_name.empty()) return;
  FolderIndexes& indexes = Indexes();
  {
    // A folder without an index needs no status read.
    std::lock_guard<std::mutex> lock(indexes.mutex);
    if (indexes.folders.find(m_folder) == indexes.folders.end()) return;
  }
  struct stat status;
  if (facts != nullptr && facts->folderKnown && facts->folder == m_folder) {
    // Read by the mapping just before.
    status = {};
    status.st_dev = static_cast<dev_t>(facts->folderDevice);
    status.st_ino = static_cast<ino_t>(facts->folderInode);
    status.st_mtim.tv_sec = static_cast<time_t>(facts->folderModified / 1'000'000'000LL);
    status.st_mtim.tv_nsec = static_cast<long>(facts->folderModified % 1'000'000'000LL);
  } else if (stat(m_folder.c_str(), &status) != 0) {
    return;
  }
  std::lock_guard<std::mutex> lock(indexes.mutex);
  const auto it = indexes.folders.find(m_folder);
  if (it == indexes.folders.end() || !it->second.Current(status, NowNanoseconds())) return;
  m_generation = it->second.generation;
}

void FolderChangeNote::Apply(bool added) {
  if (m_generation == 0) return;
  // The folder's status after the change is read before the indexes' lock
  // is taken: every file call of the process passes that lock, and a status
  // read under it made the calls of other threads wait for the disk. A
  // change by another thread in between shows in the generation below; one
  // from outside, in the folder's time at the next look-up, as before.
  const bool read = m_afterKnown || stat(m_folder.c_str(), &m_after) == 0;
  FolderIndexes& indexes = Indexes();
  std::lock_guard<std::mutex> lock(indexes.mutex);
  const auto it = indexes.folders.find(m_folder);
  if (it == indexes.folders.end()) return;
  // Changed by someone else meanwhile (another thread's note included): the
  // index can no longer be trusted to hold everything.
  if (it->second.generation != m_generation || !read) {
    indexes.folders.erase(it);
    return;
  }
  m_afterKnown = true;
  const struct stat& status = m_after;
  std::vector<std::string>& names = it->second.names[FoldedAsciiBytes(m_name)];
  const auto present = std::find(names.begin(), names.end(), m_name);
  if (added && present == names.end()) names.push_back(m_name);
  if (!added && present != names.end()) names.erase(present);
  if (names.empty()) it->second.names.erase(FoldedAsciiBytes(m_name));
  it->second.Stamp(status, NowNanoseconds());
  it->second.generation = ++indexes.counter;
  m_generation = it->second.generation;
}

std::u16string LocalHostName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof(buffer) - 1) != 0) return std::u16string();
  std::u16string name;
  for (const char* p = buffer; *p != '\0' && *p != '.'; ++p) name.push_back(static_cast<unsigned char>(*p));
  return name;
}

BOOL PathLiesInsideFolder(const std::u16string& path, const std::u16string& folder) {
  std::string mappedPath;
  std::string mappedFolder;
  if (!MapPath(path, mappedPath) || !MapPath(folder, mappedFolder)) return FALSE;
  char resolvedPath[PATH_MAX];
  char resolvedFolder[PATH_MAX];
  if (realpath(mappedPath.c_str(), resolvedPath) == nullptr ||
      realpath(mappedFolder.c_str(), resolvedFolder) == nullptr) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  std::string inside(resolvedFolder);
  if (inside.empty() || inside.back() != '/') inside.push_back('/');
  const std::string resolved(resolvedPath);
  if (resolved.size() <= inside.size() || resolved.compare(0, inside.size(), inside) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

}  // namespace platform
