// What the fuzz targets share: texts made of the fuzzer's bytes, a choice
// among classes, and the round-trip check of persisted text forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/object.h"
#include "core/strings/string.h"

// The bytes as UTF-16 code units, little-endian; an odd last byte is dropped.
inline std::u16string FuzzUtf16(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return text;
}

[[noreturn]] inline void FuzzFail(const char* what, const char* className) {
  std::fprintf(stderr, "%s: %s\n", className, what);
  std::abort();
}

inline std::unique_ptr<CVOKObject> FuzzCreate(const CRuntimeClass* runtimeClass) {
  CObject* created = runtimeClass->CreateObject();
  if (created == nullptr) FuzzFail("not creatable", runtimeClass->m_lpszClassName);
  return std::unique_ptr<CVOKObject>(static_cast<CVOKObject*>(created));
}

// A value of the class reads the text (whether the reader accepts all of it
// or not); when the value writes its persisted text, that text must read back
// fully and write itself again unchanged. Answers the value.
inline std::unique_ptr<CVOKObject> FuzzCheckTextRoundTrip(const CRuntimeClass* runtimeClass, const CVOKString& text) {
  std::unique_ptr<CVOKObject> value = FuzzCreate(runtimeClass);
  value->LoadFromText(text);
  CVOKString written;
  if (!value->SaveToText(written)) return value;  // the writer refuses what its form cannot carry
  std::unique_ptr<CVOKObject> again = FuzzCreate(runtimeClass);
  if (!again->LoadFromText(written)) FuzzFail("its written text does not read back", runtimeClass->m_lpszClassName);
  CVOKString rewritten;
  if (!again->SaveToText(rewritten)) FuzzFail("the value read back cannot be written", runtimeClass->m_lpszClassName);
  if (rewritten.GetCString() != written.GetCString()) {
    FuzzFail("the value read back writes another text", runtimeClass->m_lpszClassName);
  }
  return value;
}

// The first byte picks one of the classes, the rest is the text.
template <size_t N>
inline void FuzzTextForms(const CRuntimeClass* const (&classes)[N], const uint8_t* data, size_t size) {
  if (size < 1) return;
  const CRuntimeClass* runtimeClass = classes[data[0] % N];
  FuzzCheckTextRoundTrip(runtimeClass, CVOKString(CString(FuzzUtf16(data + 1, size - 1))));
}
