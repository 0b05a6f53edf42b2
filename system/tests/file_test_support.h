// What the file tests share: files on drive C: of a test machine root, and a
// clock that lets a held file go after some pauses.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/afx/file.h"
#include "platform/win32/clock.h"

// The Linux path of a path below drive C: of the machine root.
inline std::string DriveCPath(const std::string& root, const std::string& rest) { return root + "/drive_c/" + rest; }

// Writes the bytes as the file (with its folders).
inline void PutFile(const std::string& linuxPath, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(linuxPath).parent_path());
  std::ofstream(linuxPath, std::ios::binary) << bytes;
}

// Sets the file's access and modification times to the second; FALSE when
// the file cannot be reached.
inline bool SetFileSeconds(const std::string& linuxPath, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return utimensat(AT_FDCWD, linuxPath.c_str(), times, 0) == 0;
}

// The file's bytes, or "<missing>".
inline std::string GetFile(const std::string& linuxPath) {
  std::ifstream in(linuxPath, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A clock that closes the held file at a given pause (counting from 1).
class ReleasingClock final : public platform::Clock {
 public:
  ReleasingClock(CFile& held, ULONGLONG releaseAt) : m_held(held), m_releaseAt(releaseAt) {}
  ULONGLONG MonotonicMs() override { return m_now; }
  ULONGLONG UtcFileTime() override { return platform::VirtualClock::kDefaultStartUtc + m_now * 10000; }
  void SleepMs(DWORD ms) override {
    m_now += ms;
    if (++m_sleeps == m_releaseAt) m_held.Close();
  }
  ULONGLONG Sleeps() const { return m_sleeps; }

 private:
  CFile& m_held;
  ULONGLONG m_releaseAt;
  ULONGLONG m_now = 0;
  ULONGLONG m_sleeps = 0;
};
