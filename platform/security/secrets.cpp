// The protected secret store of a machine: secrets kept encrypted (libsodium
// secretbox, XSalsa20-Poly1305) in the machine database under a random
// identifier, with the machine key of 32 random bytes in "secret.key" (mode
// 0600) under the machine root, made once. Files, logs and records keep only
// the reference "{VOKSECRET:<32 hex digits>}", which means nothing without the
// machine's key and database.
#include "platform/security/secrets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/security/acl.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/machine_db.h"

namespace platform {
namespace {

// The array also holds a terminating null, which the length below leaves out: 11 characters, so a
// whole reference is 11 + 32 + 1 = 44 characters long.
constexpr char16_t kPrefix[] = u"{VOKSECRET:";
constexpr size_t kPrefixLength = sizeof(kPrefix) / sizeof(char16_t) - 1;
constexpr size_t kIdDigits = 32;

constexpr const char* kSecretSchema =
    "CREATE TABLE IF NOT EXISTS sec_secrets(id TEXT PRIMARY KEY, nonce BLOB NOT NULL, box BLOB NOT NULL);";

// Clears the bytes it holds when it ends.
struct Wiped {
  std::vector<unsigned char> bytes;
  explicit Wiped(size_t size) : bytes(size, 0) {}
  ~Wiped() { sodium_memzero(bytes.data(), bytes.size()); }
};

// The static runs sodium_init once, even with several threads arriving together, and keeps its
// result. A positive result means the library was already initialised, so only a negative one is a
// failure.
bool InitSodium() {
  static const int result = sodium_init();
  return result >= 0;
}

// Fills key only from a regular file of exactly the key's size, owned by the effective user and
// closed to group and others. ERROR_FILE_NOT_FOUND is kept for a file that does not exist, because
// MachineKey makes a new key on that code alone.
bool ReadKeyFile(const std::string& path, unsigned char* key, DWORD& error) {
  // O_NOFOLLOW makes the open fail on a symbolic link, which is then reported as
  // ERROR_ACCESS_DENIED.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0077) == 0 && st.st_uid == geteuid() &&
            st.st_size == crypto_secretbox_KEYBYTES;
  ok = ok && read(fd, key, crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES);
  close(fd);
  if (!ok) error = ERROR_ACCESS_DENIED;
  return ok;
}

// The machine key: read, or made once (written to a private temporary file
// and linked into place, so a reader never sees a half-written key).
bool MachineKey(const std::string& root, unsigned char* key, DWORD& error) {
  const std::string path = root + "/secret.key";
  if (ReadKeyFile(path, key, error)) return true;
  // A key file that exists but is refused must not be replaced: secrets encrypted under the old
  // key could no longer be opened.
  if (error != ERROR_FILE_NOT_FOUND) return false;
  unsigned char fresh[crypto_secretbox_KEYBYTES];
  randombytes_buf(fresh, sizeof(fresh));
  // The temporary file sits beside the key because a hard link cannot cross file systems.
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  const bool written =
      fchmod(fd, 0600) == 0 && write(fd, fresh, sizeof(fresh)) == static_cast<ssize_t>(sizeof(fresh)) && fsync(fd) == 0;
  close(fd);
  sodium_memzero(fresh, sizeof(fresh));
  // link fails when the target exists, where rename would overwrite it, so the first key made
  // stays in place.
  if (written && link(name.data(), path.c_str()) != 0) {
    // Lost quietly to a key another process made first: that key is read.
  }
  unlink(name.data());
  // The key is taken from the file, not from fresh, so two processes racing here end up with the
  // same one. If no key could be put in place, this read supplies the error.
  return ReadKeyFile(path, key, error);
}

MachineDb* SecretDb(const std::string& root, DWORD& error) {
  return MachineDb::WithSchema(root, "secrets", kSecretSchema, nullptr, error);
}

// The reference has passed the hex digit check by the time it is copied, so narrowing each
// character to char loses nothing.
bool IdOf(std::u16string_view reference, std::string& id) {
  if (!IsSecretReference(reference)) return false;
  id.clear();
  for (const char16_t ch : reference.substr(kPrefixLength, kIdDigits)) id.push_back(static_cast<char>(ch));
  return true;
}

}  // namespace

bool IsSecretReference(std::u16string_view text) {
  // The length is compared first, so back() is never called on empty text and the 32 digits are
  // known to be there.
  if (text.size() != kPrefixLength + kIdDigits + 1 || text.substr(0, kPrefixLength) != kPrefix || text.back() != u'}') {
    return false;
  }
  for (const char16_t ch : text.substr(kPrefixLength, kIdDigits)) {
    // Upper-case digits are refused: identifiers are written in lower case by sodium_bin2hex and
    // looked up as exact text.
    if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f'))) return false;
  }
  return true;
}

// Each call makes a new identifier and nonce, so storing the same secret twice gives two unrelated
// rows. The reference is assigned only after the insert succeeds.
DWORD StoreSecretOnMachine(const std::string& root, std::u16string_view secret, std::u16string& reference) {
  if (!InitSodium()) return ERROR_GEN_FAILURE;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = SecretDb(root, error);
  if (db == nullptr) return error;
  Wiped key(crypto_secretbox_KEYBYTES);
  if (!MachineKey(db->Root(), key.bytes.data(), error)) return error;

  unsigned char raw[kIdDigits / 2];
  randombytes_buf(raw, sizeof(raw));
  // 16 random bytes become 32 digits, and sodium_bin2hex needs one more place for its terminating
  // null.
  char hex[kIdDigits + 1];
  sodium_bin2hex(hex, sizeof(hex), raw, sizeof(raw));
  const std::string id(hex, kIdDigits);

  // A nonce must not repeat under one key. It need not be secret, so it is stored beside the box
  // for decryption.
  unsigned char nonce[crypto_secretbox_NONCEBYTES];
  randombytes_buf(nonce, sizeof(nonce));
  const size_t size = secret.size() * sizeof(char16_t);
  // The box is the UTF-16 bytes plus a 16-byte authentication tag: a secret of 5 characters takes
  // 10 + 16 = 26 bytes, an empty one 16.
  std::vector<unsigned char> box(size + crypto_secretbox_MACBYTES);
  crypto_secretbox_easy(box.data(), reinterpret_cast<const unsigned char*>(secret.data()), size, nonce,
                        key.bytes.data());

  DbStatement insert(*db, "INSERT INTO sec_secrets(id, nonce, box) VALUES(?1, ?2, ?3)");
  if (!insert.BindText(1, id).BindBlob(2, nonce, sizeof(nonce)).BindBlob(3, box.data(), box.size()).Run()) {
    return Win32ErrorFromSqlite(insert.Result());
  }
  reference = kPrefix;
  for (const char ch : id) reference.push_back(static_cast<char16_t>(ch));
  reference.push_back(u'}');
  return ERROR_SUCCESS;
}

// The output is emptied first and filled only after authentication succeeds, so a failure leaves
// it empty.
DWORD LoadSecretOnMachine(const std::string& root, std::u16string_view reference, std::u16string& secret) {
  secret.clear();
  std::string id;
  if (!IdOf(reference, id)) return ERROR_INVALID_PARAMETER;
  if (!InitSodium()) return ERROR_GEN_FAILURE;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = SecretDb(root, error);
  if (db == nullptr) return error;
  DbStatement query(*db, "SELECT nonce, box FROM sec_secrets WHERE id = ?1");
  // Step is false both for no row and for a database error; Failed tells them apart.
  if (!query.BindText(1, id).Step()) return query.Failed() ? Win32ErrorFromSqlite(query.Result()) : ERROR_NOT_FOUND;
  const std::string nonce = query.Blob(0);
  const std::string box = query.Blob(1);
  // The minimum size is tested before the subtraction, which would otherwise wrap around. The
  // remainder must be whole UTF-16 units.
  if (nonce.size() != crypto_secretbox_NONCEBYTES || box.size() < crypto_secretbox_MACBYTES ||
      (box.size() - crypto_secretbox_MACBYTES) % sizeof(char16_t) != 0) {
    return ERROR_INVALID_DATA;
  }
  Wiped key(crypto_secretbox_KEYBYTES);
  if (!MachineKey(db->Root(), key.bytes.data(), error)) return error;
  Wiped clear(box.size() - crypto_secretbox_MACBYTES);
  // Opening fails if the box or nonce was altered or was made under a different machine key.
  if (crypto_secretbox_open_easy(clear.bytes.data(), reinterpret_cast<const unsigned char*>(box.data()), box.size(),
                                 reinterpret_cast<const unsigned char*>(nonce.data()), key.bytes.data()) != 0) {
    return ERROR_INVALID_DATA;
  }
  secret.resize(clear.bytes.size() / sizeof(char16_t));
  if (!secret.empty()) std::memcpy(secret.data(), clear.bytes.data(), clear.bytes.size());
  return ERROR_SUCCESS;
}

// Needs neither libsodium nor the key, so a secret can be deleted even when it can no longer be
// decrypted.
DWORD DeleteSecretOnMachine(const std::string& root, std::u16string_view reference) {
  std::string id;
  if (!IdOf(reference, id)) return ERROR_INVALID_PARAMETER;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = SecretDb(root, error);
  if (db == nullptr) return error;
  DbStatement remove(*db, "DELETE FROM sec_secrets WHERE id = ?1");
  if (!remove.BindText(1, id).Run()) return Win32ErrorFromSqlite(remove.Result());
  // The delete also succeeds when no row matches; the change count shows whether the secret
  // existed.
  return sqlite3_changes(db->Handle()) != 0 ? ERROR_SUCCESS : ERROR_NOT_FOUND;
}

DWORD StoreSecret(std::u16string_view secret, std::u16string& reference) {
  return StoreSecretOnMachine(MachineRoot(), secret, reference);
}

DWORD LoadSecret(std::u16string_view reference, std::u16string& secret) {
  return LoadSecretOnMachine(MachineRoot(), reference, secret);
}

DWORD DeleteSecret(std::u16string_view reference) { return DeleteSecretOnMachine(MachineRoot(), reference); }

// --- Password hashes ---------------------------------------------------------------------

bool HashPassword(LPCWSTR password, std::string& hash) {
  std::string utf8;
  if (!EncodeUtf8(password, utf8, true)) return false;
  char out[crypto_pwhash_STRBYTES];
  const int result = crypto_pwhash_str_alg(out, utf8.data(), utf8.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                           crypto_pwhash_MEMLIMIT_MIN * 2048, crypto_pwhash_ALG_ARGON2ID13);
  sodium_memzero(utf8.data(), utf8.size());
  if (result != 0) return false;
  hash = out;
  return true;
}

// False covers a wrong password, a malformed hash and a password that cannot be encoded alike.
bool VerifyPassword(const std::string& hash, LPCWSTR password) {
  std::string utf8;
  if (!EncodeUtf8(password, utf8, true)) return false;
  const bool ok = crypto_pwhash_str_verify(hash.c_str(), utf8.data(), utf8.size()) == 0;
  sodium_memzero(utf8.data(), utf8.size());
  return ok;
}

}  // namespace platform
