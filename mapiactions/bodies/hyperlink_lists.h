// Working with the hyperlinks of a body: the processes that run their
// actions for each hyperlink of an RTF text or of a message's body, and
// reading and testing the file a hyperlink points to.
#pragma once

#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/action_process.h"
#include "system/access/internet.h"
#include "system/files/file_actions.h"
#include "system/filesystem/file_existence.h"

#include <string_view>

// TRUE for a link to be reached over the internet (ftp, http or https).
bool VOKIsInternetLink(std::u16string_view link);

// Runs its actions for each hyperlink of the input RTF text ("RTF.RTFHyperlinks",
// filled by the hyperlink scan when it is first stepped into).
class CZPVOKRTFHyperlinks : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKRTFHyperlinks)

 public:
  static constexpr DWORD kClassID = 12000094;
  explicit CZPVOKRTFHyperlinks(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;

 protected:
  // The lookup from the input to the hyperlink list.
  virtual const char16_t* GetHyperlinksLookup() const { return u"RTF.RTFHyperlinks"; }
};

// The same over the hyperlinks of a message's body
// ("MailMessage.Body.RTFHyperlinks").
class CZPVOKMapiMessageBodyHyperlinks : public CZPVOKRTFHyperlinks {
  DECLARE_DYNCREATE(CZPVOKMapiMessageBodyHyperlinks)

 public:
  static constexpr DWORD kClassID = 12000093;
  explicit CZPVOKMapiMessageBodyHyperlinks(DWORD classId = kClassID);

 protected:
  const char16_t* GetHyperlinksLookup() const override { return u"MailMessage.Body.RTFHyperlinks"; }
};

// Reads the file a hyperlink points to into the hyperlink's "Data": an
// "http://", "https://" or "ftp://" link (any case) through the internet
// file read, any other through the file read.
class CZAVOKRTFHyperlinkFileRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKRTFHyperlinkFileRead)

 public:
  static constexpr DWORD kClassID = 11000228;
  explicit CZAVOKRTFHyperlinkFileRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  CZAVOKInternetFileRead& GetInternetFileRead() { return m_internetRead; }

 private:
  CZAVOKInternetFileRead m_internetRead;
  CZAVOKFileRead m_fileRead;
};

// Whether the file a hyperlink points to exists: a "file://" link through
// the file test, an "http://", "https://" or "ftp://" link through the
// internet file test (any case); any other link fails (16000115).
class CZCVOKRTFHyperlinkFileExists : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKRTFHyperlinkFileExists)

 public:
  static constexpr DWORD kClassID = 14000153;
  explicit CZCVOKRTFHyperlinkFileExists(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

 private:
  CZCVOKInternetFileExists m_internetExists;
  CZCVOKFileExists m_fileExists;
};
