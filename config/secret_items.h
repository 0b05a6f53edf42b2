// Secret items ("Password") of info blocks and the machine's protected
// store.
//
// A secret item is never written to a configuration file, log or record in
// the clear: the configuration writer (config/xml/block_xml.cpp) stores the
// item's reference instead, made by VOKProtectSecretText, and the reader
// turns a reference back into the text with VOKRevealSecretText. The reference has the form
//     {VOKSECRET:<32 lower-case hexadecimal digits>}
// (platform/security/secrets.h); the secret itself lies encrypted in the
// machine database under the machine key. A block copied for a request or a
// report has its secret items emptied (VOKClearSecretItems).
#pragma once

#include "core/strings/string.h"

class CVOKInfoBlock;

// TRUE for the names of items that hold secrets ("Password", ignoring case).
BOOL VOKIsSecretItemName(const CString& name);
// Stores the text in the protected store and gives its reference. An empty
// text gives an empty reference and stores nothing; a text that is a
// reference already is kept as it is. Failures go to the block.
BOOL VOKProtectSecretText(CVOKInfoBlock* block, const CVOKString& text, CVOKString& reference);
// The text a reference stands for; a stored text that is not a reference
// (an older file) is given as it stands. Failures go to the block.
BOOL VOKRevealSecretText(CVOKInfoBlock* block, const CVOKString& stored, CVOKString& text);
// Empties the secret items of the block and of its sub-blocks.
void VOKClearSecretItems(CVOKInfoBlock* block);
