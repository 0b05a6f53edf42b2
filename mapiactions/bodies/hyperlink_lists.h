// Working with the hyperlinks of a body: the processes that run their
// actions for each hyperlink of an RTF text or of a message's body, and
// reading and testing the file a hyperlink points to.
#pragma once

#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/action_process.h"
#include "system/access/internet.h"
#include "config/files/file_actions.h"
#include "config/filesystem/file_existence.h"

#include <string>
#include <string_view>
#include <vector>

class CZIBVOKRTFHyperlink;

// TRUE for a link to be reached over the internet (ftp, http or https).
bool VOKIsInternetLink(std::u16string_view link);

// The path below a web folder that the rest of a web link (after the
// folder's address and "/") names, in the system's form ("\" between its
// steps, escapes decoded as UTF-8); false for a rest with a query, a
// fragment, a backslash, a bad or encoded separator, a control character or
// ":", or an empty, "." or ".." step.
bool VOKWebLinkRestToPath(std::u16string_view rest, std::u16string& path);

// Where a link of a body may be followed. A body's link is outside input (a
// sender can copy the program's notice and its links), so it is followed
// only to a file the system itself stored:
// - the places are the storage locations configured in the tree the asking
//   block runs in: the network folder of each location, and the web folder
//   (its http address and its folder on disk) of a location that stores
//   there, and what a save action adds for its location (the single share);
// - a web link must name a file below one of those http addresses (the
//   scheme, server and folder equal ignoring case, then "/"), with no query,
//   fragment, encoded separator, "." or ".." step; it names the same file
//   below the web folder's folder on disk;
// - any other link names a path (a "file://" link without its scheme) that
//   must lie inside one of the folders, with "..", "." and symbolic links
//   resolved;
// - when the link lies in a message, the file's access list must grant the
//   message's owner (the SID of its "MailObjectSource").
// FALSE with ERROR_ACCESS_DENIED recorded on the asking block otherwise (or
// the error that kept the file from being checked). path is the file on
// disk, folders the folders it must lie in when it is opened.
struct VOKStoredLink {
  std::u16string path;
  std::vector<std::u16string> folders;
};
BOOL VOKStoredLinkCheck(CVOKInfoBlock& asking, CZIBVOKRTFHyperlink& link, VOKStoredLink& stored);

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
// file read, any other from the file itself; only a file the system stored
// (VOKStoredLinkCheck), else nothing is asked and it fails.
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
// internet file test (any case); any other link fails (16000115). A link
// that names no file the system stored (VOKStoredLinkCheck) is asked
// nothing and fails.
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
