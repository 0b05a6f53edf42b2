// Searches and tests of text that ignore the case of the ASCII letters: A-Z
// and a-z are one, every other code unit stands for itself (the system's
// names, keys, markers and path parts compare this way).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// TRUE when the text starts (ends) with the prefix (suffix); an empty prefix
// or suffix is always there.
bool VOKStartsWithNoCase(std::u16string_view text, std::u16string_view prefix);
bool VOKEndsWithNoCase(std::u16string_view text, std::u16string_view suffix);

// The first position at or after `from` where the needle stands; npos when
// it stands nowhere there, and for an empty needle.
size_t VOKFindNoCase(std::u16string_view text, std::u16string_view needle, size_t from = 0);

// The text with A-Z turned into a-z: the key under which texts that compare
// alike are kept alike.
std::u16string VOKFoldedAscii(std::u16string_view text);
