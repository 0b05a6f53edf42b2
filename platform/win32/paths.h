// PathMap: the system's Windows paths turned into Linux paths at the system
// call, and the machine root that holds what the stand-ins keep for a
// computer.
//
// Forms understood (either separator, "\" or "/"):
//   X:\a\b            drive Z: is the Linux root ("Z:\srv\x" is "/srv/x");
//                     any other letter is <machine root>/drive_<letter>
//                     (lower case); "X:" alone is the drive's root.
//   \\server\share\r  a share of a server (see MapSharePath).
//   \\?\X:\a, \\?\UNC\server\share\r
//                     the long-path forms, read as the plain forms.
// Anything else (relative paths, "\a" without a drive) is ERROR_INVALID_NAME:
// the system always builds full paths.
//
// A program started by systemd with its configuration, state and logs
// directories ($CONFIGURATION_DIRECTORY, $STATE_DIRECTORY, $LOGS_DIRECTORY,
// all three set; the first directory of each) runs from a read-only program
// tree: a path below the executable's folder leads, by its first name below
// it, to the tree for an entry the tree holds (the programs, the resource
// texts), else to the logs directory for "*.log" and "Logs", to the
// configuration directory for "*.dat" (the files an installation deploys
// beside the program), and to the state directory for every other name.
//
// "." and ".." components are resolved lexically and never climb above the
// drive's (or share's) root, as Windows does ("C:\..\x" is "C:\x"), so no
// path maps outside its drive folder. Empty components (doubled separators)
// are skipped. A component holding any of < > : " | ? * or a control
// character (below U+0020) is ERROR_INVALID_NAME. Trailing dots and spaces of
// a component are kept as they stand (Windows would strip them; the system
// does not build such names).
//
// A component that does not exist exactly is matched ignoring ASCII case
// against its folder's entries (the first of the sorted matching names);
// a component that does not exist at all stays as given, so a file or folder
// can be created under that name, and so do the components after it. The
// folder's names are kept in an index by folded form, so filling a folder is
// not quadratic: the file calls keep it current (FolderChangeNote), and a
// change from outside is seen through the folder's modification time (at the
// latest a few hundredths of a second after it, the coarseness of the
// file-system clock).
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/win32/types.h"

namespace platform {

// The machine root: the override of a live ScopedMachineRoot, else the
// VOK_MACHINE_ROOT environment variable (when set and not empty), else
// <folder of the executable>/machine (in the state directory when the program
// folder's files lie in systemd's directories, see above). No trailing "/".
std::string MachineRoot();

// The host name of this machine up to its first dot; empty when it cannot be
// read. (The computer name the system uses may be set apart in the machine
// database.)
std::u16string LocalHostName();

// For tests: makes a fresh temporary folder and makes it the machine root
// (winning over the environment) for the object's life; the destructor
// restores the previous root and removes the folder with its contents.
// Scopes nest; they are meant for one test thread at a time.
class ScopedMachineRoot {
 public:
  ScopedMachineRoot();
  ~ScopedMachineRoot();
  ScopedMachineRoot(const ScopedMachineRoot&) = delete;
  ScopedMachineRoot& operator=(const ScopedMachineRoot&) = delete;

  // The temporary folder (also what MachineRoot() answers meanwhile).
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::string m_previous;
  bool m_had_previous = false;
};

// Maps a share path "\\server\share\rest" (rest may be empty): the share
// tables' resolver, when one is installed, gives the share's folder. Without
// one there are no shares: the local computer's name, "localhost" and "."
// answer ERROR_BAD_NET_NAME (no share of that name), every other server
// ERROR_BAD_NETPATH. FALSE with the last error set; an empty server or share
// name is ERROR_INVALID_NAME.
BOOL MapSharePath(const std::u16string& server, const std::u16string& share, std::string& linuxPath);

// The share tables' answer for a server and share: TRUE with the Linux folder
// of the share, else FALSE with the last error set (ERROR_BAD_NETPATH for an
// unknown server, ERROR_BAD_NET_NAME for an unknown share).
using ShareResolver = BOOL (*)(const std::u16string& server, const std::u16string& share, std::string& linuxPath);
// Installs the resolver MapSharePath asks (null removes it); answers the
// previous one.
ShareResolver SetShareResolver(ShareResolver resolver);

// MapPath for a drive path ("X:\a\b") of the machine whose root is given
// (drive letters other than Z: are folders below that root).
BOOL MapDrivePathOnMachine(const std::string& machineRoot, const std::u16string& windowsPath, std::string& linuxPath);

// Turns a system path into a Linux path (UTF-8). FALSE with the last error
// set on failure: ERROR_INVALID_NAME for a malformed path or component,
// ERROR_PATH_NOT_FOUND when the drive folder of a drive other than Z: does
// not exist, the share errors of MapSharePath.
BOOL MapPath(const std::u16string& windowsPath, std::string& linuxPath);

// The Linux path that the system path names when each of its names exists as
// written: nothing is looked up below the drive or share, so the answer may
// name nothing where MapPath would find a name under another case. For a
// caller that tries the answer (an open of an existing file) and maps the
// path with MapPath when it finds nothing. FALSE (with the last error set) as
// MapPath, and for paths of Z:, whose program folder MapPath places by what
// exists.
BOOL MapPathAsWritten(const std::u16string& windowsPath, std::string& linuxPath);

// What a mapping learned on the way about the mapped entry and its folder,
// so that the file call that follows does not read them again at once.
struct MappedFacts {
  bool entryMissing = false;  // the mapped path named nothing (lstat)
  bool entryFound = false;    // the mapped path named an entry, not a link (lstat)
  bool entryIsFolder = false;
  unsigned entryMode = 0;    // its mode bits when found
  bool folderKnown = false;  // the folder's status below was read
  std::string folder;        // the mapped path's folder
  unsigned long long folderDevice = 0;
  unsigned long long folderInode = 0;
  long long folderModified = 0;  // nanoseconds
};

// MapPath, telling what it learned on the way in facts.
BOOL MapPathNoting(const std::u16string& windowsPath, std::string& linuxPath, MappedFacts& facts);

// Keeps the case-blind index of a folder current across a change that a file
// call makes in it: made (after MapPath) before the change, with the Linux
// path of the entry that is created, renamed or removed; Added() or
// Removed() once the change succeeded. When the index was not current before
// the change, or the folder changed meanwhile otherwise, nothing is kept and
// the next look-up reads the folder.
class FolderChangeNote {
 public:
  explicit FolderChangeNote(const std::string& linuxEntryPath, const MappedFacts* facts = nullptr);
  void Added() { Apply(true); }
  void Removed() { Apply(false); }
  // For the second note of a rename within one folder: takes over what the
  // first note's change left, so that both changes are kept, and the
  // folder's status read after the rename, which this change shares.
  void FollowOn(const FolderChangeNote& first) {
    if (first.m_folder != m_folder || m_generation == 0) return;
    m_generation = first.m_generation;
    m_after = first.m_after;
    m_afterKnown = first.m_afterKnown;
  }

 private:
  void Apply(bool added);
  std::string m_folder;
  std::string m_name;
  unsigned long long m_generation = 0;  // 0: no current index to keep
  // The folder's status read after the change, once Apply read it.
  struct stat m_after {};
  bool m_afterKnown = false;
};

// The Windows form of an absolute Linux path: "X:\..." for a path inside the
// folder of drive X under the machine root, else "Z:\..." ("/" is "Z:\").
std::u16string WindowsPathFromLinux(const std::string& linuxPath);

// TRUE when the entry the path names lies inside the folder, both taken
// after mapping with every ".", ".." and symbolic link resolved, so a path
// that leads out of the folder through any of them is not inside; the
// folder itself is not inside itself. FALSE with the last error set when
// either cannot be mapped or resolved (ERROR_ACCESS_DENIED when the path
// lies elsewhere).
BOOL PathLiesInsideFolder(const std::u16string& path, const std::u16string& folder);

}  // namespace platform
