// The display name and the other texts of an info block (by text kind, looked
// up through the class's text map and expanded against the block), and its
// interface state. Text kinds are the numbers stored in resource files and
// class tables (1 display name, 18 description and so on), so their meaning
// stays fixed; a missing or empty resource text fails with 16000148 instead of
// showing an empty name.
#include <map>
#include <string>

#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"
#include "infoblock/block/infoblock_rare_internal.h"
#include "infoblock/block/text_kinds.h"
#include "infoblock/block/block_values.h"

namespace {

constexpr DWORD kDisplayNameKind = 1;
constexpr DWORD kConfigFolderKind = 16;
constexpr DWORD kSectionDescriptionKind = 17;
constexpr DWORD kDescriptionKind = 18;

// The computed-value names of the text kinds, in the order they are looked up.
struct TextKindName {
  const char16_t* name;
  DWORD kind;
};
constexpr TextKindName kTextKindNames[] = {
    {u"TextDisplayName", 1},
    {u"TextDescriptionShort", 4},
    {u"TextDeleteConfirm", 5},
    {u"TextConfigurationFolder", 16},
    {u"TextDescriptionSectionIndex", 17},
    {u"TextDescription", 18},
    {u"TextLogsFolderPath", 9},
    {u"TextWorking", 15},
};

// The resource text of the ID expanded against the block: a missing or empty
// text is 16000148.
BOOL LoadExpandedText(CVOKInfoBlock& block, DWORD textId, CVOKString& out) {
  out.Clear();
  IVOKApplication* app = GetAppResources();
  if (app == nullptr || !app->GetExpandedText(textId, &block, out) || out.GetCString().IsEmpty()) {
    out.Clear();
    return block.ErrorFailEmpty();
  }
  return TRUE;
}

}  // namespace

DWORD VOKTextKindOfName(const CString& name) {
  for (const TextKindName& entry : kTextKindNames) {
    if (VOKIsSameName(name, entry.name)) return entry.kind;
  }
  return 0;
}

// The ID of the block's map; else kind 8 answers kind 7's, 11 15000492, 15
// 15000652, 17 kind 18's; every other kind 0.
DWORD CVOKInfoBlock::GetTextResourceID(DWORD textKind) const {
  DWORD textId = 0;
  if (m_rare && m_rare->textResourceIds && m_rare->textResourceIds->Lookup(textKind, textId)) return textId;
  switch (textKind) {
    case 8: return GetTextResourceID(7);
    case 11: return 15000492;
    case 15: return 15000652;
    case kSectionDescriptionKind: return GetTextResourceID(kDescriptionKind);
    default: return 0;
  }
}

// The display name: the class's text of kind 1 (expanded against the
// block; a missing text is 16000148), else the "DisplayName" item (a
// string, the item a CVOKStringDataItemName names, or the text of an mDWORD
// ID); TRUE and empty with neither.
BOOL CVOKInfoBlock::GetDisplayName(CVOKObject& out) {
  out.Clear();
  const DWORD textId = GetTextResourceID(kDisplayNameKind);
  if (textId != 0) {
    CVOKString text;
    if (!LoadExpandedText(*this, textId, text)) return FALSE;
    return VOKAssignFromTextLines(*this, &text, &out) ? TRUE : ErrorPropagate();
  }
  const CVOKObject* value = GetDataItem(u"DisplayName");
  if (value == nullptr) return TRUE;
  if (value->IsKindOf(RUNTIME_CLASS(CVOKStringDataItemName))) {
    const CString named = static_cast<const CVOKStringDataItemName*>(value)->GetCString();
    const CVOKObject* namedValue = GetDataItem(named);
    if (namedValue != nullptr && out.IsKindOf(RUNTIME_CLASS(CVOKString)) &&
        !namedValue->IsKindOf(RUNTIME_CLASS(CVOKString))) {
      // A number or another value shows as its text.
      CVOKString text;
      if (!namedValue->SaveToText(text)) return ErrorFail();
      return out.SetFrom(&text) ? TRUE : ErrorFail();
    }
    return ReadNamedValue(named, &out) ? TRUE : ErrorPropagate();
  }
  if (value->IsKindOf(RUNTIME_CLASS(mDWORD))) {
    CVOKString text;
    if (!LoadExpandedText(*this, static_cast<const mDWORD*>(value)->GetValue(), text)) return FALSE;
    return VOKAssignFromTextLines(*this, &text, &out) ? TRUE : ErrorPropagate();
  }
  return VOKAssignFromTextLines(*this, value, &out) ? TRUE : ErrorPropagate();
}

// The block's text of a kind: its own numbered text (SetNumberedText),
// else its resource file, else its text ID; without one kind 16 answers
// the application's "FolderPathSettings" and kinds 17 and 18 the display
// name. Kind 16 ends with a backslash.
BOOL CVOKInfoBlock::GetKindText(DWORD textKind, CVOKString& out) {
  out.Clear();
  CString fileName;
  CString own;
  if (GetNumberedText(textKind, own)) {
    if (textKind == kSectionDescriptionKind || textKind == kDescriptionKind) {
      fileName = own;
    } else {
      out = own;
      if (textKind == kConfigFolderKind) out.AddTrailingBackslash();
      return TRUE;
    }
  }
  if (fileName.IsEmpty() && m_rare && m_rare->textResourceFiles) {
    const auto found = m_rare->textResourceFiles->find(textKind);
    if (found != m_rare->textResourceFiles->end()) fileName = found->second;
  }
  if (fileName.IsEmpty()) fileName = GetKindResourceFile(textKind).GetCString();
  if (!fileName.IsEmpty()) {
    IVOKApplication* app = GetAppResources();
    if (app == nullptr) return ErrorFail();
    if (!app->FormatResourceFile(fileName, this, out, this)) return ErrorPropagate();
    return TRUE;
  }
  const DWORD textId = GetTextResourceID(textKind);
  if (textId == 0) {
    if (textKind == kConfigFolderKind) {
      IVOKApplication* app = GetApplication();
      CString folder;
      if (app == nullptr || !app->GetFolderPath(u"FolderPathSettings", folder) || folder.IsEmpty()) {
        return ErrorFail();
      }
      out = folder;
      out.AddTrailingBackslash();
      return TRUE;
    }
    if (textKind == kSectionDescriptionKind || textKind == kDescriptionKind) {
      return ReadNamedValue(u"DisplayName", &out) ? TRUE : ErrorPropagate();
    }
    // The general failure, then the missing text: the second keeps the
    // first (a fixed-code failure alone would start the list anew).
    ErrorFail();
    AddPendingCode(VOK_ERROR_EMPTY);
    return ErrorPropagate();
  }
  if (!LoadExpandedText(*this, textId, out)) return FALSE;
  if (textKind == kConfigFolderKind) out.AddTrailingBackslash();
  return TRUE;
}

BOOL CVOKInfoBlock::IsInterfaceOpen() const {
  const CVOKObject* value = GetDataItem(u"Interface");
  return value != nullptr && !value->IsEmpty() ? TRUE : FALSE;
}

DWORD CVOKInfoBlock::GetFileHandle() const { return 0; }

// Opens the block's file in the mode (0 read, 1 write appending, 2
// create); blocks without a file fail (16000115).
BOOL CVOKInfoBlock::FileOpen(DWORD mode) {
  (void)mode;
  return ErrorFail();
}

// Reads up to count bytes of the block's file into the bytes; read holds
// the number read. Blocks without a file fail (16000115).
BOOL CVOKInfoBlock::FileRead(CVOKBinary& bytes, DWORD count, DWORD& read) {
  (void)bytes;
  (void)count;
  read = 0;
  return ErrorFail();
}

BOOL VOKReopenFile(CVOKInfoBlock& block, DWORD mode) {
  if (mode != block.GetFileHandle()) VOKInterfaceClose(block, FALSE);
  return block.FileOpen(mode);
}

void VOKSetInterfaceLockOpen(CVOKInfoBlock& block) {
  const mBOOL on(TRUE);
  if (block.HasDataItem(u"InterfaceLockOpen")) {
    block.SetDataItemValue(u"InterfaceLockOpen", &on);
    return;
  }
  block.AddDataItemCopy(&on, u"InterfaceLockOpen", CVOKInfoBlock::kItemNotSaved);
}

void VOKRemoveInterfaceLockOpen(CVOKInfoBlock& block) { block.RemoveDataItem(u"InterfaceLockOpen"); }

// TRUE when the object is this block, a direct sub-block, or the
// "UniqueKey" of a sub-block; FALSE for null.
BOOL CVOKInfoBlock::IsRelatedTo(const CVOKObject* object) {
  if (object == nullptr) return FALSE;
  if (object == this) return TRUE;
  if (FindSubBlockByUniqueKey(object, FALSE, nullptr, FALSE, CString()) != nullptr) return TRUE;
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    if (GetSubBlockAt(i) == object) return TRUE;
  }
  return FALSE;
}

// The block's own resource file of a text kind (an empty name removes it);
// it wins over the class's file and text ID.
void CVOKInfoBlock::SetTextResourceFile(DWORD textKind, const CString& fileName) {
  if (fileName.IsEmpty()) {
    if (m_rare && m_rare->textResourceFiles) m_rare->textResourceFiles->erase(textKind);
    return;
  }
  auto& files = Rare().textResourceFiles;
  if (!files) files = std::make_unique<std::map<DWORD, CString>>();
  (*files)[textKind] = fileName;
}

// The block's own numbered texts, kept in a map made on first use (a block
// without any holds only a null pointer). A later text of a kind replaces
// the earlier one. GetKindText answers the block's own text of a kind
// before anything its class gives: the texts of kinds 17 and 18 name a
// description file, which is formatted with the block as its source (the
// product's rules name their ".ibs" files so); any other kind is answered
// as the text stands. Copies of the block (SetFrom, CreateCopy) keep them.
void CVOKInfoBlock::SetNumberedText(DWORD textKind, const CString& text) {
  auto& texts = Rare().numberedTexts;
  if (!texts) texts = std::make_unique<CVOKMapDWORDToString>();
  texts->SetAt(textKind, text);
}

BOOL CVOKInfoBlock::HasNumberedTexts() const { return (m_rare && m_rare->numberedTexts) ? TRUE : FALSE; }

BOOL CVOKInfoBlock::GetNumberedText(DWORD textKind, CString& out) const {
  out.Empty();
  return m_rare && m_rare->numberedTexts && m_rare->numberedTexts->Lookup(textKind, out) ? TRUE : FALSE;
}

// Takes over the source's own numbered texts and resource files (a text
// of the same kind replaces this block's); used by the copies.
void CVOKInfoBlock::CopyOwnTextsFrom(const CVOKInfoBlock& source) {
  if (&source == this) return;
  const CVOKMapDWORDToString* texts = source.m_rare ? source.m_rare->numberedTexts.get() : nullptr;
  if (texts != nullptr) {
    for (INT i = 0; i < texts->GetCount(); ++i) {
      SetNumberedText(texts->GetKeyAt(i), texts->GetValueAt(i));
    }
  }
  if (source.m_rare && source.m_rare->textResourceFiles) {
    for (const auto& [kind, fileName] : *source.m_rare->textResourceFiles) SetTextResourceFile(kind, fileName);
  }
}

// Writes the lines of a resource text file as log messages about the
// preferred object (else the object, else this block), skipping empty
// lines: each "<%...%>" field (nested pairs counted) is expanded against
// this block, every occurrence of it replaced by the expansion, or by the
// text of the block's errors when it cannot be expanded; expansions are
// never expanded again. A line with a field that has no closing "%>" is
// not written. FALSE only without resources or the file (16000115).
BOOL CVOKInfoBlock::AddLogMessage(const CString& resourceFileName, CVOKObject* object, CVOKObject* preferred) {
  if (GetAppResources() == nullptr) return ErrorFail();
  CVOKArrayString lines;
  if (!VOKGetResourceTextLines(*this, resourceFileName, lines)) return FALSE;
  CVOKObject* about = preferred != nullptr ? preferred : (object != nullptr ? object : this);
  const CVOKString open(u"<%");
  const CVOKString close(u"%>");
  for (INT i = 0; i < lines.GetCount(); ++i) {
    CString line = lines.GetAtPtr(i)->GetCString();
    if (!line.IsEmpty() && line.view().back() == u'\r') line = line.Left(line.GetLength() - 1);
    if (line.IsEmpty()) continue;
    // Fields are taken from the resource text only: the text an expansion
    // puts in is passed over, never expanded again. A field that comes again
    // takes the first expansion.
    std::u16string done;
    CVOKString rest(line);
    std::map<std::u16string, std::u16string> expanded;
    bool unmatched = false;
    for (;;) {
      const int start = rest.Find(open, FALSE, 0);
      if (start < 0) {
        done.append(rest.GetCString().view());
        break;
      }
      const int end = rest.FindMatchingClose(open, close, FALSE, start);
      if (end < 0) {
        unmatched = true;
        break;
      }
      const CVOKString field = rest.Mid(start, end + close.GetLength() - start);
      std::u16string key(field.GetCString().view());
      auto found = expanded.find(key);
      if (found == expanded.end()) {
        CVOKString replacement;
        const INT before = GetErrorCount();
        if (!field.ExpandTemplate(this, replacement, this)) {
          if (GetErrorCount() == before) ErrorFail();
          replacement.Clear();
          GetErrorsText(replacement, FALSE, FALSE);
        }
        found = expanded.emplace(std::move(key), std::u16string(replacement.GetCString().view())).first;
      }
      done.append(rest.GetCString().view().substr(0, static_cast<size_t>(start)));
      done.append(found->second);
      rest = CVOKString(rest.GetCString().Mid(end + close.GetLength()));
    }
    if (unmatched) continue;
    const CVOKStringLiteral text{CString(std::move(done))};
    if (text.GetCString().IsEmpty()) continue;
    LogEventText(text, 0, about, nullptr);
  }
  return TRUE;
}

BOOL VOKGetResourceTextLines(CVOKInfoBlock& block, const CString& resourceFileName, CVOKArrayString& lines) {
  lines.Clear();
  IVOKApplication* app = GetAppResources();
  if (app == nullptr) return block.ErrorFail();
  CVOKString text;
  if (!app->GetResourceFileText(resourceFileName, text, &block)) return block.ErrorPropagate();
  lines.Split(text, FALSE, CVOKString(u"\n"), FALSE);
  return TRUE;
}
