// Error codes: each thread keeping its own last error, errno mapped to Win32
// codes, and the HRESULT helpers (success, failure, code and facility).
#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/win32.h"

namespace {

TEST(LastErrorTest, EachThreadKeepsItsOwn) {
  // Set before the other thread starts, so a value shared between threads would show up there as
  // ERROR_ACCESS_DENIED.
  SetLastError(ERROR_ACCESS_DENIED);

  // A start value that is not ERROR_SUCCESS, so the check below passes only if the thread really
  // wrote what it read.
  DWORD seen_at_start = 0xDEADBEEF;
  DWORD seen_after_set = 0;
  std::thread other([&] {
    seen_at_start = GetLastError();
    SetLastError(ERROR_FILE_NOT_FOUND);
    seen_after_set = GetLastError();
  });
  // Both variables are plain, so they are read only after join.
  other.join();

  EXPECT_EQ(seen_at_start, ERROR_SUCCESS);
  EXPECT_EQ(seen_after_set, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(ErrnoTableTest, MapsErrnoToWin32Codes) {
  struct Case {
    int err;
    DWORD code;
  };
  // Several errno values may share one code. On Linux EOPNOTSUPP and ENOTSUP are the same number,
  // so their rows must name the same code. Numbers outside the table, negative ones included, fall
  // back to ERROR_INVALID_FUNCTION.
  const Case cases[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EROFS, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {EBADF, ERROR_INVALID_HANDLE},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {EEXIST, ERROR_FILE_EXISTS},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {EPIPE, ERROR_BROKEN_PIPE},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {ERANGE, ERROR_INSUFFICIENT_BUFFER},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {EBUSY, ERROR_BUSY},
      {EWOULDBLOCK, ERROR_BUSY},
      {ETIMEDOUT, ERROR_TIMEOUT},
      {ECANCELED, ERROR_CANCELLED},
      {ENOSYS, ERROR_NOT_SUPPORTED},
      {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
      {ENOTSUP, ERROR_NOT_SUPPORTED},
      {EHOSTUNREACH, ERROR_BAD_NETPATH},
      {ENETUNREACH, ERROR_NETWORK_UNREACHABLE},
      {ENOLCK, ERROR_LOCK_VIOLATION},
      {ECONNREFUSED, ERROR_BAD_NETPATH},
      {ECONNRESET, ERROR_NETNAME_DELETED},
      // Values the table does not know.
      {EIO, ERROR_INVALID_FUNCTION},
      {EINTR, ERROR_INVALID_FUNCTION},
      {-1, ERROR_INVALID_FUNCTION},
      {100000, ERROR_INVALID_FUNCTION},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Win32ErrorFromErrno(c.err), c.code) << "errno " << c.err;
  }
}

TEST(ErrnoTableTest, SetLastErrorFromErrnoSetsTheMappedCode) {
  SetLastError(ERROR_SUCCESS);
  SetLastErrorFromErrno(ENOENT);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // An errno of 0 is stored too: it replaces the earlier error with ERROR_SUCCESS and does not
  // leave it standing.
  SetLastErrorFromErrno(0);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(HResultTest, SuccessAndFailure) {
  EXPECT_TRUE(SUCCEEDED(S_OK));
  // S_FALSE is 1. Success is told by the sign and not by comparing with zero.
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_FALSE(FAILED(S_FALSE));
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_FALSE(SUCCEEDED(E_ACCESSDENIED));
  // An HRESULT held in an unsigned variable still reads as a failure.
  const DWORD as_dword = 0x80004005u;
  // As an unsigned number this value is above zero, so the macro has to turn it into a signed
  // HRESULT before it looks at the sign.
  EXPECT_TRUE(FAILED(as_dword));
}

TEST(HResultTest, FromWin32) {
  // Zero must stay zero: given the severity and facility bits of the other codes it would become
  // 0x80070000, a failure.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
  // Code 5 in the low 16 bits under 0x8007 gives 0x80070005, which is E_ACCESSDENIED.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), E_HANDLE);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY), E_OUTOFMEMORY);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), E_INVALIDARG);
  // A value that is already an HRESULT passes unchanged.
  EXPECT_EQ(HRESULT_FROM_WIN32(E_FAIL), E_FAIL);
  EXPECT_EQ(HRESULT_FROM_WIN32(E_NOTIMPL), E_NOTIMPL);
}

TEST(HResultTest, CodeAndFacility) {
  const HRESULT from_win32 = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  EXPECT_TRUE(FAILED(from_win32));
  EXPECT_EQ(HRESULT_CODE(from_win32), ERROR_TIMEOUT);
  EXPECT_EQ(HRESULT_FACILITY(from_win32), FACILITY_WIN32);

  EXPECT_EQ(HRESULT_FACILITY(E_NOTIMPL), FACILITY_NULL);
  // E_NOTIMPL is 0x80004001: the low 16 bits are the code, and the facility bits above them are
  // zero.
  EXPECT_EQ(HRESULT_CODE(E_NOTIMPL), 0x4001u);

  // Severity 1 sets the top bit, giving 0x80040201. With severity 0 the same facility and code
  // read as success, as the last line checks.
  const HRESULT custom = MAKE_HRESULT(1, FACILITY_ITF, 0x0201);
  EXPECT_TRUE(FAILED(custom));
  EXPECT_EQ(HRESULT_FACILITY(custom), FACILITY_ITF);
  EXPECT_EQ(HRESULT_CODE(custom), 0x0201u);
  EXPECT_TRUE(SUCCEEDED(MAKE_HRESULT(0, FACILITY_ITF, 0x0201)));
}

}  // namespace
