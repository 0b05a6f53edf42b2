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
//
// The store holds one live secret per password: a rewrite of a file runs in a
// VOKSecretRewrite made with the references the file held, so an unchanged
// password keeps its reference, and the secrets of references the new file
// no longer holds (a changed password) are removed once it is written. A
// deleted file takes its secrets with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The secret references a text holds, each once, in their order.
std::vector<std::u16string> VOKFindSecretReferences(std::u16string_view text);
// Removes the stored secrets of the references; unknown ones are skipped.
void VOKDeleteSecrets(const std::vector<std::u16string>& references);

// One rewrite of a file that holds secret references, on the calling thread.
// While it is the thread's innermost rewrite, VOKProtectSecretText gives a
// secret that one of the references already stands for that reference
// instead of storing it again. `previous` are the references of the file
// being replaced; `shared` those of another file that may be reused but are
// not this file's to remove. Commit() once the new file is written removes
// the secrets of the previous references it no longer holds; a rewrite that
// ends without Commit() (the write failed) removes the secrets it stored.
class VOKSecretRewrite {
 public:
  explicit VOKSecretRewrite(std::vector<std::u16string> previous,
                            std::vector<std::u16string> shared = std::vector<std::u16string>());
  ~VOKSecretRewrite();
  VOKSecretRewrite(const VOKSecretRewrite&) = delete;
  VOKSecretRewrite& operator=(const VOKSecretRewrite&) = delete;

  void Commit();
  // The thread's innermost rewrite, or null.
  static VOKSecretRewrite* Current();

  // A reference that stands for the secret, or empty.
  std::u16string FindReference(std::u16string_view secret);
  // Notes a reference the new file holds; `stored` when this rewrite made it.
  void NoteUsed(const std::u16string& reference, bool stored);

 private:
  std::vector<std::u16string> m_previous;
  std::vector<std::u16string> m_shared;
  std::vector<std::u16string> m_used;
  std::vector<std::u16string> m_stored;
  VOKSecretRewrite* m_outer = nullptr;
  bool m_committed = false;
};
