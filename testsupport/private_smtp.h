// A private SMTP server (Debian's python3-aiosmtpd) on a loopback port this
// machine gives it, keeping every message it accepts in a folder, and a
// sendmail(8) program that hands mail to it (Debian's msmtp with a
// configuration of its own: that server only, no TLS, no authentication),
// for tests of mail the system hands to the local mail transfer agent.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/mapi/store/store_backend.h"
#include "platform/win32/errors.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/winreg.h"
#include "testsupport/child_process.h"

namespace private_smtp {

// Names the sendmail program (and, when not 0, its time-out) in the current
// machine root's registry; false when the registry cannot be written.
inline bool SetSendmailProgram(const std::string& path, DWORD timeoutMs = 0) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::kMailSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::u16string text = platform::DecodeUtf8(path);
  bool ok = RegSetValueExW(key, platform::kSendmailPathValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
  if (timeoutMs != 0) {
    ok = ok && RegSetValueExW(key, platform::kSendmailTimeoutValue, 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&timeoutMs), sizeof timeoutMs) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}

inline constexpr const char* kPython = "/usr/bin/python3";
inline constexpr const char* kMsmtp = "/usr/bin/msmtp";
inline constexpr const char* kAiosmtpd = "/usr/lib/python3/dist-packages/aiosmtpd";

// TRUE when the server and the sendmail program are installed.
inline bool Installed() {
  return access(kPython, X_OK) == 0 && access(kMsmtp, X_OK) == 0 && access(kAiosmtpd, F_OK) == 0;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Writes the file whole under a temporary name and renames it into place.
inline bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) return false;
  }
  return chmod(temporary.c_str(), mode) == 0 && rename(temporary.c_str(), path.c_str()) == 0;
}

// What the server accepted: the envelope and the message's bytes as they
// came (CR LF line ends, dots unstuffed).
struct Received {
  std::string sender;
  std::vector<std::string> recipients;
  std::string data;
};

// The server: each message accepted is written as NNNN.eml (its bytes) and
// then NNNN.env (the envelope's sender and recipients, NUL-separated), each
// under a temporary name first, so that a complete .env means a complete
// message. It binds port 0 of 127.0.0.1 and writes the port it got.
inline constexpr const char* kServerScript = R"(import asyncio, os, sys
from aiosmtpd.smtp import SMTP

inbox, port_file = sys.argv[1], sys.argv[2]
count = 0


def put(path, data):
    with open(path + '.part', 'wb') as out:
        out.write(data)
    os.rename(path + '.part', path)


class Keeper:
    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        base = os.path.join(inbox, '%04d' % count)
        put(base + '.eml', envelope.original_content)
        put(base + '.env', b'\0'.join([envelope.mail_from.encode()] + [r.encode() for r in envelope.rcpt_tos]))
        return '250 OK'


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Keeper()), '127.0.0.1', 0)
    with open(port_file + '.part', 'w') as out:
        out.write(str(server.sockets[0].getsockname()[1]))
    os.rename(port_file + '.part', port_file)
    await asyncio.Event().wait()


asyncio.run(main())
)";

class PrivateSmtpServer {
 public:
  // Starts the server with its files in folder (which must exist); Error()
  // tells what failed.
  explicit PrivateSmtpServer(const std::string& folder) : m_folder(folder), m_inbox(folder + "/inbox") {
    std::filesystem::create_directories(m_inbox);
    const std::string script = folder + "/smtp_server.py";
    const std::string portFile = folder + "/port";
    if (!WriteFile(script, kServerScript, 0600)) {
      m_error = "cannot write " + script;
      return;
    }
    const std::string log = folder + "/server.log";
    if (platform_test::StartServer({kPython, script, m_inbox, portFile}, log, &m_pid) != 0) {
      m_pid = -1;
      m_error = "cannot start " + std::string(kPython);
      return;
    }
    // Bounded wait for the port (or the server's end).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      const std::string port = ReadFile(portFile);
      if (!port.empty()) {
        m_port = std::atoi(port.c_str());
        return;
      }
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        m_error = "the SMTP server ended before it listened: " + ReadFile(log);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "the SMTP server did not listen within 30 s";
  }
  ~PrivateSmtpServer() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  PrivateSmtpServer(const PrivateSmtpServer&) = delete;
  PrivateSmtpServer& operator=(const PrivateSmtpServer&) = delete;

  bool Running() const { return m_port > 0; }
  const std::string& Error() const { return m_error; }
  int Port() const { return m_port; }

  // A sendmail(8) program for this server: a wrapper of msmtp with a
  // configuration that names 127.0.0.1 and the server's port alone.
  std::string SendmailProgram() const {
    const std::string config = m_folder + "/msmtprc";
    const std::string wrapper = m_folder + "/sendmail";
    WriteFile(config,
              "defaults\n"
              "auth off\n"
              "tls off\n"
              "syslog off\n"
              "timeout 30\n"
              "account default\n"
              "host 127.0.0.1\n"
              "port " +
                  std::to_string(m_port) + "\n",
              0600);
    WriteFile(wrapper, "#!/bin/sh\nexec " + std::string(kMsmtp) + " -C '" + config + "' \"$@\"\n", 0700);
    return wrapper;
  }

  // The messages accepted so far, in order.
  std::vector<Received> Messages() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_inbox)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".env") == 0)
        names.push_back(name.substr(0, name.size() - 4));
    }
    std::sort(names.begin(), names.end());
    std::vector<Received> messages;
    for (const std::string& name : names) {
      Received message;
      const std::string envelope = ReadFile(m_inbox + "/" + name + ".env");
      size_t start = 0;
      for (size_t i = 0; i <= envelope.size(); ++i) {
        if (i < envelope.size() && envelope[i] != '\0') continue;
        const std::string field = envelope.substr(start, i - start);
        if (start == 0) {
          message.sender = field;
        } else {
          message.recipients.push_back(field);
        }
        start = i + 1;
      }
      message.data = ReadFile(m_inbox + "/" + name + ".eml");
      messages.push_back(message);
    }
    return messages;
  }

 private:
  std::string m_folder;
  std::string m_inbox;
  std::string m_error;
  pid_t m_pid = -1;
  int m_port = 0;
};

// The message as SMTP carries it: every line ending in CR LF, the last one
// too.
inline std::string WithCrLf(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 40 + 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out.push_back('\r');
    out.push_back(bytes[i]);
  }
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

// The received message without the header fields that the sent one (with
// CR LF line ends) lacks, by name: what the mail transfer agent added.
inline std::string WithoutAddedHeaders(const std::string& received, const std::string& sent) {
  const auto names = [](const std::string& bytes) {
    std::vector<std::string> found;
    size_t position = 0;
    while (position < bytes.size()) {
      const size_t end = bytes.find("\r\n", position);
      if (end == std::string::npos || end == position) break;
      const std::string line = bytes.substr(position, end - position);
      const size_t colon = line.find(':');
      if (line[0] != ' ' && line[0] != '\t' && colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        found.push_back(name);
      }
      position = end + 2;
    }
    return found;
  };
  const std::vector<std::string> kept = names(sent);
  std::string out;
  size_t position = 0;
  bool dropping = false;
  while (position < received.size()) {
    size_t end = received.find("\r\n", position);
    if (end == std::string::npos || end == position) break;
    const std::string line = received.substr(position, end + 2 - position);
    if (line[0] != ' ' && line[0] != '\t') {
      std::string name = line.substr(0, line.find(':'));
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      dropping = std::find(kept.begin(), kept.end(), name) == kept.end();
    }
    if (!dropping) out += line;
    position = end + 2;
  }
  return out + received.substr(std::min(position, received.size()));
}

// Waits (really: the server is another process) up to 30 s for the count of
// messages, and answers them.
inline std::vector<Received> WaitForMessages(const PrivateSmtpServer& server, size_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<Received> messages = server.Messages();
  while (messages.size() < count && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    messages = server.Messages();
  }
  return messages;
}

}  // namespace private_smtp
