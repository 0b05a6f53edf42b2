// The communications processor's sweeps: the files of its folders that
// nobody will take or fetch any more go by age (answers nobody fetched, files
// in "In" that are no request, notes of handled requests past any copy's
// life), writers' temporary files left by a crash are settled, and answers
// and refused names past their life are let go of.
#include "service/communications/communications_processor.h"

#include <string>
#include <utility>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/find.h"
#include "service/communications/communications_files.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_key.h"

namespace {

constexpr ULONGLONG kUnitsPerSecond = 10000000ull;

ULONGLONG FileTimeOf(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A temporary file of a writer (platform's form "<name>.~<hex>.tmp"), which
// the sweep of temporary files settles.
bool IsTemporaryName(std::u16string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == std::u16string_view(u".tmp") &&
         name.find(u".~") != std::u16string_view::npos;
}

// The entries of the folder that are no folders, with their last-write
// times.
std::vector<std::pair<CString, ULONGLONG>> ListFilesWithTimes(const CString& folder) {
  std::vector<std::pair<CString, ULONGLONG>> files;
  if (folder.IsEmpty()) return files;
  CString pattern = folder;
  PathAddTrailingBackslash(pattern);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((pattern + CString(u"*")).GetString(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    files.emplace_back(CString(found.cFileName), FileTimeOf(found.ftLastWriteTime));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

}  // namespace

void CZPVOKCommunicationsProcessor::RemoveUnfetchedFiles() {
  m_lastUnfetched = platform::CurrentClock().MonotonicMs();
  const ULONGLONG now = platform::CurrentClock().UtcFileTime();
  const auto old = [now](ULONGLONG written) {
    constexpr ULONGLONG kAge = static_cast<ULONGLONG>(kUnfetchedFileAgeSeconds) * kUnitsPerSecond;
    return written < now && now - written > kAge;
  };
  const auto removeLogged = [this](const CString& folder, const CString& name, const char16_t* what) {
    if (!platform::DeleteFileInFolder(folder.GetString(), name.view())) return;
    ErrorAddText(CString(what) + VOKCommunicationsDefused(name) + CString(u"."), VOK_CODETYPE_TEXT, 16000115);
    LogErrorsOf(nullptr);
  };
  // Answers past their own life: their sender stopped waiting (it was
  // killed, or gave up), and no one else reads them. What a run noted it
  // wrote goes the same way (ExpireRequestFiles); this takes what an ended
  // run wrote too.
  const CString out = m_folderOut.GetFullPath().GetCString();
  for (const auto& [name, written] : ListFilesWithTimes(out)) {
    if (IsTemporaryName(name.view()) || !old(written)) continue;
    removeLogged(out, name, u"An answer nobody fetched was removed from the answer folder: ");
  }
  // Files in "In" that are no request and belong to none (a request of that
  // name in "In" or claimed): no scan ever takes them.
  const CString in = m_folderIn.GetFullPath().GetCString();
  const CString taken = GetFolderTaken();
  const auto exists = [](const CString& folder, const CString& file) {
    CString path;
    return VOKCommunicationsJoin(folder, file, path) && GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES;
  };
  for (const auto& [name, written] : ListFilesWithTimes(in)) {
    if (IsTemporaryName(name.view()) || !old(written)) continue;
    DWORD classId = 0;
    DWORD configId = 0;
    CString senderKey;
    if (VOKCommunicationsParseRequestName(name.view(), classId, configId, senderKey) &&
        CZIBVOKCommunicationsInfo::IsRecordClass(ClassRegistryGetClass(classId))) {
      continue;  // a request: the scan takes or refuses it
    }
    const std::u16string_view text = name.view();
    const size_t dot = text.rfind(u'.');
    if (dot != std::u16string_view::npos && dot > 0) {
      const CString request = CString(text.substr(0, dot)) + CString(u".dat");
      // A part of a request still there (the name's own request is none).
      if (request.CompareNoCase(name) != 0 && (exists(in, request) || exists(taken, request))) continue;
    }
    removeLogged(in, name, u"A file in the request folder that is no request was removed: ");
  }
  // Notes of handled requests whose copies can no longer be obeyed.
  const CString handled = GetFolderHandled();
  const ULONGLONG skew = static_cast<ULONGLONG>(kVOKCommunicationsClockSkewSeconds) * kUnitsPerSecond;
  const ULONGLONG longest = static_cast<ULONGLONG>(kVOKCommunicationsMaxLifeSeconds) * kUnitsPerSecond + skew;
  for (const auto& [name, written] : ListFilesWithTimes(handled)) {
    // The expiry is the note's name's last part.
    const std::u16string_view text = name.view();
    const size_t dot = text.rfind(u'.');
    const std::u16string_view digits = dot == std::u16string_view::npos ? std::u16string_view() : text.substr(dot + 1);
    ULONGLONG expiry = 0;
    bool readable = !digits.empty() && digits.size() <= 19;
    for (const char16_t c : digits) {
      if (c < u'0' || c > u'9') {
        readable = false;
        break;
      }
      expiry = expiry * 10 + static_cast<ULONGLONG>(c - u'0');
    }
    const bool past = readable ? now > expiry && now - expiry > skew : written < now && now - written > longest;
    if (past) platform::DeleteFileInFolder(handled.GetString(), name.view());
  }
}

void CZPVOKCommunicationsProcessor::ReclaimTemporaryFiles(BOOL now) {
  constexpr ULONGLONG kSweepMs = 10 * 60 * 1000;
  const ULONGLONG tick = platform::CurrentClock().MonotonicMs();
  if (!now && tick - m_lastReclaim < kSweepMs) return;
  m_lastReclaim = tick;
  for (const CString& folder :
       {m_folderOut.GetFullPath().GetCString(), m_folderIn.GetFullPath().GetCString(), GetFolderTaken()}) {
    if (!folder.IsEmpty()) platform::ReclaimStaleTemporaryFiles(folder.GetString());
  }
}

BOOL CZPVOKCommunicationsProcessor::ExpireRequestFiles() {
  const ULONGLONG now = platform::CurrentClock().UtcFileTime();
  const CString folderIn = m_folderIn.GetFullPath().GetCString();
  BOOL ok = TRUE;
  // Answers whose sender gave up waiting (or never came) go once their
  // life is over.
  std::vector<CString> late;
  {
    const CVOKLockGuard lock(m_answersMutex);
    for (size_t i = m_answers.size(); i-- > 0;) {
      if (m_answers[i].second >= now) continue;
      late.push_back(m_answers[i].first);
      m_answers.erase(m_answers.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (const CString& name : late) {
    CString path;
    if (VOKCommunicationsJoin(m_folderOut.GetFullPath().GetCString(), name, path)) DeleteFileW(path.GetString());
  }
  for (INT i = m_taken.GetCount() - 1; i >= 0; --i) {
    CString path;
    if (!VOKCommunicationsJoin(folderIn, m_taken.GetAtPtr(i)->GetCString(), path) ||
        GetFileAttributesW(path.GetString()) == INVALID_FILE_ATTRIBUTES) {
      m_taken.RemoveAt(i);
    }
  }
  return ok;
}
