// Placeholder expansion: every "<%...%>" of a text replaced by what it names.
//
// VOKExpandPlaceholders is the expansion that the application's resources
// object performs for every caller (through IVOKApplication's
// ExpandPlaceholders). Rules that keep text from outside literal:
// - the text is scanned once; values are inserted into the result and never
//   scanned again, not even by the replacement of a later placeholder or the
//   replacement pairs (which apply to the text between placeholders only);
// - a CVOKStringLiteral is returned unchanged without being scanned;
// - nested expansions (a data item whose text holds placeholders, a resource
//   text) count against the per-thread depth limit of lookup.h.
// With the HTML flag, lookup values are HTML-escaped before their line feeds
// become "<br>"; resource texts and descriptions, which the system writes as
// HTML itself, are inserted as they are.
// The placeholders of the texts expanded lately are kept as read (where they
// stand, their parsed lookups) while the class registry does not change
// (core/class_registry_changes.h), so the same text expanded again is not
// read again, and a new text's placeholders that were read lately (as
// written) are not read again either; the values are resolved anew each
// time.
#pragma once

#include "core/containers/map.h"
#include "core/strings/string.h"
#include "infoblock/errors/error_list.h"

class CVOKInfoBlock;

// What the expansion asks of the resources object.
struct VOKPlaceholderResources {
  // The replacement pairs ("{RETURN}", "{TAB}", ...); null for none.
  const CVOKMapStringToString* replacements = nullptr;
  // The resource text of the ID for the context; FALSE when none. Null uses
  // the application's expanded resource texts.
  BOOL (*resourceText)(const CString& id, const CVOKObject* context, CVOKString& out) = nullptr;
  // The formatted description of the block; null fails the description
  // placeholders with 16000115.
  BOOL (*description)(CVOKInfoBlock* block, BOOL html, CVOKString& out, CVOKErrors& errors) = nullptr;
};

// Expands the text against the context into out; FALSE with out empty and
// the error on `errors` when a placeholder is unclosed or cannot be given.
BOOL VOKExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html,
                           CVOKErrors& errors, const VOKPlaceholderResources& resources);

// The expansion of a text through the application's resources (what
// CVOKString::ExpandTemplate does), failures recorded on `errors`. A literal
// text is copied unchanged.
BOOL VOKExpandText(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html, CVOKErrors& errors);

// The resource text named by an ID text, expanded for the context through the
// application; 16000148 on `errors` when it cannot be given.
BOOL VOKGetResourceText(const CString& id, const CVOKObject* context, CVOKString& out, CVOKErrors& errors);

// Fails with the code and adds a record that names the malformed text.
BOOL VOKFailNamingText(CVOKErrors& errors, DWORD code, const CString& text);

// The text with & < > " ' $ written as HTML character references: a value
// placed into HTML reads as the value and holds nothing a later pass over
// the page takes for markup (not even the "$$" marker templates remove).
CString VOKEscapeHtml(const CString& text);
