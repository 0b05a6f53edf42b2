// Mail profiles and their message services: a free random profile name,
// creating and deleting a profile, opening its message-service
// administration, and creating and configuring a message service, among
// them an archive file's.
#pragma once

#include "infoblock/rules/action.h"

class CZIBVOKMapiProfile;

// Names the profile (which must have no name yet) "VOKS" + the product code
// + 16 hexadecimal digits of a random number below 2^32, a name no profile
// and no deleted profile has.
class CZAVOKMapiProfileNameRandomCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiProfileNameRandomCreate)

 public:
  static constexpr DWORD kClassID = 11000263;
  explicit CZAVOKMapiProfileNameRandomCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKMapiProfileCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiProfileCreate)

 public:
  static constexpr DWORD kClassID = 11000100;
  explicit CZAVOKMapiProfileCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKMapiProfileDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiProfileDelete)

 public:
  static constexpr DWORD kClassID = 11000102;
  explicit CZAVOKMapiProfileDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Opens the profile's message-service administration into its "Interface".
class CZAVOKMapiProfileMsgServiceAdminOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiProfileMsgServiceAdminOpen)

 public:
  static constexpr DWORD kClassID = 11000101;
  explicit CZAVOKMapiProfileMsgServiceAdminOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a service description, destination a profile: creates the service
// and stores the UID of the one service that is new in the profile's
// service table (16000128 unless exactly one is).
class CZAVOKMapiProfileMsgServiceCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiProfileMsgServiceCreate)

 public:
  static constexpr DWORD kClassID = 11000103;
  explicit CZAVOKMapiProfileMsgServiceCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a service description with its UID and its property list,
// destination a profile: configures the service with the properties.
class CZAVOKMapiProfileMsgServiceConfigure : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiProfileMsgServiceConfigure)

 public:
  static constexpr DWORD kClassID = 11000105;
  explicit CZAVOKMapiProfileMsgServiceConfigure(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source an archive file, destination a profile: adds the archive service
// with the file's name and path, and the profile's password when it has one.
class CZAVOKMapiProfileMsgServiceCreatePST : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiProfileMsgServiceCreatePST)

 public:
  static constexpr DWORD kClassID = 11000106;
  explicit CZAVOKMapiProfileMsgServiceCreatePST(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
