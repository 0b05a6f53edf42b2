// The records of mail folders and public folders in lists: a mail-object
// record (its "EntryID" and the record's own values) of a kind of its own.
#pragma once

#include "mapi/objects/mapi_object.h"

// The record of a mail folder.
class CZIBVOKMapiFolderAssociated : public CZIBVOKMapiObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiFolderAssociated)

 public:
  static constexpr DWORD kClassID = 13000397;
  CZIBVOKMapiFolderAssociated() = default;
};

// The record of a public folder.
class CZIBVOKMapiPublicFolderAssociated : public CZIBVOKMapiFolderAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiPublicFolderAssociated)

 public:
  static constexpr DWORD kClassID = 13000374;
  CZIBVOKMapiPublicFolderAssociated() = default;
};
