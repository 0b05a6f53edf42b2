// Reading text files in the encodings the system writes and meets: UTF-16 with
// FF FE, UTF-8 with its byte-order mark, UTF-16 without a mark (a zero byte
// inside the text) and otherwise Latin-1, each up to the first zero character;
// and scrambled text (text_scramble.cpp). A scrambled file read as plain text
// fails instead of answering its scrambled bytes. Trimming a UTF-16 file keeps
// whole characters.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/nls/codepage.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "config/files/text_scramble.h"

namespace {

bool StartsWith(const CVOKBinary& bytes, std::initializer_list<BYTE> mark) {
  if (bytes.GetSize() < static_cast<INT_PTR>(mark.size())) return false;
  INT_PTR i = 0;
  for (BYTE b : mark) {
    if (bytes.GetData()[i++] != b) return false;
  }
  return true;
}

// UTF-16 little-endian from the offset up to the first zero character. The
// content is read as if zero bytes followed it: an odd last byte is the low
// byte of a last character ("41 00 42" is "AB").
CString Utf16From(const CVOKBinary& bytes, INT_PTR offset) {
  std::u16string text;
  const INT_PTR size = bytes.GetSize();
  for (INT_PTR i = offset; i < size; i += 2) {
    const BYTE high = i + 1 < size ? bytes.GetData()[i + 1] : 0;
    const char16_t ch = static_cast<char16_t>(bytes.GetData()[i] | (high << 8));
    if (ch == 0) break;
    text += ch;
  }
  return CString(text);
}

}  // namespace

BOOL CVOKFileSystem::FileReadText(CZIBVOKFile* file, CVOKString& text) {
  text = CVOKString();
  CVOKBinary bytes;
  if (!FileReadBytes(file, bytes)) return FALSE;
  if (bytes.GetSize() < 3) return TRUE;
  if (StartsWith(bytes, {0xFF, 0xFE})) {
    text = CVOKString(Utf16From(bytes, 2));
    return TRUE;
  }
  if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
    std::string utf8(reinterpret_cast<const char*>(bytes.GetData()) + 3, static_cast<size_t>(bytes.GetSize() - 3));
    const size_t zero = utf8.find('\0');
    if (zero != std::string::npos) utf8.resize(zero);
    text = CVOKString(CString::FromUtf8(utf8));
    return TRUE;
  }
  if (StartsWith(bytes, {0x00, 0x00, 0xEE, 0xBB, 0xEE}) || StartsWith(bytes, {0x00, 0x00, 0xBC, 0xEE, 0xBB})) {
    return ErrorFailNullObject();
  }
  INT_PTR last = bytes.GetSize();
  while (last > 0 && bytes.GetData()[last - 1] == 0) --last;
  bool zeroInside = false;
  for (INT_PTR i = 0; i < last && !zeroInside; ++i) zeroInside = bytes.GetData()[i] == 0;
  if (zeroInside) {
    text = CVOKString(Utf16From(bytes, 0));
    return TRUE;
  }
  if (last == 0) return TRUE;
  std::u16string wide(static_cast<size_t>(last), u'\0');
  const int count = MultiByteToWideChar(28591, 0, reinterpret_cast<LPCSTR>(bytes.GetData()), static_cast<int>(last),
                                        wide.data(), static_cast<int>(wide.size()));
  if (count <= 0) return ErrorFail();
  wide.resize(static_cast<size_t>(count));
  text = CVOKString(CString(wide));
  return TRUE;
}

BOOL CVOKFileSystem::FileReadTextScrambled(CZIBVOKFile* file, CVOKString& text) {
  text = CVOKString();
  CVOKBinary bytes;
  if (!FileReadBytes(file, bytes)) return FALSE;
  if (bytes.GetSize() < 5) return TRUE;
  if (!IsScrambledSignature(bytes)) return FileReadText(file, text);
  if (!DescrambleText(bytes, text)) return ErrorFailNullObject();
  return TRUE;
}

BOOL CVOKFileSystem::FileWriteTextScrambled(CZIBVOKFile* file, const CVOKString& text) {
  CVOKBinary bytes;
  if (!ScrambleText(text, bytes)) return ErrorFail();
  return FileWriteBytes(file, bytes, FALSE);
}

BOOL CVOKFileSystem::FileReadLinesScrambled(CZIBVOKFile* file, CVOKArrayString& lines) {
  return ReadLinesWith(file, lines, TRUE);
}

BOOL CVOKFileSystem::FileReadLines(CZIBVOKFile* file, CVOKArrayString& lines) {
  return ReadLinesWith(file, lines, FALSE);
}

BOOL CVOKFileSystem::ReadLinesWith(CZIBVOKFile* file, CVOKArrayString& lines, BOOL scrambled) {
  CVOKString text;
  if (!(scrambled ? FileReadTextScrambled(file, text) : FileReadText(file, text))) return FALSE;
  CString plain = text.GetCString();
  plain.Replace(u"\r", u"");
  lines.Split(CVOKString(plain), FALSE, CVOKString(u"\n"), FALSE);
  return TRUE;
}

BOOL CVOKFileSystem::TrimUnicodeFile(CZIBVOKFile* file, DWORD64 keep) {
  if (file == nullptr) return ErrorFail();
  CString path;
  if (!ReadFullPath(file, path)) return FALSE;
  const auto turn = LockFileWrites(path);
  if (keep == 0) return FileDelete(file);
  mSIZE size;
  if (!FileGetSize(file, size)) return ErrorFailNullObject();
  if (size.GetValue() <= keep) return TRUE;
  DWORD64 cut = size.GetValue() - keep;
  cut += cut % 2;
  // Only the mark and the part kept are read: a cut costs what it keeps,
  // however large the file has grown.
  CZIBVOKFile source;
  source.SetFullPath(path);
  if (!source.OpenRead(TRUE, FALSE)) return ErrorFailFrom(&source);
  CFile& in = source.GetInterface().GetFile();
  BYTE mark[2] = {0, 0};
  UINT markRead = 0;
  if (!in.Read(mark, sizeof mark, markRead)) return ErrorAddSystem(GetLastError(), 0);
  ULONGLONG length = 0;
  if (!in.GetLength(length)) return ErrorAddSystem(GetLastError(), 0);
  if (cut >= length) return TRUE;
  if (markRead < 2 || mark[0] != 0xFF || mark[1] != 0xFE) return ErrorFailNullObject();
  // From the first line feed after the cut (the two bytes at the cut belong
  // to the line that is cut away).
  const DWORD64 from = cut + 2;
  if (from >= length || !in.Seek(static_cast<LONGLONG>(from), CFile::begin)) return FileDelete(file);
  // Read into a buffer of its own (not zeroed first) and written from the
  // kept line on: a cut copies what it keeps once.
  const size_t wanted = static_cast<size_t>(length - from);
  const std::unique_ptr<BYTE[]> tail = std::make_unique_for_overwrite<BYTE[]>(wanted);
  size_t total = 0;
  while (total < wanted) {
    UINT read = 0;
    if (!in.Read(tail.get() + total, static_cast<UINT>(std::min<size_t>(wanted - total, UINT32_MAX)), read)) {
      return ErrorAddSystem(GetLastError(), 0);
    }
    if (read == 0) break;
    total += read;
  }
  in.Close();
  BYTE* data = tail.get();
  for (size_t at = 0; at + 1 < total; at += 2) {
    if (data[at] == 0x0A && data[at + 1] == 0x00) {
      // The line feed's two bytes become the mark.
      data[at] = 0xFF;
      data[at + 1] = 0xFE;
      ClearErrors();
      CZIBVOKFile target;
      if (!PrepareWrite(file, target)) return FALSE;
      return WriteWhole(target, data + at, total - at, FALSE);
    }
  }
  return FileDelete(file);
}
