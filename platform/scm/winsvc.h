// The service control manager: the service side (dispatcher, control
// handler, status reports) and the manager side (service records, start,
// control, status, configuration, deletion), with the platform's signatures,
// types, constants and error codes.
//
// Service side. A service program calls StartServiceCtrlDispatcherW on its
// main thread. The dispatcher blocks SIGTERM, SIGINT, SIGHUP, SIGUSR1 and
// SIGUSR2 for the calling thread, so only threads created afterwards inherit
// the blocked set: the program must call it before it starts any thread of
// its own, or block those signals itself first (pthread_sigmask) in every
// thread that exists. They stay blocked when it returns (a signal that came
// after the service stopped is not acted on). The dispatcher then starts the
// service main function on a thread of its own and serves controls, one at a
// time, on the main thread, from a signalfd and from the service's control socket in the
// machine's run folder (ServiceRunFolder()):
//     SIGTERM, SIGINT  SERVICE_CONTROL_STOP
//     SIGUSR1          SERVICE_CONTROL_PAUSE
//     SIGUSR2          SERVICE_CONTROL_CONTINUE
//     SIGHUP           VOK_SERVICE_CONTROL_REOPEN_LOG
// SIGHUP asks the program to reopen its log, as administrators expect of a
// daemon after a log rotation: a control of the user range that the
// service's handler takes whenever it is registered (as interrogate, which
// comes through the control socket: ControlService). A control from a signal
// reaches the handler when the service accepts it
// (stop always does: the operating system asks the program to end); a
// control that arrives before the handler is registered is kept and given to
// the handler once it is (the last of each kind). The dispatcher returns
// TRUE once the service has reported SERVICE_STOPPED and its main function
// has returned. A main function that returns without having reported
// SERVICE_STOPPED leaves the service in its last state (another thread may
// still report) until a stop control has been handled; a main function that
// returns without registering a handler ends the service at once. In both
// cases the dispatcher reports SERVICE_STOPPED with ERROR_PROCESS_ABORTED.
//
// The service's name is the one of the table's entry, unless the process was
// started by StartServiceW, which gives it the name of its record in the
// environment (VOK_SERVICE_NAME), as the manager knows the service by it.
//
// SetServiceStatus writes the status file of the service (state, type,
// accepted controls, both exit codes, check point, wait hint, process ID and
// the process's start time; ServiceStatusText) atomically into the run
// folder, and, when NOTIFY_SOCKET is set, tells systemd through sd_notify:
// STOPPING=1 with EXTEND_TIMEOUT_USEC (the wait hint) at
// SERVICE_STOP_PENDING; STATUS= with the state on every report. READY=1 is
// not tied to a report: a service reports SERVICE_RUNNING as soon as it
// accepts controls, often before its own start-up is done, so it tells the
// dispatcher when that start-up succeeded with platform::ServiceNotifyReady
// (below), an addition of this stand-in. A service that reported
// SERVICE_RUNNING and never made that call gets READY=1 from the dispatcher
// with its first SERVICE_STOP_PENDING report or SERVICE_STOPPED report
// without an exit code, so systemd sees its start end before its stop (a
// stop with an exit code is a failed start: no READY=1); while it runs,
// systemd's own start time-out (TimeoutStartSec) bounds the wait.
//
// Manager side. Service records live per machine in the machine database
// (platform/winreg) of the machine root that OpenSCManagerW names: the local
// root for no name, ".", "localhost" or this computer's name, else the root
// listed for that computer (unknown computer: RPC_S_SERVER_UNAVAILABLE). A
// service's password goes to that machine's secret store
// (platform/security); the record keeps only its reference.
//
// StartServiceW spawns the program of the record's binary path (a command
// line in Windows form; the program goes through PathMap, and a name ending
// in ".exe" is also tried without it) with posix_spawn, in a new session,
// with no signal blocked, with the manager's environment except NOTIFY_SOCKET
// and with VOK_MACHINE_ROOT set to the service's machine root, and waits up
// to kServiceStartWaitMs for its dispatcher to report. ControlService sends
// the control through the control socket and waits up to
// kServiceControlWaitMs for the handler to return. QueryServiceStatus reads
// the status file; a process that is gone reads as SERVICE_STOPPED (with
// ERROR_PROCESS_ABORTED when it had not reported SERVICE_STOPPED). Every wait
// polls on the installed clock (platform/win32/clock.h).
//
// Codes: ERROR_SERVICE_ALREADY_RUNNING 1056 (start of a running service),
// ERROR_SERVICE_DOES_NOT_EXIST 1060, ERROR_SERVICE_NOT_ACTIVE 1062 (control
// of a stopped service), ERROR_SERVICE_MARKED_FOR_DELETE 1072 (any change,
// start or second delete of a deleted service), ERROR_SERVICE_EXISTS 1073,
// ERROR_DUPLICATE_SERVICE_NAME 1078 (a display name taken by another),
// ERROR_INVALID_SERVICE_CONTROL 1052 (a control the service does not
// accept), ERROR_SERVICE_CANNOT_ACCEPT_CTRL 1061 (a control while start or
// stop is pending), ERROR_SERVICE_REQUEST_TIMEOUT 1053 (no answer in time),
// ERROR_SERVICE_DISABLED 1058, ERROR_PROCESS_ABORTED 1067 (the program ended
// before its dispatcher reported), ERROR_ACCESS_DENIED 5 (a handle opened
// without the access the call needs), ERROR_INVALID_HANDLE 6,
// ERROR_INSUFFICIENT_BUFFER 122, ERROR_INVALID_NAME 123,
// ERROR_INVALID_PARAMETER 87.
#pragma once

#include <string>
#include <string_view>

#include "platform/security/accounts.h"  // RPC_S_SERVER_UNAVAILABLE
#include "platform/security/acl.h"
#include "platform/win32/types.h"

// --- Handles -----------------------------------------------------------------
struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;
using LPSC_HANDLE = SC_HANDLE*;
struct SERVICE_STATUS_HANDLE__;
using SERVICE_STATUS_HANDLE = SERVICE_STATUS_HANDLE__*;

// --- Service types -------------------------------------------------------------
constexpr DWORD SERVICE_KERNEL_DRIVER = 0x00000001u;
constexpr DWORD SERVICE_FILE_SYSTEM_DRIVER = 0x00000002u;
constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x00000010u;
constexpr DWORD SERVICE_WIN32_SHARE_PROCESS = 0x00000020u;
constexpr DWORD SERVICE_WIN32 = SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS;
constexpr DWORD SERVICE_INTERACTIVE_PROCESS = 0x00000100u;

// --- States ----------------------------------------------------------------------
constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;
constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
constexpr DWORD SERVICE_PAUSE_PENDING = 6;
constexpr DWORD SERVICE_PAUSED = 7;

// --- Controls ----------------------------------------------------------------------
constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;
constexpr DWORD SERVICE_CONTROL_SHUTDOWN = 5;
constexpr DWORD SERVICE_CONTROL_PARAMCHANGE = 6;
constexpr DWORD SERVICE_CONTROL_NETBINDADD = 7;
constexpr DWORD SERVICE_CONTROL_NETBINDREMOVE = 8;
constexpr DWORD SERVICE_CONTROL_NETBINDENABLE = 9;
constexpr DWORD SERVICE_CONTROL_NETBINDDISABLE = 10;
// An addition of this stand-in, in the user range (128 to 255): reopen the
// log (SIGHUP). Every service takes it while its handler is registered.
constexpr DWORD VOK_SERVICE_CONTROL_REOPEN_LOG = 128;

// --- Controls accepted ---------------------------------------------------------------
constexpr DWORD SERVICE_ACCEPT_STOP = 0x00000001u;
constexpr DWORD SERVICE_ACCEPT_PAUSE_CONTINUE = 0x00000002u;
constexpr DWORD SERVICE_ACCEPT_SHUTDOWN = 0x00000004u;
constexpr DWORD SERVICE_ACCEPT_PARAMCHANGE = 0x00000008u;
constexpr DWORD SERVICE_ACCEPT_NETBINDCHANGE = 0x00000010u;

// --- Start types and error control ------------------------------------------------------
constexpr DWORD SERVICE_BOOT_START = 0;
constexpr DWORD SERVICE_SYSTEM_START = 1;
constexpr DWORD SERVICE_AUTO_START = 2;
constexpr DWORD SERVICE_DEMAND_START = 3;
constexpr DWORD SERVICE_DISABLED = 4;
constexpr DWORD SERVICE_ERROR_IGNORE = 0;
constexpr DWORD SERVICE_ERROR_NORMAL = 1;
constexpr DWORD SERVICE_ERROR_SEVERE = 2;
constexpr DWORD SERVICE_ERROR_CRITICAL = 3;
constexpr DWORD SERVICE_NO_CHANGE = 0xFFFFFFFFu;

// --- Access rights ---------------------------------------------------------------------------
constexpr DWORD DELETE = 0x00010000u;
constexpr DWORD SC_MANAGER_CONNECT = 0x0001u;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002u;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004u;
constexpr DWORD SC_MANAGER_LOCK = 0x0008u;
constexpr DWORD SC_MANAGER_QUERY_LOCK_STATUS = 0x0010u;
constexpr DWORD SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020u;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0x000F003Fu;
constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001u;
constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002u;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004u;
constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008u;
constexpr DWORD SERVICE_START = 0x0010u;
constexpr DWORD SERVICE_STOP = 0x0020u;
constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040u;
constexpr DWORD SERVICE_INTERROGATE = 0x0080u;
constexpr DWORD SERVICE_USER_DEFINED_CONTROL = 0x0100u;
constexpr DWORD SERVICE_ALL_ACCESS = 0x000F01FFu;

// --- Error codes ---------------------------------------------------------------------------------
constexpr DWORD ERROR_DEPENDENT_SERVICES_RUNNING = 1051;
constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr DWORD ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
constexpr DWORD ERROR_SERVICE_NO_THREAD = 1054;
constexpr DWORD ERROR_SERVICE_DATABASE_LOCKED = 1055;
constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr DWORD ERROR_INVALID_SERVICE_ACCOUNT = 1057;
constexpr DWORD ERROR_SERVICE_DISABLED = 1058;
constexpr DWORD ERROR_CIRCULAR_DEPENDENCY = 1059;
constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr DWORD ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr DWORD ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063;
constexpr DWORD ERROR_EXCEPTION_IN_SERVICE = 1064;
constexpr DWORD ERROR_DATABASE_DOES_NOT_EXIST = 1065;
constexpr DWORD ERROR_SERVICE_SPECIFIC_ERROR = 1066;
constexpr DWORD ERROR_PROCESS_ABORTED = 1067;
constexpr DWORD ERROR_SERVICE_DEPENDENCY_FAIL = 1068;
constexpr DWORD ERROR_SERVICE_LOGON_FAILED = 1069;
constexpr DWORD ERROR_SERVICE_START_HANG = 1070;
constexpr DWORD ERROR_SERVICE_MARKED_FOR_DELETE = 1072;
constexpr DWORD ERROR_SERVICE_EXISTS = 1073;
constexpr DWORD ERROR_SERVICE_NEVER_STARTED = 1077;
constexpr DWORD ERROR_DUPLICATE_SERVICE_NAME = 1078;

// --- Structures ----------------------------------------------------------------------------------
struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;

using LPSERVICE_MAIN_FUNCTIONW = void (*)(DWORD argc, LPWSTR* argv);
struct SERVICE_TABLE_ENTRYW {
  LPWSTR lpServiceName;
  LPSERVICE_MAIN_FUNCTIONW lpServiceProc;
};
using LPSERVICE_TABLE_ENTRYW = SERVICE_TABLE_ENTRYW*;

using LPHANDLER_FUNCTION = void (*)(DWORD control);
using LPHANDLER_FUNCTION_EX = DWORD (*)(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context);

// The configuration as QueryServiceConfigW answers it: the strings follow the
// structure in the caller's buffer. lpDependencies is a list of names, each
// ended by a NUL, the list ended by a second NUL.
struct QUERY_SERVICE_CONFIGW {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPWSTR lpBinaryPathName;
  LPWSTR lpLoadOrderGroup;
  DWORD dwTagId;
  LPWSTR lpDependencies;
  LPWSTR lpServiceStartName;
  LPWSTR lpDisplayName;
};
using LPQUERY_SERVICE_CONFIGW = QUERY_SERVICE_CONFIGW*;

// The status with the service's process, as QueryServiceStatusEx answers it
// at SC_STATUS_PROCESS_INFO.
enum SC_STATUS_TYPE { SC_STATUS_PROCESS_INFO = 0 };
struct SERVICE_STATUS_PROCESS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
  DWORD dwProcessId;
  DWORD dwServiceFlags;
};
using LPSERVICE_STATUS_PROCESS = SERVICE_STATUS_PROCESS*;

// --- Service side ----------------------------------------------------------------------------------
// Runs the dispatcher (above) for the first entry of the table (the table
// ends with a null entry). FALSE with ERROR_INVALID_PARAMETER for an empty
// table or name, ERROR_SERVICE_ALREADY_RUNNING when a dispatcher runs
// already in this process or another process serves the name on this
// machine, or the system's error when the run folder, the control socket,
// the signalfd or the thread cannot be made.
BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* serviceTable);
// Registers the control handler of the service the dispatcher runs; null
// with ERROR_SERVICE_DOES_NOT_EXIST for another name or outside a
// dispatcher, ERROR_INVALID_PARAMETER for a null handler. The handler runs on
// the dispatcher's thread.
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR serviceName, LPHANDLER_FUNCTION handler);
// The same with the extended handler; its result goes back to ControlService
// (NO_ERROR, or a code the caller receives).
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR serviceName, LPHANDLER_FUNCTION_EX handler, LPVOID context);
// Reports the status (above). FALSE with ERROR_INVALID_HANDLE for an unknown
// handle, ERROR_INVALID_DATA for a state outside 1 to 7, or the system's
// error when the status file cannot be written.
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE statusHandle, LPSERVICE_STATUS serviceStatus);

namespace platform {

// Tells systemd (READY=1, with STATUS= of the last report) that the
// service's start-up succeeded; once per dispatcher run, later calls do
// nothing and succeed. Without NOTIFY_SOCKET nothing is sent. FALSE with
// ERROR_INVALID_HANDLE for a handle that is not the running service's, or
// before its handler is registered.
BOOL ServiceNotifyReady(SERVICE_STATUS_HANDLE statusHandle);

}  // namespace platform

// --- Manager side ----------------------------------------------------------------------------------
// databaseName: null or "ServicesActive" (else ERROR_DATABASE_DOES_NOT_EXIST).
SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess);
// Needs SC_MANAGER_CREATE_SERVICE. serviceName: 1 to 256 characters, no "\"
// or "/"; displayName: empty or null gives the service name; binaryPathName
// required; serviceType SERVICE_WIN32_OWN_PROCESS or _SHARE_PROCESS (with
// SERVICE_INTERACTIVE_PROCESS allowed); startType 0 to 4; errorControl 0 to
// 3; dependencies a double-NUL list or null; serviceStartName null for
// "LocalSystem"; password null or empty for none. loadOrderGroup and tagId
// are kept and answered, nothing else.
SC_HANDLE CreateServiceW(SC_HANDLE scManager, LPCWSTR serviceName, LPCWSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPathName,
                         LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies, LPCWSTR serviceStartName,
                         LPCWSTR password);
// Service names compare ignoring ASCII case.
SC_HANDLE OpenServiceW(SC_HANDLE scManager, LPCWSTR serviceName, DWORD desiredAccess);
// Needs SERVICE_START. Arguments for the main function are not carried:
// numServiceArgs other than 0 is ERROR_NOT_SUPPORTED.
BOOL StartServiceW(SC_HANDLE service, DWORD numServiceArgs, LPCWSTR* serviceArgVectors);
// Stop needs SERVICE_STOP, pause and continue SERVICE_PAUSE_CONTINUE,
// interrogate SERVICE_INTERROGATE, user codes (128 to 255)
// SERVICE_USER_DEFINED_CONTROL; SERVICE_CONTROL_SHUTDOWN and unknown codes
// are ERROR_INVALID_PARAMETER. The status after the control is written to
// serviceStatus (also with 1052 and 1061).
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS serviceStatus);
// Needs SERVICE_QUERY_STATUS.
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS serviceStatus);
// Needs SERVICE_QUERY_STATUS. The status as QueryServiceStatus reads it, and
// dwProcessId: the service's process while it lives, 0 once it has ended
// (whatever state its status file last said). infoLevel other than
// SC_STATUS_PROCESS_INFO is ERROR_INVALID_LEVEL; a buffer smaller than
// SERVICE_STATUS_PROCESS (or null) ERROR_INSUFFICIENT_BUFFER with the size in
// bytesNeeded.
BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufSize,
                          LPDWORD bytesNeeded);
// Needs SERVICE_QUERY_CONFIG. With a buffer (of bufSize bytes) too small or
// null: FALSE, ERROR_INSUFFICIENT_BUFFER and the size needed in
// bytesNeeded; lpServiceStartName is "LocalSystem" when no account was given.
BOOL QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW serviceConfig, DWORD bufSize, LPDWORD bytesNeeded);
// Needs SERVICE_CHANGE_CONFIG. SERVICE_NO_CHANGE and null leave a value as it
// is; an empty password removes the stored one.
BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCWSTR binaryPathName, LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies,
                          LPCWSTR serviceStartName, LPCWSTR password, LPCWSTR displayName);
// Needs DELETE. Marks the service for deletion; the record goes once it is
// stopped and the handles of this process on it are closed (a process that
// is gone no longer keeps it).
BOOL DeleteService(SC_HANDLE service);
BOOL CloseServiceHandle(SC_HANDLE scObject);

namespace platform {

// Bounds of the manager's waits, in milliseconds on the installed clock.
constexpr DWORD kServiceStartWaitMs = 30000;
constexpr DWORD kServiceControlWaitMs = 30000;

// The run folder of a machine root ("<root>/run"), where the services keep
// their status files and control sockets.
std::string ServiceRunFolder(const std::string& machineRoot);
// The status file and the control socket of a service in the run folder of
// a root: "<run>/<key>.status" and "<run>/<key>.sock", the key being the
// service name folded to lower case with every byte outside [a-z0-9._-]
// written as "%XX" (a long name is shortened and ends in a hash).
std::string ServiceStatusFilePath(const std::string& machineRoot, std::u16string_view serviceName);
std::string ServiceControlSocketPath(const std::string& machineRoot, std::u16string_view serviceName);

// What a status file holds.
struct ServiceStatusRecord {
  SERVICE_STATUS status{};
  DWORD processId = 0;
  unsigned long long processStart = 0;  // start time of the process (clock ticks since boot)
};
// The text of a status file: "key=value" lines, decimal numbers; beside the
// state's number, for a person, its name ("state_name=running", "paused",
// "stop_pending", ...), which readers pass over.
std::string ServiceStatusText(const ServiceStatusRecord& record);
// The name of a service state in the status file ("unknown" for a number
// outside 1-7).
const char* ServiceStateName(DWORD state);
// Reads the text of a status file; FALSE for a text that is not one (a
// missing or malformed field, a number out of range, a state outside 1-7).
bool ParseServiceStatusText(std::string_view text, ServiceStatusRecord& record);
// The status of a service of a machine root as QueryServiceStatus answers it
// (a process that is gone reads as stopped), without a service record: for
// services started by hand or by systemd. FALSE when no status file was ever
// written for the name.
bool ReadServiceStatus(const std::string& machineRoot, std::u16string_view serviceName, SERVICE_STATUS& status,
                       DWORD* processId = nullptr);

}  // namespace platform
