// WinINet over libcurl.
//
// An internet session (InternetOpenW) keeps the proxy choice and the
// time-outs; a URL handle (InternetOpenUrlW) is one request for an http,
// https or ftp URL, redirects followed, nothing cached. Opening a URL waits
// until the final response's status line and headers have arrived (for ftp:
// until the transfer has started); InternetReadFile hands out the content
// as it arrives and answers TRUE with 0 bytes at its end.
//
// No call waits without bound: connecting gives up after the connect
// time-out, and any wait for the server to say something (headers or
// content) gives up after the receive time-out with ERROR_INTERNET_TIMEOUT.
// A server that closes the connection before the announced content is all
// there fails, with ERROR_INTERNET_CONNECTION_ABORTED, every read that the
// bytes which did arrive cannot fill: a short count always means the end.
//
// Proxies: INTERNET_OPEN_TYPE_PRECONFIG takes the proxy from the
// environment (http_proxy, https_proxy, ftp_proxy, no_proxy, as curl(1)
// reads them); without a no_proxy setting the loopback addresses are reached
// directly. INTERNET_OPEN_TYPE_DIRECT uses none, INTERNET_OPEN_TYPE_PROXY the
// named one.
#pragma once

#include "platform/win32/types.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

// Options of InternetSetOptionW / InternetQueryOptionW (a DWORD of
// milliseconds each).
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// HttpQueryInfoW.
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;

// The internet error codes the stand-in produces.
constexpr DWORD INTERNET_ERROR_BASE = 12000;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr DWORD ERROR_INTERNET_SECURE_CHANNEL_ERROR = 12157;
constexpr DWORD ERROR_INTERNET_SECURITY_ERROR = 12175;

// The time-outs a new session starts with (milliseconds): 30 s to connect,
// 60 s for any wait on the server.
constexpr DWORD kInternetDefaultConnectTimeoutMs = 30000;
constexpr DWORD kInternetDefaultReceiveTimeoutMs = 60000;

// Opens a session; the agent name may be null or empty (curl's own is
// not sent then). Null with the last error on failure.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);

// Opens the URL on the session: ftp, http and https only
// (ERROR_INTERNET_UNRECOGNIZED_SCHEME otherwise). Extra request headers are
// "Name: value" lines separated by CR LF (length in characters, or
// (DWORD)-1 for a zero-terminated text). Null with the last error when the
// server cannot be reached, does not answer in time, or sends no valid
// response; an http status of any value opens the handle.
HINTERNET InternetOpenUrlW(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context);

// Reads up to `size` bytes of the content into the buffer; `*read` is the
// count. TRUE with 0 at the end of the content.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD size, LPDWORD read);

// The status (HTTP_QUERY_STATUS_CODE, as decimal text) or reason phrase
// (HTTP_QUERY_STATUS_TEXT) of an http URL handle. `*length` is in bytes:
// with a null or small buffer the call fails with ERROR_INSUFFICIENT_BUFFER
// and sets the bytes needed, terminating zero included; on success it is
// the text's bytes without the zero. An ftp handle fails with
// ERROR_INTERNET_INCORRECT_HANDLE_TYPE; another query with
// ERROR_HTTP_HEADER_NOT_FOUND. `index` may be null.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD length, LPDWORD index);

// Closes a session or URL handle; a URL handle's transfer stops. FALSE with
// ERROR_INVALID_HANDLE for anything else.
BOOL InternetCloseHandle(HINTERNET handle);

// The time-outs of a session or URL handle (a DWORD of milliseconds; 0
// keeps the default). A URL handle takes its session's time-outs when it is
// opened.
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);

// The last text the server answered on this thread's last internet call
// (an http status line, an ftp reply), for the error message of a failed
// call; `*error` is 0. Copies with a terminating zero; with a null or small
// buffer answers FALSE with ERROR_INSUFFICIENT_BUFFER and the characters
// needed in `*length` (zero included).
BOOL InternetGetLastResponseInfoW(LPDWORD error, LPWSTR buffer, LPDWORD length);

namespace platform {

// The time-outs every new session starts with; the set-up of tests makes
// them short. 0 keeps a value as it is.
void SetInternetDefaultTimeouts(DWORD connectMs, DWORD receiveMs);

}  // namespace platform
