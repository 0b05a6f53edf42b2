// Internet files: the application-wide internet session, files addressed by
// ftp, http and https URLs, the actions that open the session, open a URL
// and read its content, and the condition that tells by the HTTP status
// whether a URL exists.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "config/files/file_blocks.h"

// The internet session of the application ("Interface"); kept as an
// application-wide object.
class CZIBVOKInternet : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKInternet)

 public:
  static constexpr DWORD kClassID = 13000303;
  explicit CZIBVOKInternet(DWORD classId = kClassID);

  mHINTERNET& GetInterface() { return m_interface; }
  BOOL IsInterfaceOpen() const override { return m_interface.IsEmpty() ? FALSE : TRUE; }

 private:
  mHINTERNET m_interface;
};

// A file whose "FullPath" is a URL; its "Interface" is the open URL handle
// and its "Data" the content once read.
class CZIBVOKInternetFile : public CZIBVOKFile {
  DECLARE_DYNCREATE(CZIBVOKInternetFile)

 public:
  static constexpr DWORD kClassID = 11000225;
  explicit CZIBVOKInternetFile(DWORD classId = kClassID);

  mHINTERNET& GetUrlHandle() { return m_urlHandle; }
  BOOL IsInterfaceOpen() const override { return m_urlHandle.IsEmpty() ? FALSE : TRUE; }

 private:
  mHINTERNET m_urlHandle;
};

// Opens the application's internet session once.
class CZAVOKInternetOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInternetOpen)

 public:
  static constexpr DWORD kClassID = 11000224;
  explicit CZAVOKInternetOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Opens an internet file's URL, keeping the handle when the URL exists
// (HTTP 200); 404 closes it again and fails with the status error.
class CZAVOKInternetFileOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInternetFileOpen)

 public:
  static constexpr DWORD kClassID = 11000226;
  explicit CZAVOKInternetFileOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Reads an internet file's content into "Data" (unless it holds bytes).
// The content held in memory has a size limit and the whole read a time
// limit: a server that sends more, or for longer, fails the read with a text
// error naming the URL (with ERROR_FILE_TOO_LARGE or
// ERROR_INTERNET_TIMEOUT), and "Data" is left empty.
class CZAVOKInternetFileRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInternetFileRead)

 public:
  static constexpr DWORD kClassID = 11000227;
  // The size of one read.
  static constexpr DWORD kChunk = 64000;
  // The limits a read starts with: 256 MiB and 10 minutes.
  static constexpr DWORD64 kDefaultMaxBytes = 256ull * 1024 * 1024;
  static constexpr DWORD kDefaultMaxMs = 10 * 60 * 1000;
  explicit CZAVOKInternetFileRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  void SetLimits(DWORD64 maxBytes, DWORD maxMs) {
    m_maxBytes = maxBytes;
    m_maxMs = maxMs;
  }

 private:
  DWORD64 m_maxBytes = kDefaultMaxBytes;
  DWORD m_maxMs = kDefaultMaxMs;
};

// TRUE when the URL answers 200, FALSE when it answers 404; any other
// status fails with its status error.
class CZCVOKInternetFileExists : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInternetFileExists)

 public:
  static constexpr DWORD kClassID = 14000151;
  explicit CZCVOKInternetFileExists(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

 private:
  CZAVOKInternetFileOpen m_open;
};
