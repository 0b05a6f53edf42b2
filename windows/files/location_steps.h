// The guide steps that choose where saved files go: a network folder or a
// web folder, and, where the step is prepared for them, the mailbox user's
// home directory or a single-share server.
#pragma once

#include "core/containers/array_ptr.h"
#include "dialog/wizard/window_step.h"

class CZIBVOKFileOptionsLocation;

class CZWGVOKFileOptionsLocationNetworkAndWebOnly : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKFileOptionsLocationNetworkAndWebOnly)

 public:
  static constexpr DWORD kClassID = 17000317;
  static constexpr DWORD kTemplate = 18620;
  static constexpr DWORD kNetworkRadio = 23754;
  static constexpr DWORD kNetworkPath = 18617;
  static constexpr DWORD kNetworkLabel = 23755;
  static constexpr DWORD kNetworkButton = 23756;
  static constexpr DWORD kWebRadio = 23758;
  static constexpr DWORD kWebAddress = 18618;
  static constexpr DWORD kWebLabel = 23759;
  static constexpr DWORD kWebButton = 23760;
  static constexpr DWORD kSingleShareNote = 23761;

  CZWGVOKFileOptionsLocationNetworkAndWebOnly();
  CZWGVOKFileOptionsLocationNetworkAndWebOnly(DWORD classId, DWORD templateId);

  const CVOKString& GetHTTPPath() const { return m_httpPath; }

  // Shows the web folder's address beside its choice.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The web folder's address again once its window was used.
  void AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value) override;

 protected:
  // The web folder's address into "HTTPPath"; FALSE (emptied) when it
  // cannot be read.
  BOOL ReadWebAddress(CZIBVOKFileOptionsLocation& location);

 private:
  CVOKString m_httpPath;
};

class CZWGVOKFileOptionsLocation : public CZWGVOKFileOptionsLocationNetworkAndWebOnly {
  DECLARE_DYNCREATE(CZWGVOKFileOptionsLocation)

 public:
  static constexpr DWORD kClassID = 17000316;
  static constexpr DWORD kTemplate = 18613;
  static constexpr DWORD kHomeRadio = 23757;
  static constexpr DWORD kSingleShareRadio = 23762;
  static constexpr DWORD kSingleShareCombo = 18619;
  static constexpr DWORD kSingleShareLabel = 23763;
  static constexpr DWORD kSingleShareText = 18616;
  static constexpr DWORD kSingleShareOther = 23766;
  static constexpr DWORD kNoSingleShareCode = 16000297;

  CZWGVOKFileOptionsLocation();
  // The step of a kind built on this one.
  explicit CZWGVOKFileOptionsLocation(DWORD classId);

  CVOKArrayPtr& GetSingleShareServers() { return m_servers; }
  const CVOKString& GetSingleShare() const { return m_singleShare; }
  void SetSingleShare(const CString& name) { m_singleShare = name; }

  // Offers the mailbox user's home directory.
  void AddHomeDirectoryChoice();
  // Offers the servers (those without a key or a name are left out) and
  // chooses the one the location names.
  BOOL SetSingleShareServers(CZIBVOKFileOptionsLocation* location, const CVOKArrayPtr& servers);

  // Choices nobody prepared stay hidden.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The single-share choice without servers is refused.
  BOOL CheckStep(CVOKObject* dialog, CVOKObject* item) override;
  // The single-share choice writes the chosen server into the location.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CVOKArrayPtr m_servers;
  CVOKString m_singleShare;
};
