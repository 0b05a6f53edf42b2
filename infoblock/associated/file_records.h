// Associated-object records of files: the record of a file-system object
// (its full path and name) and the record of a file (with its size and times).
//
// The info blocks these records stand for are the file-system blocks of a
// higher layer ("CZIBVOKFileObject", "CZIBVOKFile"), recognised by class
// name and written through their data items by name.
#pragma once

#include "core/strings/literal.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/associated/associated.h"

// A file-system object: "FullPath" and "Name".
class CZIBVOKFileObjectAssociated : public CVOKInfoBlockAssociated {
  DECLARE_DYNCREATE(CZIBVOKFileObjectAssociated)

 public:
  CZIBVOKFileObjectAssociated() = default;

  // The names of every associated record, then "FullPath", "Name".
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  BOOL Clear() override;
  // The full path, as the file-object block's unique key is its path.
  const CVOKObject* GetUniqueKey() const override { return &m_fullPath; }
  // With another file-object record: when both are kinds with unique keys
  // of their own that are not empty, outcome is the keys' equality; else,
  // when both full paths are not empty, their equality (exact, then
  // ignoring ASCII case). TRUE when an outcome was set; FALSE, outcome
  // untouched, for another kind of object or records with neither keys nor
  // paths.
  BOOL Compare(const CVOKObject* other, int& outcome) const override;
  // The full path with A-Z folded, while the record's key is its full path
  // and the path is not empty (Compare then compares the paths); FALSE for
  // a kind with a key of its own.
  BOOL GetMatchKey(std::u16string& out) const override;
  // For a file-system object block: its "FullPath" := the record's. FALSE,
  // writing nothing, for a null block or a block of another class.
  BOOL SetFromInfoBlock(CVOKInfoBlock* block) override;

  // Names found on disk or received: literal, never expanded.
  CVOKStringLiteral m_fullPath;
  CVOKStringLiteral m_name;
};

// A file: adds "Size", "CreationTime", "LastModified" and "ExtraData".
class CZIBVOKFileAssociated : public CZIBVOKFileObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKFileAssociated)

 public:
  CZIBVOKFileAssociated() = default;

  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  BOOL Clear() override;
  // For a file block: its "Size" and "CreationTime", then "FullPath". FALSE,
  // writing nothing, for a null block or a block of another class.
  BOOL SetFromInfoBlock(CVOKInfoBlock* block) override;

  mSIZE m_size;
  CVOKTime m_creationTime;
  CVOKTime m_lastModified;
  mDWORD m_extraData;
};
