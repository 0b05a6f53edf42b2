// The file-system object: the block on which the file primitives are called.
// Each operation answers TRUE or FALSE and records its failures on the object's
// error list, from which the caller takes them over. A whole-file write
// replaces the content through the platform's atomic replacement while holding
// the file's exclusive lock, so a reader sees the old content or the new, never
// a part; reading takes the file's reported length and then whatever follows,
// in bounded chunks. Paths of 260 characters and more are passed in their long
// form.
#include "config/filesystem/file_system.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "core/containers/array.h"
#include "core/lock.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_existence.h"

namespace {

// Paths from this length on are passed in their long form.
constexpr int kLongPathLength = 260;
// FileReadBytesPath reads an empty file in chunks of this size, and never in
// chunks larger than the limit.
constexpr UINT kReadChunkEmpty = 64000;
constexpr ULONGLONG kReadChunkLimit = 16u * 1024u * 1024u;

// FileWriteBytes writes in pieces of at most this size.
constexpr INT_PTR kWritePiece = 1000;

const BYTE kMarkUTF16[] = {0xFF, 0xFE};
const BYTE kMarkUTF8[] = {0xEF, 0xBB, 0xBF};

BOOL StartsWithTwoBackslashes(const CString& path) {
  return path.GetLength() >= 2 && path[0] == u'\\' && path[1] == u'\\' ? TRUE : FALSE;
}

}  // namespace

// Writers of one file take turns: an append decides between a mark and a
// line break by whether the file exists, and a trim reads the file and
// renames its shortened copy over it; neither may interleave with another
// write of the same path, in this process or another one (a writer that
// opened the file before a trim renamed its copy over it would write into
// the replaced file, and its line would be lost). The turns are striped by
// the path's ASCII-folded hash: inside the process a re-entrant lock per
// stripe (a trim's rewrite takes its own turn again), across processes the
// machine-wide lock of the stripe, taken by the outermost turn only.
namespace {

constexpr std::size_t kWriteStripes = 64;

struct WriteStripe {
  // The turn of the stripe's writers, held across one file's write.
  // Re-entrant: a write may write its file again (a trim deletes it).
  CVOKRecursiveLock mutex{kVOKLockBlocks, "WriteStripe::mutex"};
  int depth VOK_GUARDED_BY(mutex) = 0;  // turns held by the owning thread
};

WriteStripe& WriteStripeAt(std::size_t stripe) {
  static std::array<WriteStripe, kWriteStripes> stripes;
  return stripes[stripe];
}

}  // namespace

CVOKFileWriteTurn::CVOKFileWriteTurn(std::size_t stripe) : m_stripe(stripe) {
  WriteStripe& turn = WriteStripeAt(stripe);
  turn.mutex.lock();
  if (turn.depth++ == 0) m_machine = std::make_unique<platform::MachineWriteLock>(static_cast<unsigned>(stripe));
}

CVOKFileWriteTurn::~CVOKFileWriteTurn() {
  WriteStripe& turn = WriteStripeAt(m_stripe);
  --turn.depth;
  m_machine.reset();
  turn.mutex.unlock();
}

CVOKFileWriteTurn CVOKFileSystem::LockFileWrites(const CString& path) {
  const std::size_t hash =
      platform::HashNoCaseAscii(std::u16string_view(path.GetString(), static_cast<std::size_t>(path.GetLength())));
  return CVOKFileWriteTurn(hash % kWriteStripes);
}

void AddLongPathPrefix(CString& path) {
  // A path in the long form already keeps its one prefix.
  if (path.Left(4) == CString(u"\\\\?\\")) return;
  if (StartsWithTwoBackslashes(path)) {
    path = CString(u"\\\\?\\UNC\\") + path.Mid(2);
  } else {
    path = CString(u"\\\\?\\") + path;
  }
}

void PathAddTrailingBackslash(CString& path) { path = VOKWithTrailingBackslash(path); }

void ApplyLongPathRule(CString& path) {
  if (path.GetLength() >= kLongPathLength) AddLongPathPrefix(path);
}

IMPLEMENT_DYNCREATE(CVOKFileSystem, CVOKInfoBlock)

CVOKFileSystem::CVOKFileSystem() : CVOKInfoBlock(0) {}

BOOL CVOKFileSystem::ReadFullPath(CVOKInfoBlock* block, CString& path) {
  if (block == nullptr) return ErrorFail();
  CVOKString text;
  if (!block->ReadNamedValue(CString(u"FullPath"), &text)) return ErrorFailFrom(block);
  path = text.GetCString();
  // A NUL would cut the path where the platform reads it while the rest
  // (an extension) still counted here.
  if (path.view().find(u'\0') != std::u16string_view::npos) return ErrorAddSystem(ERROR_INVALID_NAME, 0);
  return TRUE;
}

// --- Deleting -----------------------------------------------------------------------------

BOOL CVOKFileSystem::FileDelete(CZIBVOKFile* file) {
  CVOKString path;
  if (file == nullptr || !file->ReadNamedValue(CString(u"FullPath"), &path) || path.IsEmpty()) return ErrorFail();
  CString target = path.GetCString();
  ApplyLongPathRule(target);
  if (DeleteFileW(target)) return TRUE;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return TRUE;
  return ErrorFailCode(error, VOK_CODETYPE_WIN32);
}

// --- Folders ------------------------------------------------------------------------------

BOOL CVOKFileSystem::FolderCreate(CZIBVOKFileFolder* folder) {
  CVOKErrorScope scope(this, CVOKArrayDWORD(kContextFolderCreate));
  CString path;
  if (!ReadFullPath(folder, path)) return FALSE;
  if (path.GetLength() > 0 && path[path.GetLength() - 1] == u'\\') path = path.Left(path.GetLength() - 1);

  CZCVOKFileFolderExists exists;
  BOOL found = FALSE;
  if (exists.Evaluate(folder, found) && found) return TRUE;

  // A drive root, a share root and the share itself are never created.
  int backslashes = 0;
  for (int i = 0; i < path.GetLength(); ++i) {
    if (path[i] == u'\\') ++backslashes;
  }
  const BOOL hasParent = StartsWithTwoBackslashes(path) ? backslashes > 4 : backslashes > 1;
  if (hasParent) {
    const int last = path.ReverseFind(u'\\');
    if (last >= 0) {
      CZIBVOKFileFolder parent;
      parent.SetFullPath(path.Left(last));
      if (!FolderCreate(&parent)) return ErrorPropagate();
    }
  }
  if (!CreateDirectoryW(path, nullptr)) {
    const DWORD error = GetLastError();
    // Made meanwhile by another thread or process: there, as asked.
    if (error == ERROR_ALREADY_EXISTS && exists.Evaluate(folder, found) && found) return TRUE;
    return ErrorAddSystem(error, 0);
  }
  return TRUE;
}

BOOL CVOKFileSystem::FolderCreatePath(const CString& path) {
  CZIBVOKFileFolder folder;
  folder.SetFullPath(path);
  return FolderCreate(&folder);
}

BOOL CVOKFileSystem::FolderCreateForFile(CZIBVOKFile* file) {
  CString path;
  if (!ReadFullPath(file, path)) return FALSE;
  return FolderCreatePath(CZIBVOKFile::FolderOfPath(path));
}

// --- Writing ------------------------------------------------------------------------------

BOOL CVOKFileSystem::PrepareWrite(CZIBVOKFile* file, CZIBVOKFile& target) {
  CString path;
  if (!ReadFullPath(file, path)) return FALSE;
  if (path.IsEmpty()) return ErrorFail();
  target.SetFullPath(path);
  return FolderCreateForFile(&target);
}

BOOL CVOKFileSystem::WriteWhole(CZIBVOKFile& target, const BYTE* data, size_t size, BOOL append) {
  const auto turn = LockFileWrites(target.GetFullPath().GetCString());
  CString path = target.GetFullPath().GetCString();
  ApplyLongPathRule(path);
  // Opening exclusively waits while another opener holds the file; a
  // replacement keeps the lock while the new content is renamed into place.
  // A file that is not there yet is not made empty first: its content
  // appears whole or not at all.
  const bool opens = append || GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  if (opens && !target.OpenWrite(TRUE, TRUE, TRUE)) return ErrorFailFrom(&target);
  CFile& out = target.GetInterface().GetFile();
  BOOL written = TRUE;
  if (!append) {
    if (!platform::ReplaceFileContents(path, data, size)) written = ErrorAddSystem(GetLastError(), 0);
  } else if (!out.SeekToEnd()) {
    written = ErrorAddSystem(GetLastError(), 0);
  } else {
    for (size_t offset = 0; offset < size && written; offset += kWritePiece) {
      const size_t piece = std::min<size_t>(kWritePiece, size - offset);
      if (!out.Write(data + offset, static_cast<UINT>(piece))) written = ErrorAddSystem(GetLastError(), 0);
    }
  }
  // Closed before the turn passes, so the next writer finds the file free.
  const DWORD error = GetLastError();
  if (opens) out.Close();
  SetLastError(error);
  return written;
}

BOOL CVOKFileSystem::FileWriteBytes(CZIBVOKFile* file, const CVOKBinary& bytes, BOOL append) {
  ClearErrors();
  CZIBVOKFile target;
  if (!PrepareWrite(file, target)) return FALSE;
  return WriteWhole(target, bytes.GetData(), static_cast<size_t>(bytes.GetSize()), append);
}

// --- Reading -----------------------------------------------------------------------------

BOOL CVOKFileSystem::FileReadBytesPath(const CString& path, CVOKBinary& bytes) {
  CVOKErrorScope scope(this, CVOKArrayDWORD(CZIBVOKFile::kContextRead));
  bytes.Clear();
  CZIBVOKFile source;
  source.SetFullPath(path);
  if (!source.OpenRead(TRUE, FALSE)) return ErrorFailFrom(&source);
  CFile& in = source.GetInterface().GetFile();
  ULONGLONG length = 0;
  if (!in.GetLength(length)) return ErrorAddSystem(GetLastError(), 0);
  // The file's length is read straight into the block, in pieces of at
  // most kReadChunkLimit; whatever follows (a file that grew meanwhile, or a
  // file that reports no length) is read in chunks and appended.
  INT_PTR total = 0;
  if (length > 0 && length < static_cast<ULONGLONG>(INT32_MAX)) {
    bytes.SetSize(static_cast<INT_PTR>(length));
    while (total < static_cast<INT_PTR>(length)) {
      const UINT piece =
          static_cast<UINT>(std::min<ULONGLONG>(length - static_cast<ULONGLONG>(total), kReadChunkLimit));
      UINT read = 0;
      if (!in.Read(bytes.GetData() + total, piece, read)) return ErrorAddSystem(GetLastError(), 0);
      if (read == 0) break;
      total += read;
    }
    if (total < static_cast<INT_PTR>(length)) {
      bytes.SetSize(total);
      return TRUE;
    }
  }
  const UINT chunk =
      length == 0 || total > 0 ? kReadChunkEmpty : static_cast<UINT>(std::min<ULONGLONG>(length, kReadChunkLimit));
  std::vector<BYTE> buffer(chunk);
  for (;;) {
    UINT read = 0;
    if (!in.Read(buffer.data(), chunk, read)) return ErrorAddSystem(GetLastError(), 0);
    if (read > 0 && bytes.Append(buffer.data(), read) != static_cast<INT_PTR>(read)) return ErrorFail();
    if (read < chunk) return TRUE;
  }
}

BOOL CVOKFileSystem::FileReadBytes(CZIBVOKFile* file, CVOKBinary& bytes) {
  CVOKErrorScope scope(this, CVOKArrayDWORD(CZIBVOKFile::kContextRead));
  CString plain;
  if (!ReadFullPath(file, plain)) return FALSE;
  if (plain.IsEmpty()) return ErrorFail();
  const CString scheme(u"file://");
  if (plain.GetLength() >= scheme.GetLength() && plain.Left(scheme.GetLength()).CompareNoCase(scheme) == 0) {
    plain = plain.Mid(scheme.GetLength());
  }
  if (!FileReadBytesPath(plain, bytes)) return ErrorPropagate();
  return TRUE;
}

BOOL CVOKFileSystem::FileWriteText(CZIBVOKFile* file, const CVOKString& text, BOOL append) {
  return WriteText(file, text, append, FALSE);
}

BOOL CVOKFileSystem::FileWriteTextUTF8(CZIBVOKFile* file, const CVOKString& text, BOOL append) {
  return WriteText(file, text, append, TRUE);
}

BOOL CVOKFileSystem::WriteText(CZIBVOKFile* file, const CVOKString& text, BOOL append, BOOL utf8) {
  ClearErrors();
  m_lastWriteCreated = FALSE;
  CZIBVOKFile target;
  if (!PrepareWrite(file, target)) return FALSE;
  const auto turn = LockFileWrites(target.GetFullPath().GetCString());
  BOOL existed = FALSE;
  CZCVOKFileExists exists;
  if (!exists.Evaluate(&target, existed)) return ErrorFailFrom(&exists);

  std::vector<BYTE> bytes;
  if (!append || !existed) {
    if (utf8) {
      bytes.assign(std::begin(kMarkUTF8), std::end(kMarkUTF8));
    } else {
      bytes.assign(std::begin(kMarkUTF16), std::end(kMarkUTF16));
    }
  }
  CString body = text.GetCString();
  if (append && existed) body = CString(u"\r\n") + body;
  if (utf8) {
    const std::string converted = body.ToUtf8();
    size_t length = converted.size();
    while (length > 0 && converted[length - 1] == '\0') --length;
    bytes.insert(bytes.end(), converted.begin(), converted.begin() + static_cast<std::ptrdiff_t>(length));
  } else {
    bytes.reserve(bytes.size() + static_cast<size_t>(body.GetLength()) * 2);
    for (int i = 0; i < body.GetLength(); ++i) {
      const char16_t ch = body[i];
      bytes.push_back(static_cast<BYTE>(ch & 0xFF));
      bytes.push_back(static_cast<BYTE>(ch >> 8));
    }
  }
  if (!WriteWhole(target, bytes.data(), bytes.size(), append && existed)) return FALSE;
  m_lastWriteCreated = existed ? FALSE : TRUE;
  return TRUE;
}
