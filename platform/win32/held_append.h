// A file that one writer appends to step after step (a log), kept open
// between steps, with the exclusive lock of its folder taken for each step as
// FolderWriteLock takes it, so every process that locks the folder sees each
// step whole.
//
// A step: Begin() takes the folder's lock and tells whether the file kept
// open is still the file at the path (a file cut, replaced or removed by
// another writer meanwhile is not); then either Append() to it, or do the
// step by path with the file calls and Keep() the file the path now names.
// End() (or the step's end) releases the lock. The path is mapped once and
// mapped again whenever the file at the mapped path is not the one kept.
//
// Whether the kept file is still the one at the path is known without
// looking the name up each step: the folder is watched (inotify), and the
// kernel queues an event for every name made, removed or renamed in it
// before the call that did so returns. A step that finds no event for the
// file's name (ignoring case) appends straight away; an event for it makes
// the step look the name up, and an event for the folder itself (moved,
// removed) or a lost event (queue overflow) maps the path anew. Where no
// watch can be set, or on a file system that does not report the changes
// other computers make (a network share), every step looks the name up. A
// child process forked from a writer opens the folder anew.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace platform {

class HeldAppendFile {
 public:
  HeldAppendFile() = default;
  ~HeldAppendFile();
  HeldAppendFile(const HeldAppendFile&) = delete;
  HeldAppendFile& operator=(const HeldAppendFile&) = delete;

  // Takes the lock of the folder of path (Windows form) and answers TRUE
  // with the file's size when the kept file is still the one at the path.
  // FALSE: nothing is kept (the lock is held when the folder is there).
  BOOL Begin(std::u16string_view path, DWORD64& size);
  // Appends all of the bytes to the kept file (after Begin answered TRUE).
  // FALSE with the last error set when they could not all be written (disk
  // full, file size limit, input/output error); the file is then cut back to
  // its size before the step, so no part of the bytes stays behind.
  BOOL Append(const void* data, size_t size);
  // After a step done by path: keeps the file the path names now (nothing
  // when there is none).
  void Keep();
  // Releases the folder's lock.
  void End();
  // Closes everything (the next Begin maps the path anew).
  void Close();

 private:
  // What the folder's events since the last look tell: nothing about the
  // file, its name made, removed or renamed (look it up), or the folder
  // itself moved or removed, or events lost (map the path anew).
  enum class Change { kNone, kName, kFolder };
  void Forget();
  // Watches the open folder (no watch where none can be set).
  void Watch();
  // Reads every event waiting.
  Change Drain();
  std::u16string m_path;
  std::string m_linuxPath;
  std::string m_name;  // the file's name in its folder
  int m_folder = -1;   // the folder, locked between Begin and End
  bool m_locked = false;
  int m_watch = -1;      // the folder's name changes (inotify); -1: none
  unsigned m_forks = 0;  // the process's forks when the folder was opened
  int m_file = -1;       // the kept file, opened for appending
  unsigned long long m_device = 0;
  unsigned long long m_inode = 0;
  DWORD64 m_size = 0;  // the kept file's size when the step began
  bool m_sized = false;
};

}  // namespace platform
