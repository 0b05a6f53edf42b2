// Brings the display names of directory objects and directory records in a
// block up to date with the directory's "displayName".
#pragma once

#include "core/strings/string.h"
#include "core/values.h"
#include "directory/actions/object_actions.h"
#include "directory/objects/ad_object.h"
#include "infoblock/rules/action.h"

// Refreshes the block it runs on, every data-item value of that block, and
// each record of a value that is an associated-object list: a directory
// object or record whose name in the directory differs takes that name, and
// the changed flag tells whether any did. A name that cannot be read is left
// as it is.
class CZAVOKInfoBlockDisplayNamesRefresh : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockDisplayNamesRefresh)

 public:
  static constexpr DWORD kClassID = 11000364;
  explicit CZAVOKInfoBlockDisplayNamesRefresh(DWORD classId = kClassID);
  ~CZAVOKInfoBlockDisplayNamesRefresh() override;
  BOOL Execute(CVOKObject* object) override;

  // One step: the object (a directory object or record) takes its name from
  // the directory; FALSE for anything else or when the name cannot be read.
  BOOL RefreshObjectDisplayName(CVOKObject* object, BOOL* changed);
  BOOL IsChanged() const { return m_changed.GetValue(); }

 private:
  mBOOL m_changed{FALSE};
  CZIBVOKADObject m_object;
  CZAVOKADObjectOpen m_open;
  CZAVOKADObjectPropRead m_read;
  CZIBVOKADProp m_prop;
  CVOKString m_attribute{CString(u"displayName")};
};

class CZAVOKInfoBlockConfigDisplayNamesRefresh : public CZAVOKInfoBlockDisplayNamesRefresh {
  DECLARE_DYNCREATE(CZAVOKInfoBlockConfigDisplayNamesRefresh)

 public:
  static constexpr DWORD kClassID = 11000365;
  explicit CZAVOKInfoBlockConfigDisplayNamesRefresh(DWORD classId = kClassID);
};

class CZAVOKInfoBlockConfigsDisplayNamesRefresh : public CZAVOKInfoBlockConfigDisplayNamesRefresh {
  DECLARE_DYNCREATE(CZAVOKInfoBlockConfigsDisplayNamesRefresh)

 public:
  static constexpr DWORD kClassID = 11000366;
  explicit CZAVOKInfoBlockConfigsDisplayNamesRefresh(DWORD classId = kClassID);
};
