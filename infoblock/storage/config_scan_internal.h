// The reading of configuration file names in a folder scan: which names
// belong to a class, the ConfigID each names and the texts of the items that
// extend it. Shared by the info block's folder scan and the associated-object
// list's.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "platform/afx/afx.h"

class CVOKInfoBlock;
class CVOKObject;

class CVOKConfigFileNames {
 public:
  // What Read made of a name.
  enum Outcome { kTaken, kSkipped, kFailed };

  // Takes the extension, the items of "ConfigFilenameAddDataItems" and their
  // widths from the prototype; the prefix is the scan's. FALSE for an empty
  // prefix, an item list that is not a string array or has no entry, or a
  // "UniqueKey" item the prototype does not have (the caller records 16000115).
  BOOL Prepare(CVOKInfoBlock& prototype, const CString& prefix);

  // Reads a file name: it must begin with the prefix and end with the
  // extension (letters compared without regard to case), its characters 9 to
  // 16 are the ConfigID (not 0), and the rest up to the extension gives the
  // item texts (each but the last as wide as its item's fixed text form, the
  // last what is left). kFailed when an item is missing or has no fixed width.
  Outcome Read(std::u16string_view name, DWORD& configId, std::vector<CString>& texts) const;

  // The start of a folder scan by the scanning block: whether the folder is
  // there, the prefix the scanner gives its entries (ConfigReadItem), Prepare
  // and the names of the folder's files. kNoFolder when the folder is not
  // there (nothing to scan); kListFailed with the errors on the scanner.
  enum Listing { kListed, kNoFolder, kListFailed };
  Listing ListFolder(CVOKInfoBlock& scanner, CVOKInfoBlock& prototype, const CString& folder, CVOKArrayString& names);

  const CVOKArrayString& AddItems() const { return m_addItems; }
  BOOL HasAddItems() const { return m_addItems.GetCount() > 0 ? TRUE : FALSE; }
  // TRUE when "UniqueKey" is one of the items.
  BOOL IsKeyed() const { return m_keyed; }
  // The text of "UniqueKey" among the texts Read gave; empty when none.
  CString KeyText(const std::vector<CString>& texts) const;

  // Whether a block stands for a file already: by its "UniqueKey" (the
  // prototype's item, loaded from the name) for keyed names, else by its
  // ConfigID.
  using KnownKey = std::function<bool(const CVOKObject& key)>;
  using KnownConfigID = std::function<bool(DWORD configId)>;
  // Takes a file no block stands for yet; FALSE stops the walk.
  using TakeFile = std::function<BOOL(std::u16string_view name, DWORD configId, const std::vector<CString>& texts)>;
  // Walks the names ListFolder gave, in order, and hands take each file of
  // the class that no block stands for yet, passing over names without a
  // key text and another process's new block not saved yet (an empty
  // placeholder in the folder). FALSE when a name fails to read, a key text
  // does not load, or take stopped the walk.
  BOOL WalkNewFiles(const CVOKArrayString& names, const CString& folder, const KnownKey& knownKey,
                    const KnownConfigID& knownConfigId, const TakeFile& take) const;

 private:
  CVOKInfoBlock* m_prototype = nullptr;
  CString m_prefix;
  CString m_extension;
  CVOKArrayString m_addItems;
  BOOL m_keyed = FALSE;
};

// TRUE for a file that is there and holds no byte: the place a new block's
// ConfigID keeps (created exclusively) until the block saves over it.
BOOL VOKIsEmptyConfigPlaceholder(const CString& path);
