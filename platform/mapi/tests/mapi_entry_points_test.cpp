// The entry points beside the session: all fifteen names the loading code
// binds, the compressed-RTF stream wrapper, RTF synchronisation and the stub
// library's component path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/stream.h"
#include "platform/loader/loader.h"
#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/win32/handles.h"

namespace mapi_entry_points_tests {

// Every test here doubles as a leak check: the counts of live buffers and objects taken before the
// body must match those after it, so a test has to release each stream and free each buffer it
// obtains.
class MapiEntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration comes first because the tests look the library up by name, and because whatever
    // it leaves alive then belongs to the baseline counts.
    platform::RegisterMapiModule();
    m_buffers = platform::MapiLiveBuffers();
    m_objects = platform::MapiLiveObjects();
  }
  void TearDown() override {
    platform::ClearMapiFaults();
    EXPECT_EQ(platform::MapiLiveBuffers(), m_buffers);
    EXPECT_EQ(platform::MapiLiveObjects(), m_objects);
  }

  // Reading starts at the stream's current position, so callers seek to the start before they look
  // at a stream again. A failed read ends the loop just as the end of the data does. The stream is
  // not released here.
  static std::string ReadAll(IStream* stream) {
    std::string bytes;
    char buffer[100];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) bytes.append(buffer, read);
    return bytes;
  }

 private:
  ULONG m_buffers = 0;
  ULONG m_objects = 0;
};

TEST_F(MapiEntryPointsTest, EveryNameTheLoadingCodeBindsIsThere) {
  HMODULE module = LoadLibraryW(u"MSMAPI32.DLL");
  ASSERT_NE(module, nullptr);
  // The @ suffix is part of the name looked up. In the stdcall convention it gives the bytes of
  // arguments on 32-bit Windows, so WrapCompressedRTFStream@12 stands for three arguments of four
  // bytes.
  for (const char* name :
       {"MAPIInitialize", "MAPIUninitialize", "MAPILogonEx", "MAPIAdminProfiles", "MAPIFreeBuffer",
        "MAPIAllocateBuffer", "MAPIAllocateMore", "MAPIGetDefaultMalloc@0", "FreePadrlist@4", "FreeProws@4", "RTFSync",
        "WrapCompressedRTFStream@12", "OpenIMsgOnIStg@44", "OpenIMsgSession@12", "CloseIMsgSession@4"}) {
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(MapiEntryPointsTest, TheStubLibraryNamesTheServiceInformationFile) {
  HMODULE stub = LoadLibraryW(u"mapistub.dll");
  ASSERT_NE(stub, nullptr);
  FARPROC entry = GetProcAddress(stub, "FGetComponentPath");
  ASSERT_NE(entry, nullptr);
  BOOL (*find)(LPCSTR, LPSTR, LPSTR, DWORD, BOOL) = nullptr;
  // Copying the pointer's bits avoids a cast between unrelated function types. It needs both
  // pointers to have the same size.
  std::memcpy(&find, &entry, sizeof find);
  char path[260] = "x";
  ASSERT_TRUE(find("{473FF9A0-D659-11D1-A4B2-006008AF820E}", nullptr, path, sizeof path, TRUE));
  EXPECT_STREQ(path, "C:\\Windows\\system32\\MAPISVC.INF");
  // This identifier differs from the known one only in its last digit, F for E, so a match on a
  // prefix would fail the test.
  EXPECT_FALSE(find("{473FF9A0-D659-11D1-A4B2-006008AF820F}", nullptr, path, sizeof path, TRUE));
  // The path has 31 characters and needs 32 bytes with its terminator. With room for 10 the call
  // must fail, not shorten the path.
  EXPECT_FALSE(find("{473FF9A0-D659-11D1-A4B2-006008AF820E}", nullptr, path, 10, TRUE)) << "a buffer too small";
  EXPECT_TRUE(FreeLibrary(stub));
}

TEST_F(MapiEntryPointsTest, TheWrapperReadsAndWritesCompressedRtf) {
  const std::string rtf = "{\\rtf1\\ansi\\deff0 Hello, hello, hello world}";
  const std::string compressed = platform::CompressRtf(rtf);
  IStream* property = nullptr;
  ASSERT_EQ(platform::CreateMemoryStream(compressed.data(), compressed.size(), &property), S_OK);
  IStream* text = nullptr;
  ASSERT_EQ(WrapCompressedRTFStream(property, 0, &text), S_OK);
  EXPECT_EQ(ReadAll(text), rtf);
  text->Release();

  // Writing: nothing reaches the property until the wrapper is committed.
  const std::string changed = "{\\rtf1\\ansi Changed}";
  ASSERT_EQ(WrapCompressedRTFStream(property, MAPI_MODIFY | MAPI_CREATE, &text), S_OK);
  ULONG written = 0;
  ASSERT_EQ(text->Write(changed.data(), static_cast<ULONG>(changed.size()), &written), S_OK);
  text->Release();
  LARGE_INTEGER start{};
  property->Seek(start, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(ReadAll(property), compressed) << "released without a commit";
  ASSERT_EQ(WrapCompressedRTFStream(property, MAPI_MODIFY | MAPI_CREATE, &text), S_OK);
  ASSERT_EQ(text->Write(changed.data(), static_cast<ULONG>(changed.size()), &written), S_OK);
  ASSERT_EQ(text->Commit(0), S_OK);
  text->Release();
  property->Seek(start, STREAM_SEEK_SET, nullptr);
  std::string back;
  ASSERT_EQ(platform::DecompressRtf(ReadAll(property), back), platform::CompressedRtfError::kNone);
  EXPECT_EQ(back, changed);

  // A store that keeps RTF uncompressed gets the plain form.
  ASSERT_EQ(WrapCompressedRTFStream(property, MAPI_MODIFY | MAPI_CREATE | STORE_UNCOMPRESSED_RTF, &text), S_OK);
  ASSERT_EQ(text->Write(rtf.data(), static_cast<ULONG>(rtf.size()), &written), S_OK);
  ASSERT_EQ(text->Commit(0), S_OK);
  text->Release();
  property->Seek(start, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(ReadAll(property), platform::StoreRtfUncompressed(rtf));
  property->Release();
}

TEST_F(MapiEntryPointsTest, CorruptCompressedRtfIsAnErrorNotAStream) {
  std::string compressed = platform::CompressRtf("{\\rtf1 text}");
  // XOR with a value other than zero always changes the byte, whatever the compressor put there.
  compressed[compressed.size() - 1] ^= 0x5A;  // the CRC no longer matches
  IStream* property = nullptr;
  ASSERT_EQ(platform::CreateMemoryStream(compressed.data(), compressed.size(), &property), S_OK);
  // The pointer starts as a non-null dummy, so the null check below proves that the failing call
  // itself cleared the output. It is never dereferenced.
  IStream* text = reinterpret_cast<IStream*>(&text);
  EXPECT_EQ(WrapCompressedRTFStream(property, 0, &text), MAPI_E_CORRUPT_DATA);
  EXPECT_EQ(text, nullptr);
  // The data is still corrupt, yet the flag error is expected: unknown flags take precedence over
  // bad content.
  EXPECT_EQ(WrapCompressedRTFStream(property, 0x10, &text), MAPI_E_UNKNOWN_FLAGS);
  property->Release();
}

TEST_F(MapiEntryPointsTest, RtfSyncChecksItsArguments) {
  // Starting from TRUE shows that the output is written even when the call refuses its arguments.
  BOOL updated = TRUE;
  EXPECT_EQ(RTFSync(nullptr, RTF_SYNC_RTF_CHANGED, &updated), MAPI_E_INVALID_PARAMETER);
  EXPECT_FALSE(updated);
  LPMSGSESS session = nullptr;
  EXPECT_EQ(OpenIMsgSession(nullptr, 0, &session), MAPI_E_NO_SUPPORT);
  EXPECT_EQ(session, nullptr);
}

}  // namespace mapi_entry_points_tests
