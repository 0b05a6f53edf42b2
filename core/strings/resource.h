// Resource strings: texts that name resource texts by placeholders, expanded
// through the application's resources in their language.
//
// A resource placeholder is "<%Resource=" + the decimal text ID + "%>". Until
// expanded, a CVOKStringResource is a CVOKString in every respect.
#pragma once

#include "core/strings/string.h"

class mDWORD;

// The text ID whose text the general failure records itself with; loading it
// without resources records nothing.
constexpr DWORD kGeneralFailureTextID = 16000115;

// The placeholder naming the text ID ("<%Resource=15000123%>").
CVOKString MakeResourcePlaceholder(DWORD textId);

// FALSE for the ID 0, without an application or without its resources;
// otherwise TRUE when the resources hold a text for the ID.
BOOL IsKnownTextID(DWORD textId);

class CVOKStringResource : public CVOKString {
  DECLARE_DYNCREATE(CVOKStringResource)

 public:
  CVOKStringResource() = default;
  CVOKStringResource(const CVOKString& other) : CVOKString(other) {}  // NOLINT: a copy of the text
  CVOKStringResource(const CVOKStringResource& other) : CVOKString(other) {}
  // The placeholder of the ID.
  explicit CVOKStringResource(DWORD textId);
  explicit CVOKStringResource(const mDWORD& textId);
  CVOKStringResource& operator=(const CVOKStringResource& other) = default;
  using CVOKString::operator=;

  // The text becomes the characters up to the terminator (null: empty).
  virtual BOOL SetText(LPCWSTR text);
  // The text becomes the placeholder of the ID (not checked; 0 allowed).
  virtual BOOL SetResourceID(DWORD textId);
  virtual BOOL SetString(const CVOKString& other);
  virtual BOOL SetCString(const CString& text);
  // Appends the placeholder of the ID.
  virtual BOOL AppendResourceID(DWORD textId);
  virtual BOOL AppendString(const CVOKString& other);

  // Replaces the text by its expansion against the context (line breaks
  // become "<br>" with the HTML flag). Without resources, or when the
  // expansion fails, FALSE with the text unchanged and the error block (when
  // given) recording the failure.
  BOOL Expand(const CVOKObject* context, CVOKObject* errorBlock, BOOL html);
};
