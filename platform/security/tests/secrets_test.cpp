// The secret store: secrets round-trip and never lie in the clear in the
// database, and references and keys are checked.
#include "platform/security/secrets.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "testsupport/test_files.h"

namespace {

using platform_test::AnyFileHolds;
using platform_test::Utf16Bytes;

// Follows one secret through store, load and delete, and searches the files under the machine root
// while it is stored.
TEST(SecretStoreTest, SecretsRoundTripAndNeverLieInTheClear) {
  platform::ScopedMachineRoot root;
  const std::u16string secret = u"Tr0ub4dor&3-sekret";
  std::u16string reference;
  ASSERT_EQ(platform::StoreSecret(secret, reference), ERROR_SUCCESS);
  EXPECT_TRUE(platform::IsSecretReference(reference));
  // The reference is meant to be kept in place of the secret, so it must not carry a piece of it.
  EXPECT_EQ(reference.find(u"Tr0ub"), std::u16string::npos);
  std::u16string second;
  ASSERT_EQ(platform::StoreSecret(secret, second), ERROR_SUCCESS);
  EXPECT_NE(second, reference);  // every store has its own identifier

  std::u16string back;
  ASSERT_EQ(platform::LoadSecret(reference, back), ERROR_SUCCESS);
  EXPECT_EQ(back, secret);

  struct stat st;
  ASSERT_EQ(stat((root.Path() + "/secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // Two searches, because the text could leak as UTF-16 or as single-byte characters. They run
  // before the delete, while the record still exists.
  EXPECT_FALSE(AnyFileHolds(root.Path(), Utf16Bytes(secret)));
  EXPECT_FALSE(AnyFileHolds(root.Path(), "Tr0ub4dor"));

  EXPECT_EQ(platform::DeleteSecret(reference), ERROR_SUCCESS);
  // back still holds the secret from the earlier load, so the empty check shows that a failed load
  // clears its output.
  EXPECT_EQ(platform::LoadSecret(reference, back), ERROR_NOT_FOUND);
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(platform::DeleteSecret(reference), ERROR_NOT_FOUND);
}

TEST(SecretStoreTest, ReferencesAndKeysAreChecked) {
  platform::ScopedMachineRoot root;
  std::u16string back;
  // The form is matched exactly: the third text fails for its upper-case hex digits, the fourth
  // for the space after the closing brace.
  for (const char16_t* text : {u"", u"{VOKSECRET:}", u"{VOKSECRET:0123456789ABCDEF0123456789abcdef}",
                               u"{VOKSECRET:0123456789abcdef0123456789abcdef} ", u"password"}) {
    EXPECT_FALSE(platform::IsSecretReference(text));
    EXPECT_EQ(platform::LoadSecret(text, back), ERROR_INVALID_PARAMETER);
  }
  std::u16string reference;
  ASSERT_EQ(platform::StoreSecret(u"x", reference), ERROR_SUCCESS);
  // A key that others may read is refused.
  ASSERT_EQ(chmod((root.Path() + "/secret.key").c_str(), 0644), 0);
  EXPECT_EQ(platform::LoadSecret(reference, back), ERROR_ACCESS_DENIED);
  ASSERT_EQ(chmod((root.Path() + "/secret.key").c_str(), 0600), 0);
  // Another machine's key does not open the record.
  {
    // Opening for both reading and writing keeps the file from being truncated, so the key retains
    // its length and differs in one byte. The seek is needed between the read and the write, and
    // the enclosing block closes the stream, which flushes the byte before the next load.
    std::fstream key(root.Path() + "/secret.key", std::ios::in | std::ios::out | std::ios::binary);
    char first = 0;
    key.get(first);
    key.seekp(0);
    key.put(static_cast<char>(first ^ 0xFF));
  }
  EXPECT_EQ(platform::LoadSecret(reference, back), 13u);
  EXPECT_TRUE(back.empty());
}

}  // namespace
