// The scans of an RTF text block: its hyperlinks, and the program's own notice
// with its entries, both through hyperlink_scan.cpp. Each fills its list once;
// a block whose list is filled already is not scanned again. A text that is no
// RTF fails with 16000293.
#include "mapiactions/bodies/hyperlink_get.h"

#include <string>
#include <unordered_map>

#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/hyperlink_records.h"
#include "mapi/bodies/mapi_body.h"
#include "mapiactions/bodies/hyperlink_scan.h"

namespace {

constexpr DWORD kErrorNotRtf = 16000293;

// Reads a text value of the block into out; FALSE when it cannot be read.
BOOL ReadText(CZIBVOKRTF& block, const char16_t* name, std::u16string& out) {
  CVOKPtrAutoDeleteObject holder;
  if (!block.GetComputedValue(CString(name), holder)) return FALSE;
  const auto* text = DYNAMIC_DOWNCAST(CVOKString, holder.GetPtr());
  out = text != nullptr ? std::u16string(text->GetCString().view()) : std::u16string();
  return TRUE;
}

std::u16string_view Piece(std::u16string_view text, const std::pair<size_t, size_t>& piece) {
  return text.substr(piece.first, piece.second - piece.first);
}

CZIBVOKRTFBrindlecoveSections* SectionsOf(CZIBVOKRTF& block) {
  return DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSections, block.GetBrindlecove().GetSections());
}

INT SectionCount(CZIBVOKRTF& block) {
  CZIBVOKRTFBrindlecoveSections* sections = SectionsOf(block);
  return sections != nullptr ? sections->GetSubBlockCountDirect() : 0;
}

}  // namespace

// --- The own notice -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKRTFBrindlecoveGet, CVOKAction)

CZAVOKRTFBrindlecoveGet::CZAVOKRTFBrindlecoveGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTF));
}

BOOL CZAVOKRTFBrindlecoveGet::Execute(CVOKObject* object) {
  auto* block = DYNAMIC_DOWNCAST(CZIBVOKRTF, object);
  if (block == nullptr) return ErrorFail();
  CZIBVOKRTFBrindlecove& own = block->GetBrindlecove();
  if (!own.GetTextRTF().IsEmpty()) return TRUE;
  std::u16string rtf;
  if (!ReadText(*block, u"Text", rtf)) return ErrorFailFrom(block);
  if (rtf.empty()) return TRUE;
  // The body is rendered only when its RTF holds a notice.
  const VOKOwnSectionRange rtfRange = VOKFindOwnSection(rtf);
  if (rtfRange.empty) return TRUE;
  std::u16string plain;
  if (!ReadText(*block, u"TextUnicode", plain)) return ErrorFailFrom(block);
  if (plain.empty()) return ErrorFail();
  const VOKOwnSectionRange plainRange = VOKFindOwnSectionOfForm(plain, rtfRange.earlier);
  if (plainRange.empty) return ErrorFail();
  const std::u16string_view rtfSection = std::u16string_view(rtf).substr(rtfRange.start, rtfRange.end - rtfRange.start);
  const std::u16string_view plainSection =
      std::u16string_view(plain).substr(plainRange.start, plainRange.end - plainRange.start);

  CZIBVOKRTFBrindlecoveSections* sections = SectionsOf(*block);
  if (sections == nullptr) return ErrorFail();
  sections->RemoveAllSubBlocks();
  // A parse that fails after this point leaves the block empty again: a set
  // "TextRTF" would pass for a parsed notice on the next run.
  struct ClearOnFailure {
    CZIBVOKRTFBrindlecove& own;
    CVOKInfoBlock& sections;
    bool done = false;
    ~ClearOnFailure() {
      if (done) return;
      sections.RemoveAllSubBlocks();
      own.GetTextRTF().Clear();
      own.GetTextUnicode().Clear();
    }
  } clearOnFailure{own, *sections};
  own.GetTextRTF() = CString(std::u16string_view(rtfSection));
  own.GetTextUnicode() = CString(std::u16string_view(plainSection));
  own.GetEarlierVersion().SetValue(rtfRange.earlier);

  VOKOwnSectionPieces rtfPieces;
  VOKOwnSectionPieces plainPieces;
  DWORD error = 0;
  if (!VOKSplitOwnSection(rtfSection, rtfRange.earlier, rtfPieces, error)) return ErrorFailCode(error, 0);
  if (!VOKSplitOwnSection(plainSection, rtfRange.earlier, plainPieces, error)) return ErrorFailCode(error, 0);
  if (rtfPieces.entries.size() != plainPieces.entries.size()) return ErrorFail();
  own.GetTextRTFHeader() = CString(std::u16string_view(Piece(rtfSection, rtfPieces.header)));
  own.GetTextUnicodeHeader() = CString(std::u16string_view(Piece(plainSection, plainPieces.header)));
  own.GetTextRTFFooter() = CString(std::u16string_view(Piece(rtfSection, rtfPieces.footer)));
  own.GetTextUnicodeFooter() = CString(std::u16string_view(Piece(plainSection, plainPieces.footer)));
  for (size_t i = 0; i < rtfPieces.entries.size(); ++i) {
    CZIBVOKRTFBrindlecoveSection* entry =
        VOKCreateSectionSubBlock(*sections, RUNTIME_CLASS(CZIBVOKRTFBrindlecoveSection));
    if (entry == nullptr) return ErrorFail();
    entry->GetTextRTF() = CString(std::u16string_view(Piece(rtfSection, rtfPieces.entries[i])));
    entry->GetTextUnicode() = CString(std::u16string_view(Piece(plainSection, plainPieces.entries[i])));
  }
  clearOnFailure.done = true;
  return TRUE;
}

// --- Hyperlinks ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKRTFHyperlinksGet, CVOKAction)

CZAVOKRTFHyperlinksGet::CZAVOKRTFHyperlinksGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTF));
  AddDataItem(&m_result, CVOKString(u"Result"), kItemNotSaved);
}

BOOL CZAVOKRTFHyperlinksGet::Execute(CVOKObject* object) {
  m_result.SetValue(0);
  auto* block = DYNAMIC_DOWNCAST(CZIBVOKRTF, object);
  if (block == nullptr) return ErrorFail();
  auto* links = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, block->GetHyperlinks());
  if (links == nullptr) return ErrorFail();
  if (links->GetSubBlockCountDirect() > 0) return TRUE;
  std::u16string text;
  if (!ReadText(*block, u"Text", text)) return ErrorFailFrom(block);
  // A message without a text body has an empty body: no hyperlinks.
  if (text.empty()) return TRUE;
  const DWORD kind = VOKBodyKindOfText(text);
  if (kind == kBodyKindNotRtf) return ErrorFailCode(kErrorNotRtf, 0);
  const VOKBodyHyperlinkScan scan = VOKScanBodyHyperlinks(text, kind);
  if (!scan.ok) return ErrorFailCode(scan.error, 0);
  if (scan.links.empty()) return TRUE;

  // The marked working copy, rendered.
  CZIBVOKRTF marked(CZIBVOKRTF::kClassID);
  marked.GetTextRTF() = CString(VOKWriteHyperlinkMarkers(text, scan.links));
  std::u16string rendered;
  if (!ReadText(marked, u"TextUnicode", rendered)) return ErrorFailFrom(&marked);
  marked.GetTextUnicode() = CString(rendered);

  // The notice of both: a hyperlink inside an entry belongs to that entry.
  CZAVOKRTFBrindlecoveGet ownOfBlock;
  if (!ownOfBlock.Execute(block)) return ErrorFailFrom(&ownOfBlock);
  CZAVOKRTFBrindlecoveGet ownOfMarked;
  if (!ownOfMarked.Execute(&marked)) return ErrorFailFrom(&ownOfMarked);
  if (SectionCount(*block) != SectionCount(marked)) return ErrorFail();
  const size_t count = scan.links.size();
  std::unordered_map<size_t, INT> entryOf;
  if (CZIBVOKRTFBrindlecoveSections* markedSections = SectionsOf(marked)) {
    for (INT j = 0; j < markedSections->GetSubBlockCountDirect(); ++j) {
      CZIBVOKRTFBrindlecoveSection* entry = markedSections->GetSectionAt(j);
      if (entry == nullptr) continue;
      for (const size_t index : VOKHyperlinkMarkersIn(entry->GetTextRTF().GetCString().view(), count)) {
        entryOf.emplace(index, j);
      }
    }
  }

  const std::vector<VOKMarkedHyperlinkText> visible = VOKFindHyperlinkMarkers(rendered, count);
  CZIBVOKRTFHyperlinksAssociated records;
  // A scan that fails on a later record takes back the hyperlinks it made:
  // a half list would pass for the body's hyperlinks, since a filled list is
  // not scanned again.
  struct TakeBackOnFailure {
    CVOKInfoBlock& list;
    bool done = false;
    ~TakeBackOnFailure() {
      if (!done) list.RemoveAllSubBlocks();
    }
  } takeBack{*links};
  for (size_t i = 0; i < count; ++i) {
    const VOKBodyHyperlink& link = scan.links[i];
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkAssociated, records.AddNewAssociated());
    if (record == nullptr) return ErrorFail();
    record->m_type.SetValue(link.type);
    record->m_index.SetValue(static_cast<DWORD>(link.container.size()));
    record->m_hyperlinkRTF = CString(link.url);
    record->m_hyperlinkRTFFormatted = CString(link.container);
    const bool shown = link.type == kHyperlinkPlain || link.type == kHyperlinkFieldText;
    if ((visible[i].found != FALSE) != shown) return ErrorFailNullObject();
    std::u16string readable;
    if (shown) {
      if (!visible[i].closed) return ErrorFailNullObject();
      readable = visible[i].text;
    } else {
      DWORD error = 0;
      if (!VOKDecodeHiddenHyperlink(link.type, link.url, readable, error)) return ErrorFailCode(error, 0);
    }
    record->m_hyperlinkUnicode = CString(readable);

    // A hyperlink inside an entry of the notice is an own hyperlink; one in
    // its header or footer is an ordinary one.
    const auto entry = entryOf.find(i);
    if (entry != entryOf.end()) {
      CZIBVOKRTFBrindlecoveSections* sections = SectionsOf(*block);
      CZIBVOKRTFBrindlecoveSection* section = sections != nullptr ? sections->GetSectionAt(entry->second) : nullptr;
      if (section == nullptr) return ErrorFailNullObject();
      auto* own = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkBrindlecove,
                                   VOKCreateHyperlinkSubBlock(*links, RUNTIME_CLASS(CZIBVOKRTFHyperlinkBrindlecove)));
      if (own == nullptr || !record->SetFromInfoBlock(own) || section->GetConfigID() == 0) return ErrorFail();
      own->GetSectionConfigID().SetValue(section->GetConfigID());
    } else {
      CZIBVOKRTFHyperlink* made = VOKCreateHyperlinkSubBlock(*links, RUNTIME_CLASS(CZIBVOKRTFHyperlink));
      if (made == nullptr || !record->SetFromInfoBlock(made)) return ErrorFail();
    }
  }
  takeBack.done = true;
  return TRUE;
}
