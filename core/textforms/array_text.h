// The persisted text form of arrays (CVOKArray::SaveToText / LoadFromText).
//
// Current form: U+E144, then the elements' persisted texts separated by
// U+EF56; no escaping, no count. The writer refuses (FALSE, target string
// unchanged) what the form cannot carry: an element text holding U+EF56 (a
// nested array of two or more elements is one) and an array of one element
// whose text is empty (it would read back as an empty array).
//
// Older form, read only: an optional "!#7&@" prefix, elements separated by
// "$%@!", each optionally enclosed in "^$#@". Any text that does not start
// with U+E144 is read in this form.
//
// The reader works on a copy of the given text, skips a piece that the
// element class or the array refuses, goes on with the next pieces and
// answers FALSE at the end.
#pragma once

inline constexpr char16_t kVOKArrayTextStart = u'\uE144';
inline constexpr char16_t kVOKArrayTextSeparator = u'\uEF56';
inline constexpr char16_t kVOKArrayLegacyPrefix[] = u"!#7&@";
inline constexpr char16_t kVOKArrayLegacySeparator[] = u"$%@!";
inline constexpr char16_t kVOKArrayLegacyWrapper[] = u"^$#@";
