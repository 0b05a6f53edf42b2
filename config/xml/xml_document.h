// The configuration document: the line-oriented text in which every info
// block is stored, one element per block, one line per data item.
//
// A document is an array of lines without terminators; a new document holds
// only the declaration line. Lines are joined with CR LF when the document is
// written or turned into text. The writer here appends whole lines; the
// reader (ConfigFileParse) cuts lines into tokens and builds an element tree
// (CZZVOKXMLItem). This is the system's own dialect, not general XML: no
// entities, comments or CDATA; data-item lines carry no attributes, block
// elements at least one; "<", ">" and line breaks inside values travel as the
// markers "^$!@", "&#%@" and "*#&@".
//
// Every element must be closed, the root too. A document that ends inside
// an element (its closing tag missing) is refused whole, never read as if
// closed at its end: such a document is a file cut short, and reading the
// half that is there as a whole policy would run half a policy. The block
// being read keeps what it held.
#pragma once

#include <string>

#include <memory>
#include <vector>

#include "core/containers/map.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "infoblock/errors/error_list.h"

// Framework codes of the document reader.
constexpr DWORD VOK_ERROR_XML_TOKENIZER = 16000113;   // a tag without ">", an element that does not parse
constexpr DWORD VOK_ERROR_XML_BLOCK_TEXT = 16000114;  // a configuration text that does not read into a block
constexpr DWORD VOK_ERROR_XML_CONTEXT = 16000117;     // context of a configuration-text parse

// The declaration line every document starts with.
inline constexpr char16_t kVOKXMLDeclaration[] = u"<?xml version = \"1.0\" standalone=\"yes\"?>";
// Elements nest at most this deep; a deeper document is refused by the
// reader (a written tree never comes near it).
constexpr int kVOKXMLMaxDepth = 512;
// The largest configuration document read: 16 MiB as a file, as many
// characters as text. A larger one is refused (16000114) before it is
// parsed.
constexpr size_t kVOKXMLMaxDocumentBytes = 16u * 1024u * 1024u;
constexpr size_t kVOKXMLMaxDocumentChars = kVOKXMLMaxDocumentBytes;

// One parsed element: tag name, attributes, texts joined by "\n", and
// the child elements in document order.
class CZZVOKXMLItem : public CVOKObject {
  DECLARE_DYNCREATE(CZZVOKXMLItem)

 public:
  CZZVOKXMLItem() = default;
  ~CZZVOKXMLItem() override = default;
  CZZVOKXMLItem(const CZZVOKXMLItem&) = delete;
  CZZVOKXMLItem& operator=(const CZZVOKXMLItem&) = delete;

  CVOKString m_name;
  CVOKMapStringToString m_attributes;
  CVOKString m_text;
  std::vector<std::unique_ptr<CZZVOKXMLItem>> m_children;

  BOOL HasAttributes() const { return m_attributes.GetCount() > 0 ? TRUE : FALSE; }
  // The attribute's value (names compare exactly); empty when absent.
  CString GetAttribute(LPCWSTR name) const;
};

using CVOKXMLItems = std::vector<std::unique_ptr<CZZVOKXMLItem>>;

class CVOKXMLDocument : public CVOKErrors {
  DECLARE_DYNCREATE(CVOKXMLDocument)

 public:
  CVOKXMLDocument();

  // indent(level) + "<" + text + ">".
  void AddOpenTagLine(const CString& text, int level);
  // indent(level) + "</" + name + ">".
  void AddCloseTagLine(const CString& name, int level);
  // The data-item line of one value: its persisted text, converted by
  // MarkupMarkersConvert. A null value, or one without a text form, adds
  // nothing.
  void AddValueLine(const CString& name, const CVOKObject* value, int level);
  // Rewrites the text with the markers in place of "<", ">" and line breaks
  // (CR LF and LF become one marker, a lone CR is dropped) and appends
  // indent(level) + "<" + name + ">" + text + "</" + name + ">". A text that
  // is only a resource reference ("<%Resource=" ... "%>") is left out: it is
  // the language-dependent default of the item, not a configured value.
  void MarkupMarkersConvert(const CString& name, CVOKString& text, int level);

  // TRUE when the document holds no line.
  BOOL IsEmpty() const override;
  // Removes every line, the declaration included.
  BOOL Clear() override;

  CVOKArrayString& GetLines() { return m_lines; }
  const CVOKArrayString& GetLines() const { return m_lines; }
  // The lines joined with CR LF.
  CString GetText() const;
  // GetText as UTF-8, appended to out without an intermediate copy of the
  // whole text.
  void AppendTextUtf8(std::string& out) const;

  // Parses the element at tokens[position]; leaves position on the last
  // token consumed. Tokens are views into the caller's lines.
  BOOL ParseElement(CZZVOKXMLItem* element, const std::vector<std::u16string_view>& tokens, size_t& position,
                    int depth = 0);

 private:
  void AppendIndent(std::u16string& line, int level) const;
  // indent(level) + opening + text + ">".
  void AddTagLine(std::u16string_view opening, const CString& text, int level);
  CVOKArrayString m_lines;
};

// Cuts the lines into tokens and parses the top-level elements into
// `elements` (replacing what it held). FALSE with the errors on the
// document: 16000113 for a tag without ">" or an element that does not
// parse (a closing tag of another name, or none before the document ends: a
// document cut short), under the context 16000117.
BOOL ConfigFileParse(CVOKXMLDocument& document, const CVOKArrayString& lines, CVOKXMLItems& elements);
// The same over lines given as views (the file reader's form).
BOOL ConfigFileParse(CVOKXMLDocument& document, const std::vector<std::u16string_view>& lines, CVOKXMLItems& elements);

// Fills the map from name="value" pairs; stops at the first pair without a
// name. No entities are decoded; a value cannot hold a double quote.
void XMLAttributesParse(std::u16string_view text, CVOKMapStringToString& attributes);

// The markers of a stored value text turned back: "^$!@" to "<", "&#%@" to
// ">", "*#&@" to a line feed.
CString MarkupMarkersRestore(std::u16string_view text);

// Loads a value text read from a configuration file into the value: markers
// turned back; files of version below 7 store a string array or a DWORD
// array as one element per entry, which is appended; every other value loads
// the text with LoadFromText. FALSE for a missing target or a refused text.
BOOL LoadStoredValueText(DWORD version, CVOKObject* target, const CString& text);

// Cuts text at line feeds into views (a CR before the LF stays in the view:
// the reader trims it).
void SplitLinesView(std::u16string_view text, std::vector<std::u16string_view>& lines);
