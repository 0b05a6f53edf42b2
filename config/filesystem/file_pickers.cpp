// The folder and file pickers and the network form of a local path. The
// pickers ask the scripted answerer of platform/ui; in the service there is
// none, and every picker is cancelled.
#include <string>

#include "core/seams.h"
#include "infoblock/block/block_display.h"
#include "platform/security/shares.h"
#include "platform/ui/pickers.h"
#include "platform/win32/errors.h"
#include "platform/winreg/machine_db.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

// Lets a user choose a folder or file and stores the choice in the block, as a network path where
// the block demands one. The Display methods start a picker when no window class is set;
// FolderBrowse and FileBrowse then ask in rounds and pass each choice to ChosenPathStore. That
// converts a drive path with GetUniversalPath when needed and may request another round through
// its again flag. Errors gather in the local file-system object and are taken over by the block
// before that object ends.
BOOL GetUniversalPath(CVOKInfoBlock* block, const CString& path, CString& result) {
  result.Empty();
  if (block == nullptr) return FALSE;
  if (path.IsEmpty()) return block->ErrorFail();
  if (path.GetLength() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    result = path;
    return TRUE;
  }
  // A relative path or a bare "C:" has no network form; the "X:\" start is also what the later
  // Left and Mid calls rely on.
  if (path.GetLength() < 3 || path[1] != u':' || path[2] != u'\\') return block->ErrorFailNullObject();
  alignas(UNIVERSAL_NAME_INFOW) BYTE buffer[1024] = {};
  DWORD size = 512;
  if (WNetGetUniversalNameW(path.GetString(), UNIVERSAL_NAME_INFO_LEVEL, buffer, &size) == NO_ERROR) {
    const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer);
    if (info->lpUniversalName != nullptr) {
      // The name lies inside the local buffer, so it is copied before the function returns.
      result = CString(info->lpUniversalName);
      return TRUE;
    }
  }
  WCHAR connection[512] = {};
  DWORD length = 512;
  const CString drive = path.Left(2);
  if (WNetGetConnectionW(drive.GetString(), connection, &length) == NO_ERROR) {
    if (connection[0] == 0) return block->ErrorFailNullObject();
    // Mid(3) drops the "Z:\" part: with Z: connected to "\\srv\data", "Z:\a\b.txt" becomes
    // "\\srv\data\a\b.txt".
    result = CString(connection) + u"\\" + path.Mid(3);
    return TRUE;
  }
  // A local drive: its administrative share on this computer.
  const std::u16string server = platform::LocalComputerName();
  if (server.empty()) return block->ErrorFailNullObject();
  // On a computer named PC1, "C:\docs\a.txt" becomes "\\PC1\C$\docs\a.txt". The result is only
  // built, not tested for access.
  result = CString(u"\\\\") + CString(server) + u"\\" + path.Left(1) + u"$\\" + path.Mid(3);
  return TRUE;
}

// Each extension yields a label and a pattern, and a last "|" ends the filter: "txt" gives
// "*.txt|*.txt||". An empty extension becomes "*", and an empty list runs the loop once to give
// "*.*|*.*||".
CString FileBrowseFilter(const CVOKArrayString& extensions) {
  CString filter;
  const INT count = extensions.GetCount();
  for (INT i = 0; i < (count == 0 ? 1 : count); ++i) {
    CString extension = count == 0 ? CString() : extensions.GetAt(i).GetCString();
    if (extension.IsEmpty()) extension = u"*";
    filter += CString(u"*.") + extension + u"|*." + extension + u"|";
  }
  return filter + u"|";
}

// TRUE with again set means the network path was declined and nothing was stored, so the caller
// has to ask anew. TRUE without it means the path is in the block.
BOOL CVOKFileSystem::ChosenPathStore(CZIBVOKFileObject* block, const CString& chosen, BOOL& again) {
  again = FALSE;
  const BOOL drivePath = chosen.GetLength() >= 3 && chosen[1] == u':' && chosen[2] == u'\\';
  if (!block->GetUNCOnly() || !drivePath) {
    block->SetFullPath(chosen);
    return TRUE;
  }
  CString unc;
  if (!GetUniversalPath(this, chosen, unc)) return ErrorFailCode(kErrorNoNetworkPath, VOK_CODETYPE_FRAMEWORK);
  // A temporary block carries the network path into the question's text, leaving the caller's
  // block untouched until the answer is yes.
  CZIBVOKFileObject named;
  named.SetFullPath(unc);
  CVOKString question;
  IVOKApplication* app = GetAppResources();
  if (app == nullptr || !app->GetExpandedText(kTextUseNetworkPath, &named, question) || question.IsEmpty()) {
    return ErrorFailEmpty();
  }
  platform::PickerRequest request;
  request.kind = platform::PickerKind::Question;
  request.current = unc.str();
  request.text = question.GetCString().str();
  std::u16string answer;
  // Only yes or no counts here; the answer text is not used.
  if (platform::AskPicker(request, answer)) {
    block->SetFullPath(unc);
    return TRUE;
  }
  again = TRUE;
  return TRUE;
}

BOOL CVOKFileSystem::FolderBrowse(CZIBVOKFileFolder* folder, CVOKObject* /*parentDialog*/, const CString& root) {
  CString current;
  if (!ReadFullPath(folder, current)) return FALSE;
  // The limit ends the loop for an answerer that keeps declining the network path; using up the
  // rounds counts as a cancel.
  for (int round = 0; round < kPickerRounds; ++round) {
    platform::PickerRequest request;
    request.kind = platform::PickerKind::Folder;
    request.current = current.str();
    request.root = root.str();
    std::u16string chosen;
    if (!platform::AskPicker(request, chosen)) return ErrorFailCancelled();
    CZIBVOKFileFolder picked;
    picked.SetFullPath(CString(chosen));
    // A choice that is no file-system folder (a shell item): no path.
    if (!IsFileSystemFolder(&picked)) return FALSE;
    CString path(chosen);
    // The index is valid because IsFileSystemFolder has already refused an empty path. The added
    // backslash also turns "C:" into "C:\", which ChosenPathStore recognises as a drive path.
    if (path[path.GetLength() - 1] != u'\\') path += u"\\";
    BOOL again = FALSE;
    if (!ChosenPathStore(folder, path, again)) return FALSE;
    if (!again) return TRUE;
  }
  return ErrorFailCancelled();
}

BOOL CVOKFileSystem::FileBrowse(BOOL open, CZIBVOKFile* file, const CVOKArrayString& extensions,
                                CVOKObject* /*parentDialog*/) {
  if (file == nullptr) return ErrorFail();
  CVOKString extension;
  if (!file->ReadNamedValue(CString(u"ExtensionDefault"), &extension)) return ErrorFailFrom(file);
  for (int round = 0; round < kPickerRounds; ++round) {
    platform::PickerRequest request;
    request.kind = open ? platform::PickerKind::OpenFile : platform::PickerKind::SaveFile;
    request.current = file->GetFullPath().GetCString().str();
    request.filter = FileBrowseFilter(extensions).str();
    request.defaultExtension = extension.GetCString().str();
    std::u16string chosen;
    // An empty choice is treated as a cancel, so the block's path is not overwritten with nothing.
    if (!platform::AskPicker(request, chosen) || chosen.empty()) return ErrorFailCancelled();
    BOOL again = FALSE;
    if (!ChosenPathStore(file, CString(chosen), again)) return FALSE;
    if (!again) return TRUE;
  }
  return ErrorFailCancelled();
}

BOOL CVOKFileSystem::FileBrowseDefaultExtension(BOOL open, CZIBVOKFile* file, CVOKObject* parentDialog) {
  if (file == nullptr) return ErrorFail();
  CVOKString extension;
  if (!file->ReadNamedValue(CString(u"ExtensionDefault"), &extension)) return ErrorFailFrom(file);
  CVOKArrayString extensions;
  // A block without a default extension adds an empty entry, which the filter turns into "*.*".
  extensions.Add(extension);
  return FileBrowse(open, file, extensions, parentDialog);
}

// Runs the open picker and stores the chosen path in the block; the file's content is neither read
// nor shown.
BOOL CVOKFileSystem::DisplayFile(CZIBVOKFile* file, CVOKObject* parentDialog) {
  return FileBrowseDefaultExtension(TRUE, file, parentDialog);
}

// --- The displays of file and folder blocks ---------------------------------------------------

BOOL CZIBVOKFile::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  if (settings == nullptr) return ErrorFail();
  if (settings->GetWindowClassID() == 0) {
    // A block marked for saving gets the save picker instead of a window. A cancel comes back as a
    // failure with the picker's error.
    if (m_save.GetValue()) {
      CVOKFileSystem fileSystem;
      if (fileSystem.FileBrowseDefaultExtension(FALSE, this, settings->GetDlgParent())) return TRUE;
      return ErrorFailFrom(&fileSystem);
    }
    // A window class linked to the block's runtime class, so also to a derived one, takes
    // precedence over the general file window.
    const DWORD linked = ClassRegistryFindLinkedID(GetRuntimeClass());
    settings->SetWindowClassID(linked != 0 ? linked : kVOKFileWindowClassID);
  }
  return CVOKInfoBlock::Display(settings);
}

BOOL CZIBVOKFileFolder::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  if (settings == nullptr) return ErrorFail();
  // A window class that is already set wins; the picker, with no root to limit it, is used only
  // without one.
  if (settings->GetWindowClassID() != 0) return CVOKInfoBlock::Display(settings);
  CVOKFileSystem fileSystem;
  if (fileSystem.FolderBrowse(this, settings->GetDlgParent(), CString())) return TRUE;
  return ErrorFailFrom(&fileSystem);
}
