// CVOKStringLiteral: text that came from outside the system.
//
// Mail data, directory data, requests from other services and file contents
// are held in literal strings where they enter the system. A literal string
// is never expanded: the lookup evaluation, the named-value readers and the
// placeholder expander hand its text on unchanged, so "<%...%>" in it can
// never run a lookup, a read action or reach a stored value. The marker is the
// run-time class: a copy made through an owning holder, a lookup value or a
// value list keeps it; assigning the text to a plain CVOKString drops it, as
// configuration texts are meant to expand.
#pragma once

#include "core/strings/string.h"

class CVOKStringLiteral : public CVOKString {
  DECLARE_DYNCREATE(CVOKStringLiteral)

 public:
  CVOKStringLiteral() = default;
  CVOKStringLiteral(const CVOKStringLiteral& other) : CVOKString(other) {}
  explicit CVOKStringLiteral(const CString& text) : CVOKString(text) {}
  CVOKStringLiteral& operator=(const CVOKStringLiteral& other) {
    CVOKString::operator=(other);
    return *this;
  }
  using CVOKString::operator=;
};

// CVOKStringKeepExpanded: a stored text that keeps its expansion. When a
// named-value read of an info block expands the placeholders of a data item
// of this kind, the expanded text is written back into the item, so the next
// read finds it expanded. The kind is the mark, as for literal text: a block
// declares the item with it; assigning a text keeps the kind.
class CVOKStringKeepExpanded : public CVOKString {
  DECLARE_DYNCREATE(CVOKStringKeepExpanded)

 public:
  CVOKStringKeepExpanded() = default;
  CVOKStringKeepExpanded(const CVOKStringKeepExpanded& other) : CVOKString(other) {}
  explicit CVOKStringKeepExpanded(const CString& text) : CVOKString(text) {}
  using CVOKString::operator=;
};

// TRUE when the value is text whose placeholders may be expanded: a string
// that holds "<%" and is not literal.
BOOL VOKIsExpandableText(const CVOKObject* value);
