// Headless Chromium for the tests that open a page as a person would: a
// run bounded to a minute (the browser's whole process group is killed
// after it) and the colours of the screenshot it takes.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace headless_browser {

inline constexpr char kChromium[] = "/usr/bin/chromium";
// Runs the browser with the arguments, its output into the file; FALSE when
// it could not start, did not end within a minute (it is then killed) or
// ended with a failure.
inline bool RunBrowser(const std::vector<std::string>& arguments, const std::string& outputPath) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kChromium));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, kChromium, &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (started != 0) return false;
  int status = 0;
  for (int waited = 0; waited < 600; ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

// The distinct colours of a PNG file; empty when it is no PNG.
inline std::set<unsigned> PngColours(const std::string& path) {
  std::set<unsigned> colours;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return colours;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return colours;
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    colours.insert(static_cast<unsigned>(pixels[i]) << 16 | static_cast<unsigned>(pixels[i + 1]) << 8 | pixels[i + 2]);
    if (colours.size() > 16) break;
  }
  return colours;
}

// The switches of a quiet headless run with the profile folder given.
inline std::vector<std::string> CommonSwitches(const std::string& profile) {
  return {"--headless",
          "--no-sandbox",
          "--disable-gpu",
          "--disable-quic",
          "--no-first-run",
          "--disable-background-networking",
          "--disable-component-update",
          "--disable-sync",
          "--user-data-dir=" + profile,
          "--enable-logging=stderr",
          "--v=0"};
}

}  // namespace headless_browser
