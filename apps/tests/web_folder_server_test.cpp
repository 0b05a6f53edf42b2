// The web-folder script that scripts/run and the tests start the single
// share's web server with: it refuses a port that is no port and paths its
// configuration cannot hold, serves the folder on the port given and only
// what lies inside it, and its stop ends only the server of its own folder,
// never a stranger whose pid a stale pid file names.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win32/paths.h"
#include "testsupport/private_web_server.h"

namespace {

namespace fs = std::filesystem;
using private_web_server::RunScript;

class WebFolderServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!private_web_server::Installed()) GTEST_SKIP() << "lighttpd is not installed";
    fs::create_directories(m_documents);
  }
  void TearDown() override {
    std::string ignored;
    RunScript({"stop", m_server.string()}, ignored);
  }

  platform::ScopedMachineRoot m_root;
  const fs::path m_server = fs::path(m_root.Path()) / "web";
  const fs::path m_documents = fs::path(m_root.Path()) / "www";
};

TEST_F(WebFolderServerTest, APortThatIsNoPortIsRefusedAndNothingStarts) {
  for (const char* port : {"", "abc", "0", "65536", "-1", "80 81", "080", "1e3", "99999999999"}) {
    SCOPED_TRACE(port);
    std::string output;
    EXPECT_FALSE(RunScript({"start", m_server.string(), m_documents.string(), "--port", port}, output));
    if (*port != '\0') {
      EXPECT_NE(output.find("--port must be a number from 1 to 65535"), std::string::npos) << output;
    }
    EXPECT_FALSE(fs::exists(m_server / "lighttpd.pid"));
  }
  std::string output;
  EXPECT_FALSE(RunScript({"start", m_server.string(), m_documents.string(), "--port"}, output)) << "a port is missing";
}

TEST_F(WebFolderServerTest, TheFolderIsServedOnThePortGivenAndStopEndsItsServer) {
  // A stored file of the single share, in its storage folder.
  fs::create_directories(m_documents / "SingleShare" / "bin" / "12345678");
  std::ofstream(m_documents / "SingleShare" / "bin" / "12345678" / "a file.bin", std::ios::binary) << "the bytes";
  const int port = private_web_server::FreeLoopbackPort();
  std::string output;
  ASSERT_TRUE(RunScript({"start", m_server.string(), m_documents.string(), "--port", std::to_string(port)}, output))
      << output;
  EXPECT_NE(output.find("WEB_FOLDER_URL=http://127.0.0.1:" + std::to_string(port)), std::string::npos) << output;
  long status = 0;
  const std::string address = "http://127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(private_web_server::Fetch(address + "/SingleShare/bin/12345678/a%20file.bin", &status), "the bytes");
  EXPECT_EQ(status, 200);
  // The share's index and notes name every stored file: never served, nor
  // any file outside a storage folder.
  std::ofstream(m_documents / "SingleShare" / "bin.dat", std::ios::binary) << "bin\\12345678\\a file.bin";
  std::ofstream(m_documents / "SingleShare" / "bin.pending", std::ios::binary) << "note";
  std::ofstream(m_documents / "top.bin", std::ios::binary) << "top";
  std::ofstream(m_documents / "SingleShare" / "bin" / "12345678" / "a file.bin~", std::ios::binary) << "backup";
  fs::create_directories(m_documents / "SingleShare" / "bin" / "notdigit");
  std::ofstream(m_documents / "SingleShare" / "bin" / "notdigit" / "x.bin", std::ios::binary) << "x";
  for (const char* path :
       {"/SingleShare/bin.dat", "/SingleShare/bin.pending", "/top.bin", "/SingleShare/bin/notdigit/x.bin",
        "/SingleShare/bin/12345678/", "/SingleShare/bin/1234567/../12345678/../../bin.dat"}) {
    SCOPED_TRACE(path);
    const std::string body = private_web_server::Fetch(address + path, &status);
    EXPECT_NE(status, 200) << body;
    EXPECT_EQ(body.find("12345678\\a file.bin"), std::string::npos);
  }
  std::ifstream pidFile(m_server / "lighttpd.pid");
  pid_t pid = 0;
  pidFile >> pid;
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(RunScript({"stop", m_server.string()}, output)) << output;
  EXPECT_FALSE(private_web_server::Accepts(port));
  EXPECT_FALSE(fs::exists(m_server / "lighttpd.pid"));
}

// A stored file is served with the media type that /etc/mime.types gives its
// extension, whatever its case, so a picture shows in the browser; a type
// the table does not know is application/octet-stream. No response is
// sniffed for another type, and a file that could run script in the page
// (HTML, SVG, or one of no known type) comes in a sandbox; a picture, a
// PDF and a sound do not need one.
TEST_F(WebFolderServerTest, EachStoredFileHasTheMediaTypeOfItsExtensionAndActiveOnesASandbox) {
  ASSERT_TRUE(fs::exists("/etc/mime.types")) << "scripts/setup installs media-types";
  const fs::path stored = m_documents / "SingleShare" / "x" / "12345678";
  fs::create_directories(stored);
  private_web_server::PrivateWebServer server(m_server.string(), m_documents.string());
  ASSERT_TRUE(server.Error().empty()) << server.Error();
  struct Case {
    const char* name;
    const char* type;
    bool sandboxed;
  };
  for (const Case& file :
       {Case{"photo.png", "image/png", false}, Case{"PHOTO.JPG", "image/jpeg", false},
        Case{"plan.pdf", "application/pdf", false}, Case{"song.mp3", "audio/mpeg", false},
        Case{"page.html", "text/html", true}, Case{"drawing.svg", "image/svg+xml", true},
        Case{"forwarded.eml", "message/rfc822", true}, Case{"unknown.zzqq", "application/octet-stream", true},
        Case{"no-extension", "application/octet-stream", true}}) {
    SCOPED_TRACE(file.name);
    std::ofstream(stored / file.name, std::ios::binary) << "<script>alert(1)</script>";
    long status = 0;
    std::string headers;
    private_web_server::Fetch(server.Address() + "/SingleShare/x/12345678/" + file.name, &status, &headers);
    EXPECT_EQ(status, 200);
    EXPECT_NE(headers.find("Content-Type: " + std::string(file.type) + "\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("X-Content-Type-Options: nosniff"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("Content-Security-Policy: sandbox") != std::string::npos, file.sandboxed) << headers;
  }
}

// An address that names a refused file and goes on past it (path info), an
// encoded separator and a change of case never reach a refused file: the
// share's index and notes, a file outside a storage folder, a backup or
// include file are refused however the address is written, while a stored
// file still answers.
TEST_F(WebFolderServerTest, RefusedFilesStayRefusedWithPathInfoEncodedSeparatorsAndOtherCase) {
  const fs::path stored = m_documents / "SingleShare" / "bin" / "12345678";
  fs::create_directories(stored);
  fs::create_directories(m_documents / "SingleShare" / "bin" / "00000000");
  std::ofstream(stored / "kept.bin", std::ios::binary) << "kept";
  const std::string secret = "bin\\12345678\\kept.bin";
  std::ofstream(m_documents / "SingleShare" / "bin.dat", std::ios::binary) << secret;
  std::ofstream(m_documents / "SingleShare" / "bin.pending", std::ios::binary) << secret;
  std::ofstream(m_documents / "top.bin", std::ios::binary) << secret;
  std::ofstream(stored / "kept.bin~", std::ios::binary) << secret;
  std::ofstream(stored / "part.inc", std::ios::binary) << secret;
  private_web_server::PrivateWebServer server(m_server.string(), m_documents.string());
  ASSERT_TRUE(server.Error().empty()) << server.Error();
  long status = 0;
  EXPECT_EQ(private_web_server::Fetch(server.Address() + "/SingleShare/bin/12345678/kept.bin", &status), "kept");
  EXPECT_EQ(status, 200);
  for (const char* file : {"/SingleShare/bin.dat", "/SingleShare/bin.pending", "/top.bin",
                           "/SingleShare/bin/12345678/kept.bin~", "/SingleShare/bin/12345678/part.inc"}) {
    const std::string refused(file);
    std::string upper = refused;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& path :
         {refused, refused + "/00000000/x", refused + "/12345678/kept.bin", refused + "%2F00000000%2Fx",
          refused + "%2f12345678%2fkept.bin", refused + "%5C00000000%5Cx", upper + "/00000000/x",
          refused.substr(0, refused.size() - 1) + "%" + std::string(1, "0123456789ABCDEF"[refused.back() >> 4]) +
              std::string(1, "0123456789ABCDEF"[refused.back() & 15]) + "/00000000/x"}) {
      SCOPED_TRACE(path);
      const std::string body = private_web_server::Fetch(server.Address() + path, &status);
      EXPECT_NE(status, 200) << body;
      EXPECT_EQ(body.find(secret), std::string::npos) << body;
    }
  }
  // A stored file's name followed by more is no stored file either.
  private_web_server::Fetch(server.Address() + "/SingleShare/bin/12345678/kept.bin/00000000/x", &status);
  EXPECT_NE(status, 200);
}

// The paths go into the server's configuration as they are: one that could
// not stand there literally is refused, and so is a server folder inside
// the folder served (its configuration and log would be served).
TEST_F(WebFolderServerTest, PathsTheConfigurationCannotHoldAndAServerFolderInsideTheRootAreRefused) {
  for (const std::string& name : {std::string("quote\"d"), std::string("back\\slash"), std::string("line\nbreak"),
                                  std::string("tab\tbed"), std::string("bell\a")}) {
    SCOPED_TRACE(name);
    const fs::path documents = fs::path(m_root.Path()) / name;
    fs::create_directories(documents);
    std::string output;
    EXPECT_FALSE(RunScript({"start", m_server.string(), documents.string()}, output));
    EXPECT_NE(output.find("cannot be served"), std::string::npos) << output;
    EXPECT_FALSE(
        RunScript({"start", (fs::path(m_root.Path()) / ("web-" + name)).string(), m_documents.string()}, output));
    EXPECT_NE(output.find("cannot be served"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(m_server / "lighttpd.conf"));
  }
  for (const fs::path& inside : {m_documents, m_documents / "server"}) {
    std::string output;
    EXPECT_FALSE(RunScript({"start", inside.string(), m_documents.string()}, output));
    EXPECT_NE(output.find("must lie outside the folder it serves"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(inside / "lighttpd.conf"));
  }
}

// Only what lies inside the folder is served: a symbolic link in it to a
// file elsewhere is not followed.
TEST_F(WebFolderServerTest, ALinkToAFileOutsideTheFolderIsNotServed) {
  // A storage folder of the single share.
  const fs::path stored = m_documents / "SingleShare" / "bin" / "12345678";
  fs::create_directories(stored);
  std::ofstream(stored / "kept.bin", std::ios::binary) << "kept";
  fs::create_directories(fs::path(m_root.Path()) / "elsewhere" / "87654321");
  std::ofstream(fs::path(m_root.Path()) / "elsewhere" / "87654321" / "secret.bin", std::ios::binary)
      << "machine secret";
  fs::create_symlink(fs::path(m_root.Path()) / "elsewhere" / "87654321" / "secret.bin", stored / "linked.bin");
  fs::create_directory_symlink(fs::path(m_root.Path()) / "elsewhere", m_documents / "SingleShare" / "up");
  private_web_server::PrivateWebServer server(m_server.string(), m_documents.string());
  ASSERT_TRUE(server.Error().empty()) << server.Error();
  long status = 0;
  EXPECT_EQ(private_web_server::Fetch(server.Address() + "/SingleShare/bin/12345678/kept.bin", &status), "kept");
  EXPECT_EQ(status, 200);
  for (const char* path : {"/SingleShare/bin/12345678/linked.bin", "/SingleShare/up/87654321/secret.bin"}) {
    EXPECT_EQ(private_web_server::Fetch(server.Address() + path, &status).find("machine secret"), std::string::npos)
        << path;
    EXPECT_NE(status, 200) << path;
  }
}

TEST_F(WebFolderServerTest, AStalePidFileNeverEndsAStrangersProcess) {
  // A process of another program, whose pid a stale pid file names.
  char sleep[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {sleep, seconds, nullptr};
  pid_t stranger = 0;
  ASSERT_EQ(posix_spawn(&stranger, sleep, nullptr, nullptr, argv, environ), 0);
  fs::create_directories(m_server);
  for (const std::string& content : {std::to_string(stranger), std::to_string(stranger) + "\n", std::string("-1"),
                                     std::string("0"), std::string("1 ") + std::to_string(stranger)}) {
    SCOPED_TRACE(content);
    std::ofstream(m_server / "lighttpd.pid") << content;
    std::string output;
    EXPECT_TRUE(RunScript({"stop", m_server.string()}, output)) << output;
    EXPECT_EQ(::kill(stranger, 0), 0) << "the stranger still runs";
    int status = 0;
    EXPECT_EQ(::waitpid(stranger, &status, WNOHANG), 0);
    EXPECT_FALSE(fs::exists(m_server / "lighttpd.pid")) << "the stale file goes";
  }
  ::kill(stranger, SIGKILL);
  ::waitpid(stranger, nullptr, 0);
}

}  // namespace
