// What the assignment tests and benchmarks that write a run's text log
// share: the shipped resource files installed as the application's, an
// assignment whose text logs folder is the caller's, and a count of the
// pages written into that folder.
// Header-only: the programs that include it link the engine and the system
// library.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

#include "core/seams.h"
#include "engine/assignment.h"
#include "infoblock/block/names.h"
#include "system/resources/resources.h"
#include "testsupport/build_paths.h"

namespace platform_test {

// The shipped resource files under the machine's "C:\Program\", read as the
// programs read their resource files and installed as the application's
// for the object's life. `ready` tells whether they read.
struct ShippedResources {
  explicit ShippedResources(const std::filesystem::path& root) : program(root / "drive_c" / "Program") {
    namespace fs = std::filesystem;
    const fs::path shipped(build_paths::Path("program_folder"));
    fs::create_directories(program);
    fs::copy(shipped / "Language.txt", program);
    fs::copy(shipped / "Resources.dat", program);
    fs::copy(shipped / "Resources", program / "Resources", fs::copy_options::recursive);
    resources.SetAppFolder(CString(u"C:\\Program\\"));
    ready = resources.ReadLanguage() && resources.LoadTextFiles(CString(u"QK"));
  }
  std::filesystem::path Language() const { return program / "Resources" / "0409 English"; }

  std::filesystem::path program;
  CZIBVOKResources resources;
  CVOKResourcesApplication shipped{&resources};
  CVOKScopedApplication installed{&shipped};
  bool ready = false;
};

// An assignment whose text logs folder ("TextLogsFolderPath") is `folder`.
class CTextLogAssignment : public CZPVOKAssignment {
 public:
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    if (!VOKIsSameName(name, u"TextLogsFolderPath")) return CZPVOKAssignment::GetComputedValue(name, holder);
    holder.HoldObject(new CVOKString(folder), TRUE);
    return TRUE;
  }
  CString folder;
};

// Counts the files made in a folder from its construction: each write of a
// page makes its new text beside the page and renames it over it.
class FolderWrites {
 public:
  explicit FolderWrites(const std::filesystem::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    std::filesystem::create_directories(folder);
    if (m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_CREATE) < 0) {
      close(m_fd);
      m_fd = -1;
    }
  }
  ~FolderWrites() {
    if (m_fd >= 0) close(m_fd);
  }
  FolderWrites(const FolderWrites&) = delete;
  FolderWrites& operator=(const FolderWrites&) = delete;

  bool Watching() const { return m_fd >= 0; }
  // The files made since the last call.
  int Take() {
    int made = 0;
    alignas(inotify_event) char events[16 * 1024];
    for (ssize_t got; m_fd >= 0 && (got = read(m_fd, events, sizeof events)) > 0;) {
      for (char* at = events; at < events + got;
           at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len) {
        ++made;
      }
    }
    return made;
  }

 private:
  int m_fd;
};

}  // namespace platform_test
