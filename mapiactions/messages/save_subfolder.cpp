// The subfolder step of saving a mail item to a file: below the location
// already in the result file, the mail folder's structure and one subfolder per
// item. Every name taken from mail (folder names, sender names and addresses,
// categories) goes through the checked path join, so the result never leaves
// the location; names made only of dots are refused.
#include "mapiactions/messages/save_subfolder.h"

#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/storage/config_road.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/messages/save_options.h"
#include "config/filesystem/file_system.h"
#include "config/files/file_blocks.h"
#include "infoblock/block/infoblock_config.h"

namespace {

constexpr DWORD kAttachmentSaveId = 11000017;
constexpr DWORD kMessageSaveId = 11000016;

// The subfolder options held by the nearest enclosing block of the class.
CZIBVOKMapiObjectOptionsFileSubfolder* OptionsIn(const CVOKInfoBlock& from, DWORD saveClassId) {
  const CRuntimeClass* saveClass = ClassRegistryGetClass(saveClassId);
  CVOKInfoBlock* save = saveClass != nullptr ? from.FindAncestorOfClass(saveClass) : nullptr;
  if (save == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKMapiObjectOptionsFileSubfolder,
                          save->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiObjectOptionsFileSubfolder), FALSE, TRUE));
}

// The message the item is or belongs to.
CZIBVOKMapiMessage* MessageOf(CZIBVOKMapiObject* source) {
  if (auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, source)) return message;
  return DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, source->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiMessage)));
}

void RemoveBrackets(CString& name) {
  std::u16string kept;
  for (const char16_t ch : name.view()) {
    if (ch != u'(' && ch != u')' && ch != u'[' && ch != u']') kept.push_back(ch);
  }
  name = CString(std::move(kept));
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectOptionsFileSubfolderInitialize, CVOKAction)

CZAVOKMapiObjectOptionsFileSubfolderInitialize::CZAVOKMapiObjectOptionsFileSubfolderInitialize(DWORD classId)
    : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject),
                                                  RUNTIME_CLASS(CZIBVOKFileObject));
}

BOOL CZAVOKMapiObjectOptionsFileSubfolderInitialize::Execute(CVOKObject* object) {
  CZIBVOKMapiObject* source = nullptr;
  CZIBVOKFileObject* file = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, source, file)) return FALSE;
  CZIBVOKMapiObjectOptionsFileSubfolder* options = OptionsIn(*this, kAttachmentSaveId);
  if (options == nullptr) options = OptionsIn(*this, kMessageSaveId);
  if (options == nullptr) return ErrorFail();
  if (!AppendFolderStructure(source, options, file)) return FALSE;
  return AppendSubfolder(source, options, file);
}

BOOL CZAVOKMapiObjectOptionsFileSubfolderInitialize::AppendName(CZIBVOKFileObject* file, CString name,
                                                                BOOL emptyFails) {
  FilenameInvalidCharsReplace(name, CString(u" "));
  if (name.IsEmpty()) return emptyFails ? ErrorFailNullObject() : TRUE;
  // The name is one folder below the path so far: the checked join refuses
  // a name of dots only ("." and ".." included), so nothing leaves it.
  CString joined;
  if (!VOKAppendRelativePath(file->GetFullPath().GetCString(), name, joined)) return ErrorFail();
  file->SetFullPath(joined + CString(u"\\"));
  auto* hyperlink = DYNAMIC_DOWNCAST(CVOKString, file->GetDataItem(CString(u"Hyperlink")));
  if (hyperlink != nullptr) {
    const CVOKStringLiteral link(hyperlink->GetCString() + name + CString(u"\\"));
    file->SetDataItemValue(CString(u"Hyperlink"), &link);
  }
  return TRUE;
}

BOOL CZAVOKMapiObjectOptionsFileSubfolderInitialize::AppendFolderStructure(
    CZIBVOKMapiObject* source, CZIBVOKMapiObjectOptionsFileSubfolder* options, CZIBVOKFileObject* file) {
  if (source == nullptr || options == nullptr || file == nullptr) return ErrorFail();
  if (!options->GetCreateStructure().GetValue()) return TRUE;
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, source);
  if (folder == nullptr) {
    folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, source->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiFolder)));
  }
  if (folder == nullptr) return ErrorFail();
  // The path is computed by its read action the first time it is fetched.
  CVOKObject* fetched = nullptr;
  if (!VOKGetDataItemObject(*folder, CString(u"FolderPath"), fetched)) return ErrorFailFrom(folder);
  CVOKArrayString path;
  if (!folder->ReadNamedValue(CString(u"FolderPath"), &path) || path.GetCount() == 0) return ErrorFail();
  for (INT i = 0; i < path.GetCount(); ++i) {
    if (!AppendName(file, path.GetAt(i).GetCString(), TRUE)) return FALSE;
  }
  return TRUE;
}

BOOL CZAVOKMapiObjectOptionsFileSubfolderInitialize::AppendSubfolder(CZIBVOKMapiObject* source,
                                                                     CZIBVOKMapiObjectOptionsFileSubfolder* options,
                                                                     CZIBVOKFileObject* file) {
  if (source == nullptr || options == nullptr || file == nullptr) return ErrorFail();
  if (!options->GetCreateSubfolder().GetValue()) return TRUE;
  const DWORD type = options->GetSubfolderType().GetValue();
  if (type == CZIBVOKMapiObjectOptionsFileSubfolder::kSpecified) {
    return AppendName(file, options->GetSubfolderSpecified().GetCString(), FALSE);
  }
  if (type > CZIBVOKMapiObjectOptionsFileSubfolder::kSpecified) return TRUE;
  CZIBVOKMapiMessage* message = MessageOf(source);
  if (message == nullptr) return ErrorFail();
  CString name;
  if (type == CZIBVOKMapiObjectOptionsFileSubfolder::kCategory) {
    CVOKArrayString categories;
    if (!message->ReadNamedValue(CString(u"MAPINAMED=Keywords,101F"), &categories)) return ErrorFailFrom(message);
    if (categories.GetCount() != 1) return TRUE;
    name = categories.GetAt(0).GetCString();
  } else {
    // The sender, read by its fill action when the lookup steps into it.
    auto* sender =
        DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, VOKFindByLookup(message, CVOKLookup(CString(u"Sender")), TRUE));
    if (sender == nullptr) return ErrorFailFrom(message);
    CVOKString text;
    const char16_t* value =
        type == CZIBVOKMapiObjectOptionsFileSubfolder::kSenderName ? u"DisplayName" : u"EmailAddressDefault";
    if (!sender->ReadNamedValue(CString(value), &text)) return ErrorFailFrom(sender);
    name = text.GetCString();
    if (type == CZIBVOKMapiObjectOptionsFileSubfolder::kSenderAddress) {
      const int colon = name.Find(u':');
      if (colon >= 0) name = name.Mid(colon + 1);
    } else if (options->GetSenderNameRemoveBrackets().GetValue()) {
      RemoveBrackets(name);
    }
  }
  return AppendName(file, name, FALSE);
}
