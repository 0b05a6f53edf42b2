// The receiving side of a file exchange between services: the folder each
// received file-folder report writes into, the check of files that replace the
// suite's own files against the sender's manifest (their hashes), and the
// writer of the received bytes. Names in a report come from another service:
// each becomes a path part only through the checked relative-path join, so no
// file lands outside the folder its report names, and a file the manifest does
// not vouch for is refused.
#include "service/communications/file_exchange.h"

#include <sodium.h>

#include <string>
#include <vector>

#include "core/strings/no_case.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/block/infoblock.h"
#include "platform/win32/files.h"
#include "core/seams.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/win32/hex.h"

namespace {

// The application folder key of each report type.
const char16_t* FolderKeyOfType(DWORD type) {
  // A null result marks a type that no folder belongs to. VOKFileExchangeTargetFolder fails on it,
  // and LoadFromText refuses a manifest line that carries such a type.
  switch (type) {
    case CZIBVOKFileFolderReport::kTypeHelp: return u"FolderPathHelp";
    case CZIBVOKFileFolderReport::kTypeProductFiles: return u"FolderPathProductFiles";
    case CZIBVOKFileFolderReport::kTypeExternal:
    case CZIBVOKFileFolderReport::kTypeServiceConfiguration: return u"FolderPathExternal";
    case CZIBVOKFileFolderReport::kTypeResources: return u"FolderPathResources";
    default: return nullptr;
  }
}

// One plain path part from a received name: no separator, and accepted by
// the checked join (no "." or "..", no drive, no character a name may not
// hold).
BOOL JoinPlainName(const CString& folder, const CString& name, CString& out) {
  out.Empty();
  // The separators are tested here because the join takes paths of several parts: "a\b" would pass
  // it as two levels, while a received name may stand for one level only.
  if (name.IsEmpty() || name.Find(u'\\') >= 0 || name.Find(u'/') >= 0) return FALSE;
  return VOKAppendRelativePath(VOKWithTrailingBackslash(folder), name, out);
}

// A manifest path: relative, each part a plain name.
BOOL IsSafeRelativePath(std::u16string_view path) {
  if (path.empty() || path.size() > 4096) return FALSE;
  CString joined;
  // The joined path is thrown away. The fixed root only gives the join something to work on, so
  // that its verdict on the relative path can be used.
  return VOKAppendRelativePath(CString(u"C:\\x\\"), CString(std::u16string(path)), joined);
}

}  // namespace

// The writers below do not ask this. They check hashes exactly when they are handed a manifest, so
// a caller has to pass one for these types.
BOOL VOKFileExchangeTypeNeedsManifest(DWORD type) {
  return type == CZIBVOKFileFolderReport::kTypeHelp || type == CZIBVOKFileFolderReport::kTypeProductFiles ||
                 type == CZIBVOKFileFolderReport::kTypeResources
             ? TRUE
             : FALSE;
}

BOOL VOKFileExchangeTargetFolder(CVOKErrors& errors, DWORD type, const CString& senderKey,
                                 const CString& relativePathFromShare, CString& out) {
  out.Empty();
  const char16_t* key = FolderKeyOfType(type);
  if (key == nullptr) return errors.ErrorFailNullObject();
  // Tested before the folder is looked up, so that an empty part gives its own error and not the
  // general one the joins below end in.
  if (type == CZIBVOKFileFolderReport::kTypeServiceConfiguration &&
      (senderKey.IsEmpty() || relativePathFromShare.IsEmpty())) {
    return errors.ErrorFailNullObject();
  }
  CString folder;
  IVOKApplication* app = GetApplication();
  if (app == nullptr || !app->GetFolderPath(CString(key), folder) || folder.IsEmpty()) return errors.ErrorFail();
  folder = VOKWithTrailingBackslash(folder);
  if (type == CZIBVOKFileFolderReport::kTypeServiceConfiguration) {
    CString keyFolder;
    CString path;
    // Two joins, because the sender key must be a single part while the relative path may have
    // several. With external folder "E:\X\", key "K" and path "a\b\" the result is "E:\X\K\a\b\".
    if (!JoinPlainName(folder, senderKey, keyFolder) ||
        !VOKAppendRelativePath(VOKWithTrailingBackslash(keyFolder), VOKWithoutTrailingBackslash(relativePathFromShare),
                               path)) {
      return errors.ErrorFail();
    }
    folder = VOKWithTrailingBackslash(path);
  }
  out = folder;
  return TRUE;
}

// --- The manifest ----------------------------------------------------------------------------

CVOKFileExchangeManifest::Hash CVOKFileExchangeManifest::HashBytes(const BYTE* data, size_t size) {
  Hash hash{};
  static const BYTE kEmpty = 0;
  crypto_generichash(hash.data(), hash.size(), data != nullptr ? data : &kEmpty, size, nullptr, 0);
  return hash;
}

std::u16string CVOKFileExchangeManifest::Key(DWORD type, std::u16string_view relativePath) {
  // The type is part of the key, so one path under two types makes two entries. Type 2 with
  // "Sub\A.dll" is looked up as "2|sub\a.dll".
  std::u16string key = CString::FromAscii(std::to_string(type).c_str()).str();
  key += u'|';
  key.append(relativePath);
  return VOKFoldedAscii(key);
}

void CVOKFileExchangeManifest::Add(DWORD type, std::u16string_view relativePath, const BYTE* data, size_t size) {
  m_entries[Key(type, relativePath)] = HashBytes(data, size);
}

BOOL CVOKFileExchangeManifest::LoadFromText(std::u16string_view text) {
  // Earlier entries go even when the new text is refused. An empty text succeeds and leaves a
  // manifest that matches no file.
  m_entries.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    // The last line may lack its LF. A CR is not stripped: it would count as a 65th hash digit and
    // fail the whole text.
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const size_t first = line.find(u'|');
    const size_t last = line.rfind(u'|');
    // Equal positions mean the line has a single bar. Ten digits are as many as the largest DWORD
    // has.
    if (first == std::u16string_view::npos || first == last || first == 0 || first > 10) {
      m_entries.clear();
      return FALSE;
    }
    DWORD type = 0;
    for (size_t i = 0; i < first; ++i) {
      if (line[i] < u'0' || line[i] > u'9') {
        m_entries.clear();
        return FALSE;
      }
      type = type * 10 + static_cast<DWORD>(line[i] - u'0');
    }
    const std::u16string_view path = line.substr(first + 1, last - first - 1);
    const std::u16string_view hex = line.substr(last + 1);
    Hash hash{};
    // The path is cut between the first and the last bar, so an extra bar ends up inside it:
    // "2|a|b|<hash>" gives the path "a|b", which is refused here.
    BOOL ok = FolderKeyOfType(type) != nullptr && hex.size() == 2 * kHashBytes && IsSafeRelativePath(path) &&
              path.find(u'|') == std::u16string_view::npos;
    std::string bytes;
    if (ok && platform::DecodeHex(hex, bytes)) {
      // The length test above bounds this copy: 64 hex digits decode to 32 bytes, just the size of
      // the hash.
      std::copy(bytes.begin(), bytes.end(), hash.begin());
    } else {
      ok = FALSE;
    }
    // Unlike Add, emplace does not replace an entry. Keys are folded first, so "A.txt" and "a.txt"
    // of one type count as listed twice and fail the load.
    if (!ok || m_entries.size() >= kMaxEntries || !m_entries.emplace(Key(type, path), hash).second) {
      m_entries.clear();
      return FALSE;
    }
  }
  return TRUE;
}

std::u16string CVOKFileExchangeManifest::SaveToText() const {
  std::u16string text;
  for (const auto& [key, hash] : m_entries) {
    // The key already reads "<type>|<path>", so only the hash is missing. Paths come out folded
    // and in key order, whatever order they were added in.
    text += key;
    text += u'|';
    platform::AppendHex(text, hash.data(), hash.size(), platform::HexCase::kLower);
    text += u'\n';
  }
  return text;
}

BOOL CVOKFileExchangeManifest::Matches(DWORD type, std::u16string_view relativePath, const BYTE* data,
                                       size_t size) const {
  const auto found = m_entries.find(Key(type, relativePath));
  // An unlisted file and a listed one with other bytes give the same answer, so the caller counts
  // both as refused.
  if (found == m_entries.end()) return FALSE;
  const Hash hash = HashBytes(data, size);
  return sodium_memcmp(hash.data(), found->second.data(), kHashBytes) == 0 ? TRUE : FALSE;
}

// --- Writing received files ------------------------------------------------------------------

BOOL VOKFileExchangeWriteReceivedFiles(CVOKErrors& errors, const CVOKBinary& data, CZIBVOKFileFolderAssociated* folder,
                                       const CString& target, const CVOKFileExchangeManifest* manifest, DWORD type,
                                       const CString& relativeBase, VOKReceivedFilesCount& count) {
  if (folder == nullptr || target.IsEmpty()) return errors.ErrorFail();
  CVOKFileSystem files;
  if (!files.FolderCreatePath(target)) return errors.ErrorFail();
  const ULONGLONG dataSize = static_cast<ULONGLONG>(data.GetSize());
  CZIBVOKFilesAssociated& list = folder->GetFiles();
  for (INT i = 0; i < list.GetCount(); ++i) {
    auto* entry = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, list.GetAt(i));
    // Such entries appear in none of the three counts, so the counts may add up to less than the
    // list holds.
    if (entry == nullptr || !entry->m_creationTime.IsValid() || !entry->m_lastModified.IsValid()) continue;
    const CString name = CZIBVOKFileFolderAssociated::RecordName(entry);
    if (name.IsEmpty()) continue;
    CString path;
    if (!JoinPlainName(target, name, path)) {
      ++count.refused;
      continue;
    }
    // The local file, when there is one, wins when it is as new or newer.
    const DWORD attributes = GetFileAttributesW(path.GetString());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ++count.refused;
        continue;
      }
      CZIBVOKFile local;
      local.SetFullPath(path);
      CVOKTime localTime;
      // With a local time of 12:00:10 and a received one of 12:00:00 the difference is -10, and
      // the entry is skipped. When the local time cannot be read, the received file is written.
      if (files.FileGetLastModified(&local, localTime) && localTime.IsValid() &&
          localTime.GetSecondsUntil(entry->m_lastModified) <= 0) {
        ++count.skipped;
        continue;
      }
    }
    const ULONGLONG offset = entry->m_extraData.GetValue();
    const ULONGLONG size = entry->m_size.GetValue();
    // Comparing with the rest avoids a sum that could wrap, and testing the offset first keeps the
    // subtraction from going below zero. With 100 bytes of data, offset 90 and size 20 fail, since
    // only 10 remain.
    if (offset > dataSize || size > dataSize - offset) {
      ++count.skipped;
      continue;
    }
    const BYTE* bytes = data.GetData() + offset;
    if (manifest != nullptr) {
      // The manifest lists paths from the report's root, so a file "a.dll" in the subfolder "sub"
      // is looked up as "sub\a.dll".
      const CString relative = relativeBase.IsEmpty() ? name : relativeBase + CString(u"\\") + name;
      if (!manifest->Matches(type, relative.view(), bytes, static_cast<size_t>(size))) {
        ++count.refused;
        continue;
      }
    }
    CVOKBinary content;
    content.SetData(bytes, static_cast<INT_PTR>(size));
    CZIBVOKFile file;
    file.SetFullPath(path);
    // A failed write ends the run; files written before it stay and remain counted.
    if (!files.FileWriteBytes(&file, content, FALSE)) return errors.ErrorFailFrom(&files);
    // Set after the write, which itself changes the last-write time. A later exchange compares
    // against this time to decide whether to skip the file.
    files.FileSetTimes(&file, entry->m_lastModified, entry->m_creationTime);
    ++count.written;
  }
  return TRUE;
}

BOOL VOKFileExchangeWriteReport(CVOKErrors& errors, const CVOKBinary& data, CZIBVOKFileFolderReport* report,
                                const CString& target, const CVOKFileExchangeManifest* manifest,
                                VOKReceivedFilesCount& count) {
  if (report == nullptr || target.IsEmpty()) return errors.ErrorFail();
  struct Step {
    CZIBVOKFileFolderAssociated* folder;
    CString target;
    CString relative;
  };
  // A work list takes the place of recursion, so the depth of a received tree does not use up the
  // call stack.
  std::vector<Step> work{{&report->GetFileFolderData(), VOKWithTrailingBackslash(target), CString()}};
  while (!work.empty()) {
    // Copied, because pop_back destroys the element and the pushes below may move the others.
    Step step = work.back();
    work.pop_back();
    if (!VOKFileExchangeWriteReceivedFiles(errors, data, step.folder, step.target, manifest, report->GetType(),
                                           step.relative, count)) {
      return FALSE;
    }
    CVOKArrayObjectWithValues& subfolders = step.folder->GetSubfolders();
    // Pushed from last to first, since the list is taken from its end: of subfolders A and B, A is
    // handled first, with its whole subtree before B.
    for (INT i = subfolders.GetCount() - 1; i >= 0; --i) {
      auto* sub = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, subfolders.GetRecord(i));
      if (sub == nullptr) continue;
      const CString name = CZIBVOKFileFolderAssociated::RecordName(sub);
      CString subTarget;
      // A bad file name is only counted, but a bad or empty folder name fails the whole report.
      // Files already written stay.
      if (!JoinPlainName(step.target, name, subTarget)) return errors.ErrorFail();
      work.push_back({sub, VOKWithTrailingBackslash(subTarget),
                      step.relative.IsEmpty() ? name : step.relative + CString(u"\\") + name});
    }
  }
  return TRUE;
}
