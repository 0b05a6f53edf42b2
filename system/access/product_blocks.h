// Installed-product information: a block that finds a product through the
// registry (an application path or a COM registration), records whether it
// was found and where its program file lies, and reads the file's version;
// the action that reads it and the conditions that ask it.
#pragma once

#include "core/binary/guid.h"
#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/block/infoblock.h"
#include "config/files/file_blocks.h"

class CZIBVOKProductInfo : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKProductInfo)

 public:
  static constexpr DWORD kClassID = 13000336;
  // How the product is found ("Type").
  static constexpr DWORD kTypeAppPath = 1;
  static constexpr DWORD kTypeComRegistration = 2;
  // The text of "Status" for a product without a version.
  static constexpr DWORD kTextNoVersion = 15000842;

  explicit CZIBVOKProductInfo(DWORD classId = kClassID);

  CZIBVOKFile& GetFile() { return m_file; }
  const CVOKString& GetSystemName() const { return m_systemName; }
  void SetSystemName(const CString& name) { m_systemName = name; }
  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  BOOL IsNotFound() const { return m_notFound.GetValue(); }
  void SetNotFound(BOOL notFound) { m_notFound.SetValue(notFound ? TRUE : FALSE); }
  const CVOKGUID& GetCLSID() const { return m_clsid; }
  void SetCLSID(const CVOKGUID& clsid) { m_clsid.Copy(clsid); }
  // TRUE once the file's path is set or the product was not found.
  BOOL IsRead() const { return (!m_file.IsPathEmpty() || IsNotFound()) ? TRUE : FALSE; }
  // The version of the product's file (read on request); FALSE with the
  // file block's errors on this block when it cannot be read.
  BOOL ReadFileVersion(mVERSION& version);

  // "Status": the product's version, or text 15000842 when there is none.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

 protected:
  CVOKGUID m_clsid;
  CVOKString m_systemName;
  mDWORD m_type{0};
  CVOKStringResource m_displayName;
  mBOOL m_notFound{FALSE};
  CZIBVOKFile m_file;
};

class CZIBVOKProductInfoOutlook : public CZIBVOKProductInfo {
  DECLARE_DYNCREATE(CZIBVOKProductInfoOutlook)

 public:
  static constexpr DWORD kClassID = 13000337;
  explicit CZIBVOKProductInfoOutlook(DWORD classId = kClassID);
};

class CZIBVOKProductInfoExchangeSystemManager : public CZIBVOKProductInfo {
  DECLARE_DYNCREATE(CZIBVOKProductInfoExchangeSystemManager)

 public:
  static constexpr DWORD kClassID = 13000338;
  explicit CZIBVOKProductInfoExchangeSystemManager(DWORD classId = kClassID);
};

// Finds the product of the input block: TRUE also when it is not installed
// ("NotFound"); a block read before is not read again.
class CZAVOKProductInfoRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKProductInfoRead)

 public:
  static constexpr DWORD kClassID = 11000262;
  explicit CZAVOKProductInfoRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 private:
  BOOL ReadAppPath(CZIBVOKProductInfo* product);
  BOOL ReadComRegistration(CZIBVOKProductInfo* product);
};

// Whether the product's file version is at least "VersionAtLeast".
class CZCVOKProductInfoVersion : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKProductInfoVersion)

 public:
  static constexpr DWORD kClassID = 14000188;
  explicit CZCVOKProductInfoVersion(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  void SetVersionAtLeast(const mVERSION& version) { m_versionAtLeast.CopyParts(version); }

 private:
  mDWORD m_type{0};
  mVERSION m_versionAtLeast;
};

// Whether the product is installed (read first).
class CZCVOKProductInfoInstalled : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKProductInfoInstalled)

 public:
  static constexpr DWORD kClassID = 14000208;
  explicit CZCVOKProductInfoInstalled(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// Whether the Exchange System Manager is installed, asked of its own product
// information whatever the input.
class CZCVOKExchangeSystemManagerInstalled : public CZCVOKProductInfoInstalled {
  DECLARE_DYNCREATE(CZCVOKExchangeSystemManagerInstalled)

 public:
  static constexpr DWORD kClassID = 14000247;
  explicit CZCVOKExchangeSystemManagerInstalled(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  CZIBVOKProductInfoExchangeSystemManager& GetProduct() { return m_product; }

 private:
  CZIBVOKProductInfoExchangeSystemManager m_product;
};
