// The manager side: service records in the machine database, start,
// control, status, configuration and deletion (see winsvc.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/scm/scm_internal.h"
#include "platform/scm/winsvc.h"
#include "platform/security/secrets.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/machine_db.h"

// Implements the service manager calls over two stores: records in a SQLite table kept for a
// machine root, and the status file plus control socket of a running service. A call turns its
// handle into an object holding root, name and granted access, loads the record afresh, then reads
// the status, spawns the program or sends a control over the socket. Deletion is in two steps:
// DeleteService marks the record, and a later create, open or close removes it once the service is
// stopped and this process holds no open handle on it. Outcomes are passed through the last error,
// which success resets.
extern char** environ;

namespace {

using platform::DbStatement;
using platform::DbTransaction;
using platform::MachineDb;

// The folded name is the primary key, so two spellings that fold alike share one record. The
// folded display name has no unique constraint, which is why DisplayTaken has to look for clashes.
// The password itself is not a column: password_ref holds the reference under which the secret
// store keeps it.
constexpr const char* kServiceSchema =
    "CREATE TABLE IF NOT EXISTS scm_services("
    " name_fold BLOB PRIMARY KEY, name BLOB NOT NULL, display BLOB NOT NULL, display_fold BLOB NOT NULL,"
    " type INTEGER NOT NULL, start_type INTEGER NOT NULL, error_control INTEGER NOT NULL,"
    " binary_path BLOB NOT NULL, load_order_group BLOB NOT NULL, tag INTEGER NOT NULL,"
    " dependencies BLOB NOT NULL, account BLOB NOT NULL, password_ref TEXT NOT NULL,"
    " marked_for_delete INTEGER NOT NULL DEFAULT 0);";

// Counted in UTF-16 code units, and inclusive: a name of 256 units passes, one of 257 does not.
constexpr size_t kMaxServiceName = 256;
// The step between two looks while waiting for a control's answer or for a new service's first
// report.
constexpr DWORD kPollStepMs = 20;

// What a handle of this layer names: a manager of a machine, or a service.
class ScmObject final : public platform::HandleObject {
 public:
  // Tells the two kinds of handle apart. ObjectOf compares it, so a manager handle given where a
  // service is expected is refused as invalid.
  bool isService = false;
  // The machine the handle belongs to. Database, secrets, status file and socket are all found
  // through it.
  std::string root;
  // Fixed when the handle is opened. Later calls test it bit by bit, so it has to hold the
  // specific rights and not just GENERIC_ALL.
  DWORD access = 0;
  std::u16string name;  // the service's name as the record spells it
};

// Open service handles of this process by (root, folded name): a record
// marked for deletion stays while this process still has one open.
std::mutex g_openMutex;
// Guarded by g_openMutex. OpenServiceHandle adds to the count and CloseServiceHandle takes from
// it, dropping the entry at zero. Both must build the key alike, from the folded name, or a marked
// record would be kept for ever or removed too early.
std::map<std::pair<std::string, std::u16string>, int> g_openServices;

// Adds the full right set of the object kind when GENERIC_ALL is asked for. The other bits pass
// through as they are, so a caller asking only for SERVICE_START gets no more than that.
DWORD GrantedAccess(DWORD desired, DWORD all) {
  if ((desired & 0x10000000u) != 0) desired |= all;  // GENERIC_ALL
  return desired;
}

// The cast gives null for a handle of another layer as well as for an unknown one, so both end as
// ERROR_INVALID_HANDLE. The shared pointer keeps the object alive for the whole call, even if
// another thread closes the handle meanwhile.
std::shared_ptr<ScmObject> ObjectOf(SC_HANDLE handle, bool service) {
  auto object = std::dynamic_pointer_cast<ScmObject>(platform::ReferenceHandle(reinterpret_cast<HANDLE>(handle)));
  if (!object || object->isService != service) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

SC_HANDLE Register(std::shared_ptr<ScmObject> object) {
  return reinterpret_cast<SC_HANDLE>(platform::RegisterHandle(std::move(object)));
}

// Gives the database of the root with the table in place, or null with the reason in error.
// Callers do not free the pointer; they ask for it again in each call instead of keeping it in the
// handle.
MachineDb* ServiceDb(const std::string& root, DWORD& error) {
  return MachineDb::WithSchema(root, "scm_services", kServiceSchema, nullptr, error);
}

// A double-NUL list as the text it is, both NULs included; a null or empty
// list is one NUL pair.
std::u16string MultiString(LPCWSTR list) {
  std::u16string text;
  // Each round copies one string with its NUL. For "A", "BC" and the closing NUL the text grows by
  // 2 and then 3 units, and the last push_back makes it 6.
  if (list != nullptr) {
    while (list[0] != 0) {
      const size_t length = std::char_traits<char16_t>::length(list);
      text.append(list, length + 1);
      list += length + 1;
    }
  }
  // With no strings the loop adds nothing, so one NUL is put in here and the closing one below
  // completes the pair.
  if (text.empty()) text.push_back(0);
  text.push_back(0);
  return text;
}

// Null, empty and overlong names are refused, and so is either slash.
bool ValidName(LPCWSTR name) {
  if (name == nullptr || name[0] == 0) return false;
  const std::u16string_view text(name);
  return text.size() <= kMaxServiceName && text.find_first_of(u"\\/") == std::u16string_view::npos;
}

// The interactive flag may accompany a type but is not one itself. 0x110 becomes 0x10 (own
// process) and passes, while 0x30 (own and share together) equals neither and fails.
bool ValidType(DWORD type) {
  const DWORD base = type & ~SERVICE_INTERACTIVE_PROCESS;
  return base == SERVICE_WIN32_OWN_PROCESS || base == SERVICE_WIN32_SHARE_PROCESS;
}

// One row of scm_services in memory. It is a snapshot: changing it has no effect until a statement
// writes it back.
struct ServiceRecord {
  std::u16string name;
  std::u16string display;
  DWORD type = 0;
  DWORD startType = 0;
  DWORD errorControl = 0;
  std::u16string binaryPath;
  std::u16string loadOrderGroup;
  DWORD tag = 0;
  std::u16string dependencies;  // double-NUL list
  std::u16string account;
  // Empty when no password is stored; otherwise the UTF-8 form of the secret's reference, decoded
  // again before the secret is deleted.
  std::string passwordRef;
  // Set by DeleteService. A marked service can be neither started nor reconfigured, but its status
  // and configuration can still be read.
  bool marked = false;
};

// Reads the record of the name; FALSE with the last error set.
bool LoadRecord(const std::string& root, std::u16string_view name, ServiceRecord& record) {
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ServiceDb(root, error);
  if (db == nullptr) {
    SetLastError(error);
    return false;
  }
  // The column numbers read below follow the order of this list, so a column added in the middle
  // shifts all the later ones.
  DbStatement query(*db,
                    "SELECT name, display, type, start_type, error_control, binary_path, load_order_group, tag,"
                    " dependencies, account, password_ref, marked_for_delete FROM scm_services WHERE name_fold = ?1");
  // A Step without a row means either that no such service exists or that the query failed.
  // Failed() separates the two, and CreateServiceW depends on that: only
  // ERROR_SERVICE_DOES_NOT_EXIST lets it go on.
  if (!query.BindWide(1, platform::FoldName(name)).Step()) {
    SetLastError(query.Failed() ? platform::Win32ErrorFromSqlite(query.Result()) : ERROR_SERVICE_DOES_NOT_EXIST);
    return false;
  }
  record.name = query.Wide(0);
  record.display = query.Wide(1);
  record.type = static_cast<DWORD>(query.Int(2));
  record.startType = static_cast<DWORD>(query.Int(3));
  record.errorControl = static_cast<DWORD>(query.Int(4));
  record.binaryPath = query.Wide(5);
  record.loadOrderGroup = query.Wide(6);
  record.tag = static_cast<DWORD>(query.Int(7));
  record.dependencies = query.Wide(8);
  record.account = query.Wide(9);
  record.passwordRef = query.Text(10);
  record.marked = query.Int(11) != 0;
  return true;
}

// A service without a readable status counts as not running. Any reported state but
// SERVICE_STOPPED counts as running, the pending ones included, so a service still stopping can
// neither be started again nor purged.
bool ServiceRunning(const std::string& root, std::u16string_view name, SERVICE_STATUS* status = nullptr,
                    DWORD* processId = nullptr) {
  SERVICE_STATUS read{};
  if (!platform::ReadServiceStatus(root, name, read, processId)) return false;
  if (status != nullptr) *status = read;
  return read.dwCurrentState != SERVICE_STOPPED;
}

// Removes the record of a service marked for deletion once it is stopped and
// this process has no handle on it. Answers TRUE when it is gone.
bool PurgeIfDeleted(const std::string& root, const ServiceRecord& record) {
  // The record passed in may be a moment old, so the mark is tested here and once more in the
  // DELETE statement.
  if (!record.marked || ServiceRunning(root, record.name)) return false;
  {
    // The lock covers only the look at the count and is released before the database work.
    std::lock_guard<std::mutex> hold(g_openMutex);
    const auto it = g_openServices.find({root, platform::FoldName(record.name)});
    if (it != g_openServices.end() && it->second > 0) return false;
  }
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ServiceDb(root, error);
  if (db == nullptr) return false;
  DbTransaction change(*db);
  DbStatement remove(*db, "DELETE FROM scm_services WHERE name_fold = ?1 AND marked_for_delete = 1");
  if (!change.Active() || !remove.BindWide(1, platform::FoldName(record.name)).Run() || !change.Commit()) return false;
  // The secret and the status file go only after the commit. In the other order a failed commit
  // would leave a record pointing at a secret that no longer exists.
  if (!record.passwordRef.empty()) platform::DeleteSecretOnMachine(root, platform::DecodeUtf8(record.passwordRef));
  unlink(platform::ServiceStatusFilePath(root, record.name).c_str());
  return true;
}

// The service's status as the manager reports it: from the status file, or
// stopped when there is none.
SERVICE_STATUS CurrentStatus(const std::string& root, const ServiceRecord& record, DWORD* processId = nullptr) {
  // Differs from ServiceRunning in that it always has an answer: a missing status becomes a
  // stopped one with exit code 0 and no accepted controls.
  SERVICE_STATUS status{};
  if (!platform::ReadServiceStatus(root, record.name, status, processId)) {
    status = SERVICE_STATUS{record.type & SERVICE_WIN32, SERVICE_STOPPED, 0, NO_ERROR, 0, 0, 0};
    if (processId != nullptr) *processId = 0;
  }
  // A status that carries no type takes it from the record. The mask keeps the own and share
  // process bits and drops the interactive flag.
  if (status.dwServiceType == 0) status.dwServiceType = record.type & SERVICE_WIN32;
  return status;
}

// Children started here are reaped by a thread of their own; their end is
// seen through the flag.
struct Child {
  // Set after status, so whoever sees ended as true also finds the exit status in place.
  std::atomic<bool> ended{false};
  std::atomic<int> status{0};
};

// Maps the record's command line to an executable file, then spawns it with its own argument list
// and environment. On success pid and child are set and a detached thread waits for the end of the
// process; on failure error says why and child stays untouched. A TRUE answer means only that the
// process was created, and StartServiceW goes on to wait for its report.
bool SpawnService(const std::string& root, const ServiceRecord& record, pid_t& pid, std::shared_ptr<Child>& child,
                  DWORD& error) {
  std::vector<std::u16string> args = platform::SplitCommandLine(record.binaryPath);
  if (args.empty() || args[0].empty()) {
    error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  // The program: its Windows path on the service's machine, with or without
  // ".exe".
  std::string program;
  // Tried in this order: for C:\svc\app.exe first the path as given, then C:\svc\app. The length
  // must exceed 4 so that a bare ".exe" does not yield an empty candidate.
  std::vector<std::u16string> candidates{args[0]};
  if (args[0].size() > 4 && platform::EqualsNoCaseAscii(args[0].substr(args[0].size() - 4), u".exe")) {
    candidates.push_back(args[0].substr(0, args[0].size() - 4));
  }
  for (const std::u16string& candidate : candidates) {
    std::string mapped;
    // A drive path is resolved under the root of the service's machine, which need not be this
    // one. Other forms go through the general mapping, which takes no root.
    const bool drivePath = candidate.size() >= 2 && candidate[1] == u':';
    const bool ok =
        drivePath ? platform::MapDrivePathOnMachine(root, candidate, mapped) : platform::MapPath(candidate, mapped);
    struct stat st;
    // The regular-file test is needed besides X_OK, because a directory with its search bit set
    // passes access() too.
    if (ok && stat(mapped.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(mapped.c_str(), X_OK) == 0) {
      program = mapped;
      break;
    }
  }
  if (program.empty()) {
    error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  std::vector<std::string> argv8(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    // An argument that cannot be turned into UTF-8 stops the start, so the service never runs with
    // an altered command line.
    if (!platform::EncodeUtf8(args[i], argv8[i], true)) {
      error = ERROR_NO_UNICODE_TRANSLATION;
      return false;
    }
  }
  // The service sees the mapped file path as its argv[0], not the Windows path in the record.
  argv8[0] = program;
  std::vector<char*> argv;
  // These pointers lead into the strings of argv8, which must not be changed or resized until
  // posix_spawn has returned.
  for (std::string& arg : argv8) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The environment: the manager's, without the notify socket and the
  // configuration, state and logs directories (systemd's for this process's
  // unit, not for the service), with the service's machine root and name.
  std::string name8;
  platform::EncodeUtf8(record.name, name8, false);
  std::vector<std::string> env8;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The two VOK_ variables are dropped because new values are appended below. With both present,
    // a lookup in the child would meet the inherited one first.
    if (text.starts_with("NOTIFY_SOCKET=") || text.starts_with("VOK_MACHINE_ROOT=") ||
        text.starts_with("VOK_SERVICE_NAME=") || text.starts_with("CONFIGURATION_DIRECTORY=") ||
        text.starts_with("STATE_DIRECTORY=") || text.starts_with("LOGS_DIRECTORY=")) {
      continue;
    }
    env8.emplace_back(text);
  }
  env8.push_back("VOK_MACHINE_ROOT=" + root);
  env8.push_back("VOK_SERVICE_NAME=" + name8);
  std::vector<char*> envp;
  // Pointers are taken only after the last push_back, since a growing vector moves its strings and
  // would leave earlier pointers dangling.
  for (std::string& entry : env8) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // POSIX_SPAWN_SETSID gives the service a session of its own, so signals from the manager's
  // terminal do not reach it.
  platform::SetChildSignals(attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard input is replaced. Standard output and standard error are inherited from the
  // manager.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // posix_spawn returns the error number instead of setting errno, so the code below reads rc.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    error = rc == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(rc);
    return false;
  }
  child = std::make_shared<Child>();
  // Without a waitpid the ended process would stay a zombie while the manager runs. The thread
  // holds its own share of child, so the flag outlives StartServiceW, and the empty loop body
  // repeats a wait broken by a signal.
  std::thread([child, pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child->status = status;
    child->ended = true;
  }).detach();
  return true;
}

// Sends a control to the service's dispatcher and reads its answer.
DWORD SendControl(const std::string& root, std::u16string_view name, DWORD control, SERVICE_STATUS& status) {
  std::string usable;
  int folderFd = -1;
  if (!platform::scm::SocketAddressPath(platform::ServiceControlSocketPath(root, name), usable, folderFd)) {
    return ERROR_SERVICE_NOT_ACTIVE;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy includes the closing NUL and checks no length, so it needs a path from
  // SocketAddressPath that fits sun_path.
  std::memcpy(address.sun_path, usable.c_str(), usable.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // Closed only after connect has used the path, and on the failure way as well.
  if (folderFd >= 0) close(folderFd);
  if (!connected) {
    if (fd >= 0) close(fd);
    return ERROR_SERVICE_NOT_ACTIVE;
  }
  const platform::scm::ControlRequest request{platform::scm::kRequestMagic, control};
  // MSG_NOSIGNAL turns a connection closed by the service into an error here; otherwise SIGPIPE
  // could end the manager.
  if (send(fd, &request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request)) {
    close(fd);
    return ERROR_SERVICE_NOT_ACTIVE;
  }
  // The answer comes once the handler has returned.
  unsigned char bytes[sizeof(platform::scm::ControlReply) + 1];
  size_t got = 0;
  bool closed = false;
  platform::scm::PollOnClock(platform::kServiceControlWaitMs, kPollStepMs, [&] {
    pollfd wait{fd, POLLIN, 0};
    // Neither poll nor recv blocks: they take what is there, and the waiting is left to
    // PollOnClock, which bounds the total time. The reply may come in pieces, so got adds up over
    // several rounds.
    while (!closed && poll(&wait, 1, 0) > 0) {
      const ssize_t n = recv(fd, bytes + got, sizeof bytes - got, MSG_DONTWAIT);
      // Zero is the regular end, as the other side closes after its answer. An error ends the
      // reading too, and the length check then decides.
      if (n <= 0) {
        closed = true;
        break;
      }
      got += static_cast<size_t>(n);
      // Once the spare byte is filled the answer is too long, and the buffer has no room for
      // another recv.
      if (got == sizeof bytes) closed = true;
    }
    return closed;
  });
  close(fd);
  platform::scm::ControlReply reply{};
  // The time ran out with the connection still open. Even a full reply is not used before the
  // close.
  if (!closed) return ERROR_SERVICE_REQUEST_TIMEOUT;
  if (!platform::scm::ParseControlReply(bytes, got, reply)) return ERROR_SERVICE_REQUEST_TIMEOUT;
  status = reply.status;
  return reply.result;
}

}  // namespace

// --- Manager ---------------------------------------------------------------------

SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess) {
  // Null stands for the active database, the only one there is; its name is compared without
  // regard to case.
  if (databaseName != nullptr && !platform::EqualsNoCaseAscii(databaseName, u"ServicesActive")) {
    SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
    return nullptr;
  }
  std::string root;
  if (!platform::FindComputerRoot(machineName != nullptr ? machineName : u"", root)) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
  }
  DWORD error = ERROR_SUCCESS;
  // The pointer is not kept. Asking here makes an unusable database fail at the open and not first
  // in a later call.
  if (ServiceDb(root, error) == nullptr) {
    SetLastError(error);
    return nullptr;
  }
  auto object = std::make_shared<ScmObject>();
  object->root = root;
  object->access = GrantedAccess(desiredAccess, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE handle = Register(std::move(object));
  if (handle != nullptr) SetLastError(ERROR_SUCCESS);
  return handle;
}

namespace {

// Expects that the caller has found or made the record, as it does not look itself. The open count
// rises only after the handle is registered, so a failed registration leaves nothing to take back.
SC_HANDLE OpenServiceHandle(const std::string& root, const std::u16string& name, DWORD desiredAccess) {
  auto object = std::make_shared<ScmObject>();
  object->isService = true;
  object->root = root;
  object->name = name;
  object->access = GrantedAccess(desiredAccess, SERVICE_ALL_ACCESS);
  SC_HANDLE handle = Register(std::move(object));
  if (handle != nullptr) {
    std::lock_guard<std::mutex> hold(g_openMutex);
    ++g_openServices[{root, platform::FoldName(name)}];
    SetLastError(ERROR_SUCCESS);
  }
  return handle;
}

// The display name of another service, or the name of another service, is
// the display name given.
bool DisplayTaken(MachineDb& db, std::u16string_view display, std::u16string_view self) {
  const std::u16string fold = platform::FoldName(display);
  DbStatement query(db, "SELECT 1 FROM scm_services WHERE (display_fold = ?1 OR name_fold = ?1) AND name_fold <> ?2");
  return query.BindWide(1, fold).BindWide(2, platform::FoldName(self)).Step();
}

}  // namespace

// Checks the arguments, clears away a deleted predecessor, stores the password as a secret and
// inserts the row. The secret is stored outside the transaction, so every later failure has to
// delete it again.
SC_HANDLE CreateServiceW(SC_HANDLE scManager, LPCWSTR serviceName, LPCWSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPathName,
                         LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies, LPCWSTR serviceStartName,
                         LPCWSTR password) {
  auto manager = ObjectOf(scManager, false);
  if (!manager) return nullptr;
  if ((manager->access & SC_MANAGER_CREATE_SERVICE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!ValidName(serviceName)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // The values are unsigned, so one upper bound is enough: start types 0 to 4 and error controls 0
  // to 3 pass.
  if (binaryPathName == nullptr || binaryPathName[0] == 0 || !ValidType(serviceType) || startType > SERVICE_DISABLED ||
      errorControl > SERVICE_ERROR_CRITICAL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string& root = manager->root;
  const std::u16string name(serviceName);
  ServiceRecord existing;
  if (LoadRecord(root, name, existing)) {
    // A marked record that can go is removed here and its name is free at once. If it cannot go,
    // the error tells a service waiting for its deletion from a live one.
    if (!PurgeIfDeleted(root, existing)) {
      SetLastError(existing.marked ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
      return nullptr;
    }
  } else if (GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST) {
    return nullptr;
  }
  // A service without a display name is shown under its service name.
  const std::u16string display = displayName != nullptr && displayName[0] != 0 ? displayName : name;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ServiceDb(root, error);
  if (db == nullptr) {
    SetLastError(error);
    return nullptr;
  }
  std::u16string reference;
  if (password != nullptr && password[0] != 0) {
    // The row receives only the reference returned here, never the password.
    error = platform::StoreSecretOnMachine(root, password, reference);
    if (error != ERROR_SUCCESS) {
      SetLastError(error);
      return nullptr;
    }
  }
  std::string reference8;
  platform::EncodeUtf8(reference, reference8, false);
  {
    // The block ends the transaction before the secret is cleaned up below.
    DbTransaction change(*db);
    if (!change.Active()) {
      error = platform::Win32ErrorFromSqlite(db->LastResult());
    } else if (DisplayTaken(*db, display, name)) {
      error = ERROR_DUPLICATE_SERVICE_NAME;
    } else {
      DbStatement insert(*db,
                         "INSERT INTO scm_services(name_fold, name, display, display_fold, type, start_type,"
                         " error_control, binary_path, load_order_group, tag, dependencies, account, password_ref)"
                         " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
      insert.BindWide(1, platform::FoldName(name))
          .BindWide(2, name)
          .BindWide(3, display)
          .BindWide(4, platform::FoldName(display))
          .Bind(5, serviceType)
          .Bind(6, startType)
          .Bind(7, errorControl)
          .BindWide(8, binaryPathName)
          .BindWide(9, loadOrderGroup != nullptr ? loadOrderGroup : u"")
          .Bind(10, 0)
          .BindWide(11, MultiString(dependencies))
          .BindWide(12, serviceStartName != nullptr && serviceStartName[0] != 0 ? serviceStartName : u"LocalSystem")
          .BindText(13, reference8);
      // The low byte of an extended SQLite code is the primary code: a primary key clash is 1555,
      // and 1555 & 0xff is 19, SQLITE_CONSTRAINT.
      if (!insert.Run()) {
        // A record made meanwhile by another process has the same key.
        error = (insert.Result() & 0xff) == SQLITE_CONSTRAINT ? ERROR_SERVICE_EXISTS
                                                              : platform::Win32ErrorFromSqlite(insert.Result());
      } else if (!change.Commit()) {
        error = platform::Win32ErrorFromSqlite(db->LastResult());
      }
    }
  }
  if (error != ERROR_SUCCESS) {
    if (!reference.empty()) platform::DeleteSecretOnMachine(root, reference);
    SetLastError(error);
    return nullptr;
  }
  // No tags are handed out: the row was inserted with tag 0, and the caller is told the same.
  if (tagId != nullptr) *tagId = 0;
  return OpenServiceHandle(root, name, desiredAccess);
}

SC_HANDLE OpenServiceW(SC_HANDLE scManager, LPCWSTR serviceName, DWORD desiredAccess) {
  auto manager = ObjectOf(scManager, false);
  if (!manager) return nullptr;
  if (serviceName == nullptr || serviceName[0] == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  ServiceRecord record;
  if (!LoadRecord(manager->root, serviceName, record)) return nullptr;
  // A marked record is removed on sight once the service has stopped, and then counts as missing.
  // While it still runs or has an open handle, another handle is granted.
  if (PurgeIfDeleted(manager->root, record)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  // Takes the spelling of the record, not the caller's, so the handle carries the name as it was
  // created.
  return OpenServiceHandle(manager->root, record.name, desiredAccess);
}

// Closes both kinds of handle. The last close of a marked service in this process is also the
// moment when its record can go.
BOOL CloseServiceHandle(SC_HANDLE scObject) {
  // The reference is taken before CloseHandle, because root and name are still needed after the
  // handle is gone.
  auto object = std::dynamic_pointer_cast<ScmObject>(platform::ReferenceHandle(reinterpret_cast<HANDLE>(scObject)));
  if (!object || !CloseHandle(reinterpret_cast<HANDLE>(scObject))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->isService) {
    {
      std::lock_guard<std::mutex> hold(g_openMutex);
      const auto key = std::make_pair(object->root, platform::FoldName(object->name));
      // The count must fall before the purge below, or this very handle would still hold the
      // record back.
      if (--g_openServices[key] <= 0) g_openServices.erase(key);
    }
    ServiceRecord record;
    if (LoadRecord(object->root, object->name, record)) PurgeIfDeleted(object->root, record);
  }
  // Loading the record may have set an error, for instance when it is already gone. The close
  // itself succeeded, so that error is cleared.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace {

// The service object of a handle with the access the call needs, and its
// record. Null with the last error set.
std::shared_ptr<ScmObject> ServiceFor(SC_HANDLE handle, DWORD access, ServiceRecord& record) {
  auto service = ObjectOf(handle, true);
  if (!service) return nullptr;
  // All bits asked for must have been granted, not just one of them.
  if ((service->access & access) != access) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!LoadRecord(service->root, service->name, record)) return nullptr;
  return service;
}

}  // namespace

// Refuses what cannot start, spawns the program and waits until the new process has written its
// first status. TRUE means that it reported, in whatever state; a caller who needs SERVICE_RUNNING
// has to query for it.
BOOL StartServiceW(SC_HANDLE service, DWORD numServiceArgs, LPCWSTR* serviceArgVectors) {
  (void)serviceArgVectors;
  ServiceRecord record;
  auto object = ServiceFor(service, SERVICE_START, record);
  if (!object) return FALSE;
  // Start arguments are not passed on, so a call that brings some fails instead of dropping them
  // silently.
  if (numServiceArgs != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (record.marked) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return FALSE;
  }
  if (record.startType == SERVICE_DISABLED) {
    SetLastError(ERROR_SERVICE_DISABLED);
    return FALSE;
  }
  const std::string& root = object->root;
  if (ServiceRunning(root, record.name)) {
    SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
    return FALSE;
  }
  // The folder is made before the spawn, so that it exists when the service starts to report.
  if (!platform::scm::MakeFolders(platform::ServiceRunFolder(root), 0755)) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  pid_t pid = 0;
  std::shared_ptr<Child> child;
  DWORD error = ERROR_SUCCESS;
  if (!SpawnService(root, record, pid, child, error)) {
    SetLastError(error);
    return FALSE;
  }
  // Wait for the dispatcher of the new process to report.
  bool reported = false;
  platform::scm::PollOnClock(platform::kServiceStartWaitMs, kPollStepMs, [&] {
    DWORD reportedPid = 0;
    SERVICE_STATUS status{};
    // The process id must match, because a status file left by an earlier run could otherwise pass
    // for the new report.
    if (platform::ReadServiceStatus(root, record.name, status, &reportedPid) &&
        reportedPid == static_cast<DWORD>(pid)) {
      reported = true;
    }
    // A process that dies early ends the wait at once instead of using up the whole time.
    return reported || child->ended.load();
  });
  // Tested before the end of the process: a service that reported and then finished quickly still
  // counts as started.
  if (reported) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (child->ended) {
    SetLastError(ERROR_PROCESS_ABORTED);
    return FALSE;
  }
  // No answer in time: the process is ended, as the platform's manager does
  // with a service that does not connect.
  kill(pid, SIGKILL);
  SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
  return FALSE;
}

// Picks the right the control needs, then sends it to the running service. The status is filled in
// for a service that is stopped or refuses the control too, so the caller can see the state behind
// the error.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS serviceStatus) {
  DWORD access = 0;
  if (control == SERVICE_CONTROL_STOP) {
    access = SERVICE_STOP;
  } else if (control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE ||
             (control >= SERVICE_CONTROL_PARAMCHANGE && control <= SERVICE_CONTROL_NETBINDDISABLE)) {
    access = SERVICE_PAUSE_CONTINUE;
  } else if (control == SERVICE_CONTROL_INTERROGATE) {
    access = SERVICE_INTERROGATE;
  } else if (control >= 128 && control <= 255) {
    access = SERVICE_USER_DEFINED_CONTROL;
  } else {
    // A bad handle is reported before a bad control code.
    if (!ObjectOf(service, true)) return FALSE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ServiceRecord record;
  auto object = ServiceFor(service, access, record);
  if (!object) return FALSE;
  if (serviceStatus == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SERVICE_STATUS status = CurrentStatus(object->root, record);
  // Answered from the status alone, without trying the socket.
  if (status.dwCurrentState == SERVICE_STOPPED) {
    *serviceStatus = status;
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  const DWORD result = SendControl(object->root, record.name, control, status);
  // With these two results there may be no reply to go by, so the status is read anew; the service
  // may have stopped in the meantime. With any other result the dispatcher's own status is passed
  // on.
  if (result == ERROR_SERVICE_NOT_ACTIVE || result == ERROR_SERVICE_REQUEST_TIMEOUT) {
    *serviceStatus = CurrentStatus(object->root, record);
  } else {
    *serviceStatus = status;
  }
  if (result != NO_ERROR) {
    SetLastError(result);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Works from the status file and does not ask the service, so it shows what the service last
// reported.
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS serviceStatus) {
  ServiceRecord record;
  auto object = ServiceFor(service, SERVICE_QUERY_STATUS, record);
  if (!object) return FALSE;
  if (serviceStatus == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *serviceStatus = CurrentStatus(object->root, record);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufSize,
                          LPDWORD bytesNeeded) {
  ServiceRecord record;
  auto object = ServiceFor(service, SERVICE_QUERY_STATUS, record);
  if (!object) return FALSE;
  if (infoLevel != SC_STATUS_PROCESS_INFO) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (bytesNeeded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *bytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
  // The size has been stored by now, so a caller may pass a null buffer first to learn how much to
  // allocate.
  if (buffer == nullptr || bufSize < sizeof(SERVICE_STATUS_PROCESS)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const SERVICE_STATUS status = CurrentStatus(object->root, record);
  // The process of the status file, while it is the one that wrote it.
  DWORD processId = 0;
  platform::ServiceStatusRecord written;
  // An id alone could belong to a later process that was given the same number. The start value
  // recorded with it must match too, otherwise 0 is reported.
  if (platform::scm::ReadStatusRecord(object->root, record.name, written) &&
      platform::scm::ProcessAlive(written.processId, written.processStart)) {
    processId = written.processId;
  }
  SERVICE_STATUS_PROCESS answer{status.dwServiceType,
                                status.dwCurrentState,
                                status.dwControlsAccepted,
                                status.dwWin32ExitCode,
                                status.dwServiceSpecificExitCode,
                                status.dwCheckPoint,
                                status.dwWaitHint,
                                processId,
                                0};
  // Copied as bytes, since a plain byte buffer need not be aligned for the structure.
  std::memcpy(buffer, &answer, sizeof answer);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Fills one buffer with the structure followed by its strings, whose pointers lead into that same
// buffer. The caller therefore keeps the buffer as long as it uses the strings, and cannot move
// its bytes elsewhere without adjusting the pointers.
BOOL QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW serviceConfig, DWORD bufSize, LPDWORD bytesNeeded) {
  ServiceRecord record;
  auto object = ServiceFor(service, SERVICE_QUERY_CONFIG, record);
  if (!object) return FALSE;
  if (bytesNeeded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string* texts[] = {&record.binaryPath, &record.loadOrderGroup, &record.account, &record.display};
  size_t needed = sizeof(QUERY_SERVICE_CONFIGW);
  // A text of 10 units takes 22 bytes with its NUL. The dependencies are added apart, because
  // their stored form already includes both closing NULs.
  for (const std::u16string* text : texts) needed += (text->size() + 1) * sizeof(char16_t);
  needed += record.dependencies.size() * sizeof(char16_t);
  // The size is handed out as a DWORD, so a sum beyond 32 bits must fail before the cast cuts it.
  if (needed > 0xFFFFFFFFu) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  *bytesNeeded = static_cast<DWORD>(needed);
  if (serviceConfig == nullptr || bufSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  char16_t* next =
      reinterpret_cast<char16_t*>(reinterpret_cast<unsigned char*>(serviceConfig) + sizeof(*serviceConfig));
  // Appends a text at next and returns where it begins. The space was counted above, so a string
  // placed here without being counted there would run past the buffer.
  auto place = [&next](const std::u16string& text, bool terminate) {
    char16_t* start = next;
    std::memcpy(next, text.data(), text.size() * sizeof(char16_t));
    next += text.size();
    if (terminate) *next++ = 0;
    return start;
  };
  serviceConfig->dwServiceType = record.type;
  serviceConfig->dwStartType = record.startType;
  serviceConfig->dwErrorControl = record.errorControl;
  serviceConfig->dwTagId = record.tag;
  serviceConfig->lpBinaryPathName = place(record.binaryPath, true);
  serviceConfig->lpLoadOrderGroup = place(record.loadOrderGroup, true);
  serviceConfig->lpDependencies = place(record.dependencies, false);
  serviceConfig->lpServiceStartName = place(record.account, true);
  serviceConfig->lpDisplayName = place(record.display, true);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Lays the given values over the loaded record and writes the row back. SERVICE_NO_CHANGE or a
// null pointer keeps a value, while an empty string is a value of its own: it clears the group or
// the password, and brings back the default for account and display name.
BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCWSTR binaryPathName, LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies,
                          LPCWSTR serviceStartName, LPCWSTR password, LPCWSTR displayName) {
  ServiceRecord record;
  auto object = ServiceFor(service, SERVICE_CHANGE_CONFIG, record);
  if (!object) return FALSE;
  if (record.marked) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return FALSE;
  }
  if ((serviceType != SERVICE_NO_CHANGE && !ValidType(serviceType)) ||
      (startType != SERVICE_NO_CHANGE && startType > SERVICE_DISABLED) ||
      (errorControl != SERVICE_NO_CHANGE && errorControl > SERVICE_ERROR_CRITICAL) ||
      (binaryPathName != nullptr && binaryPathName[0] == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (serviceType != SERVICE_NO_CHANGE) record.type = serviceType;
  if (startType != SERVICE_NO_CHANGE) record.startType = startType;
  if (errorControl != SERVICE_NO_CHANGE) record.errorControl = errorControl;
  if (binaryPathName != nullptr) record.binaryPath = binaryPathName;
  if (loadOrderGroup != nullptr) record.loadOrderGroup = loadOrderGroup;
  if (dependencies != nullptr) record.dependencies = MultiString(dependencies);
  if (serviceStartName != nullptr) record.account = serviceStartName[0] != 0 ? serviceStartName : u"LocalSystem";
  if (displayName != nullptr) record.display = displayName[0] != 0 ? displayName : record.name;

  const std::string& root = object->root;
  // Kept aside because passwordRef is overwritten below, while the old secret may go only after
  // the commit.
  const std::string oldReference = record.passwordRef;
  std::u16string reference;
  if (password != nullptr && password[0] != 0) {
    const DWORD stored = platform::StoreSecretOnMachine(root, password, reference);
    if (stored != ERROR_SUCCESS) {
      SetLastError(stored);
      return FALSE;
    }
  }
  // An empty password stores no secret and leaves reference empty, which clears the stored
  // reference. A null password skips this and keeps the old one.
  if (password != nullptr) platform::EncodeUtf8(reference, record.passwordRef, false);

  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ServiceDb(root, error);
  if (db != nullptr) {
    DbTransaction change(*db);
    if (!change.Active()) {
      error = platform::Win32ErrorFromSqlite(db->LastResult());
    } else if (displayName != nullptr && DisplayTaken(*db, record.display, record.name)) {
      error = ERROR_DUPLICATE_SERVICE_NAME;
    } else {
      DbStatement update(*db,
                         "UPDATE scm_services SET display = ?2, display_fold = ?3, type = ?4, start_type = ?5,"
                         " error_control = ?6, binary_path = ?7, load_order_group = ?8, dependencies = ?9,"
                         " account = ?10, password_ref = ?11 WHERE name_fold = ?1 AND marked_for_delete = 0");
      update.BindWide(1, platform::FoldName(record.name))
          .BindWide(2, record.display)
          .BindWide(3, platform::FoldName(record.display))
          .Bind(4, record.type)
          .Bind(5, record.startType)
          .Bind(6, record.errorControl)
          .BindWide(7, record.binaryPath)
          .BindWide(8, record.loadOrderGroup)
          .BindWide(9, record.dependencies)
          .BindWide(10, record.account)
          .BindText(11, record.passwordRef);
      if (!update.Run()) {
        error = platform::Win32ErrorFromSqlite(update.Result());
      } else if (sqlite3_changes(db->Handle()) == 0) {
        error = ERROR_SERVICE_MARKED_FOR_DELETE;  // deleted meanwhile
      } else if (!change.Commit()) {
        error = platform::Win32ErrorFromSqlite(db->LastResult());
      }
    }
  }
  if (error != ERROR_SUCCESS) {
    // The row still names the old secret, so only the newly stored one is taken back.
    if (!reference.empty()) platform::DeleteSecretOnMachine(root, reference);
    SetLastError(error);
    return FALSE;
  }
  // The committed row no longer refers to the old secret, so nothing can need it now.
  if (password != nullptr && !oldReference.empty()) {
    platform::DeleteSecretOnMachine(root, platform::DecodeUtf8(oldReference));
  }
  if (tagId != nullptr) *tagId = record.tag;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Only sets the mark. The caller's own handle is still open, so the record stays at least until
// CloseServiceHandle, and the service keeps running if it was.
BOOL DeleteService(SC_HANDLE service) {
  ServiceRecord record;
  auto object = ServiceFor(service, DELETE, record);
  if (!object) return FALSE;
  if (record.marked) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ServiceDb(object->root, error);
  if (db != nullptr) {
    DbTransaction change(*db);
    DbStatement mark(*db,
                     "UPDATE scm_services SET marked_for_delete = 1 WHERE name_fold = ?1 AND marked_for_delete = 0");
    if (!change.Active()) {
      error = platform::Win32ErrorFromSqlite(db->LastResult());
    } else if (!mark.BindWide(1, platform::FoldName(record.name)).Run()) {
      error = platform::Win32ErrorFromSqlite(mark.Result());
    } else if (sqlite3_changes(db->Handle()) == 0) {
      error = ERROR_SERVICE_MARKED_FOR_DELETE;
    } else if (!change.Commit()) {
      error = platform::Win32ErrorFromSqlite(db->LastResult());
    }
  }
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
