// Internet files against a private http server on 127.0.0.1: opening,
// existence by status, reading in chunks, time-outs and broken answers.
#include "system/access/internet.h"

#include <gtest/gtest.h>

#include <string>

#include "config/lookup/lookup.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/errors/error_list.h"
#include "testsupport/local_http_server.h"
#include "platform/win32/errors.h"
#include "system/classes.h"

namespace {

using testing_http::Answer;
using testing_http::LocalHttpServer;
using testing_http::Route;

CZIBVOKInternet* g_internet = nullptr;

CVOKInfoBlock* AppWideInternet(const CRuntimeClass* runtimeClass) {
  return runtimeClass == RUNTIME_CLASS(CZIBVOKInternet) ? g_internet : nullptr;
}

std::string Bytes(CVOKBinary& data) {
  return std::string(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetSize()));
}

class InternetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    platform::SetInternetDefaultTimeouts(300, 300);
    g_internet = &m_internet;
    m_previous = LookupEnvironment().appWideObject;
    LookupEnvironment().appWideObject = &AppWideInternet;
  }
  void TearDown() override {
    LookupEnvironment().appWideObject = m_previous;
    g_internet = nullptr;
    platform::SetInternetDefaultTimeouts(kInternetDefaultConnectTimeoutMs, kInternetDefaultReceiveTimeoutMs);
  }

  void SetUrl(CZIBVOKInternetFile& file, const std::string& path) { file.SetFullPath(CString(m_server.UrlW(path))); }

  CZIBVOKInternet m_internet;
  LocalHttpServer m_server;
  CVOKInfoBlock* (*m_previous)(const CRuntimeClass*) = nullptr;
};

TEST_F(InternetFileTest, OpeningAnExistingUrlKeepsItsHandleAndReadsTheContentInChunks) {
  std::string body(200000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  m_server.Add("/data.bin", Answer(200, body));
  CZIBVOKInternetFile file;
  SetUrl(file, "/data.bin");

  CZAVOKInternetFileOpen open;
  ASSERT_TRUE(open.Run(&file, FALSE));
  EXPECT_TRUE(file.IsInterfaceOpen());
  EXPECT_TRUE(m_internet.IsInterfaceOpen());
  const int requests = m_server.RequestCount();
  ASSERT_TRUE(open.Run(&file, FALSE));  // already open: nothing asked
  EXPECT_EQ(m_server.RequestCount(), requests);

  CZAVOKInternetFileRead read;
  ASSERT_TRUE(read.Run(&file, FALSE));
  EXPECT_EQ(Bytes(file.GetData()), body);
  // Filled data is not read again.
  CZIBVOKInternetFile again;
  SetUrl(again, "/data.bin");
  const BYTE one = 1;
  again.GetData().Append(&one, 1);
  ASSERT_TRUE(read.Run(&again, FALSE));
  EXPECT_EQ(m_server.RequestCount(), requests);
  EXPECT_EQ(again.GetData().GetSize(), 1);
}

TEST_F(InternetFileTest, NotFoundAndOtherStatuses) {
  m_server.Add("/gone", Answer(404, "none"));
  m_server.Add("/error", Answer(500, "oops"));
  m_server.Add("/moved", Answer(302, "", "Location: /here\r\n"));
  m_server.Add("/here", Answer(200, "here"));

  CZIBVOKInternetFile gone;
  SetUrl(gone, "/gone");
  CZAVOKInternetFileOpen open;
  EXPECT_FALSE(open.Run(&gone, FALSE));
  EXPECT_TRUE(open.IsLastError(404, VOK_CODETYPE_HTTP));
  EXPECT_FALSE(gone.IsInterfaceOpen());

  CZCVOKInternetFileExists exists;
  BOOL found = TRUE;
  EXPECT_TRUE(exists.Evaluate(&gone, found));
  EXPECT_FALSE(found);

  CZIBVOKInternetFile broken;
  SetUrl(broken, "/error");
  CZCVOKInternetFileExists brokenExists;
  EXPECT_FALSE(brokenExists.Evaluate(&broken, found));
  EXPECT_TRUE(brokenExists.IsLastError(500, VOK_CODETYPE_HTTP));
  EXPECT_EQ(HttpStatusErrorCode(500), 16000244u);

  CZIBVOKInternetFile moved;
  SetUrl(moved, "/moved");
  CZAVOKInternetFileRead read;
  ASSERT_TRUE(read.Run(&moved, FALSE));
  EXPECT_EQ(Bytes(moved.GetData()), "here");
}

TEST_F(InternetFileTest, PathsThatAreNoInternetUrlsAreRefused) {
  CZAVOKInternetFileOpen open;
  for (const char16_t* path : {u"file://C:/x.txt", u"C:\\x.txt", u""}) {
    CZIBVOKInternetFile file;
    file.SetFullPath(CString(path));
    EXPECT_FALSE(open.Run(&file, FALSE));
    EXPECT_TRUE(open.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
  }
  // Capital scheme letters are accepted.
  m_server.Add("/caps", Answer(200, "ok"));
  CZIBVOKInternetFile caps;
  std::u16string url = m_server.UrlW("/caps");
  url.replace(0, 4, u"HTTP");
  caps.SetFullPath(CString(url));
  EXPECT_TRUE(open.Run(&caps, FALSE));
  // Without the application's internet block nothing opens.
  g_internet = nullptr;
  CZIBVOKInternetFile orphan;
  SetUrl(orphan, "/caps");
  EXPECT_FALSE(open.Run(&orphan, FALSE));
}

TEST_F(InternetFileTest, SilentAndBrokenServersFailWithinTheTimeOut) {
  Route silent = Answer(200, "never");
  silent.delayMs = -1;
  m_server.Add("/silent", silent);
  Route cut = Answer(200, std::string(100000, 'c'));
  cut.closeAfter = 70000;
  m_server.Add("/cut", cut);

  CZIBVOKInternetFile slow;
  SetUrl(slow, "/silent");
  CZAVOKInternetFileOpen open;
  EXPECT_FALSE(open.Run(&slow, FALSE));
  EXPECT_TRUE(open.IsLastError(ERROR_INTERNET_TIMEOUT, VOK_CODETYPE_WIN32));

  CZIBVOKInternetFile broken;
  SetUrl(broken, "/cut");
  CZAVOKInternetFileRead read;
  EXPECT_FALSE(read.Run(&broken, FALSE));
  EXPECT_TRUE(read.HasErrorCode(ERROR_INTERNET_CONNECTION_ABORTED));
  // The server's status line joins the error as its response text.
  ASSERT_GT(read.GetErrorCount(), 1);
  EXPECT_EQ(read.GetLastErrorRecord()->GetCodeType(), VOK_CODETYPE_INTERNET);
}

}  // namespace
