// Security descriptors, access lists and SIDs in their self-relative binary
// form.
#include <cstring>

#include "platform/adsi/adsi_internal.h"
#include "platform/security/sid.h"
#include "platform/win32/memory.h"

namespace platform::adsi {

namespace {

// Converts security descriptors between their self-relative bytes and plain structures, and SIDs
// between bytes and text. ParseSecurityDescriptor reads the fixed header, follows its offsets to
// the owner, the group and the two lists, and has ParseAcl walk the entries.
// WriteSecurityDescriptor goes the other way, appending the parts and then filling in their
// offsets. The small read helpers check no bounds, so the parsers compare lengths before each
// group of reads.
constexpr WORD kDaclPresent = 0x0004;
constexpr WORD kSaclPresent = 0x0010;
constexpr WORD kSelfRelative = 0x8000;
constexpr size_t kHeaderSize = 20;
constexpr size_t kAclHeaderSize = 8;

// Little-endian, whatever the host's byte order: 01 02 00 00 reads as 513. The caller makes sure
// that four bytes exist at the position.
DWORD ReadDword(std::string_view bytes, size_t at) {
  DWORD value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

WORD ReadWord(std::string_view bytes, size_t at) {
  return static_cast<WORD>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void PutDword(std::string& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutWord(std::string& out, WORD value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// Overwrites four bytes already in the output; used to fill in offsets once they are known.
void SetDword(std::string& out, size_t at, DWORD value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The length of the SID at the start of the bytes; 0 when there is none.
size_t SidLength(std::string_view bytes) {
  if (bytes.size() < 8) return 0;
  const unsigned char revision = static_cast<unsigned char>(bytes[0]);
  const unsigned char count = static_cast<unsigned char>(bytes[1]);
  if (revision != 1 || count > 15) return 0;
  // Eight fixed bytes plus four for each sub-authority: a count of 5 gives 28. Bytes beyond that
  // are allowed, so a SID can be measured inside a larger buffer.
  const size_t length = 8 + 4 * static_cast<size_t>(count);
  return length <= bytes.size() ? length : 0;
}

GUID ReadGuid(std::string_view bytes, size_t at) {
  GUID guid{};
  guid.Data1 = ReadDword(bytes, at);
  guid.Data2 = ReadWord(bytes, at + 4);
  guid.Data3 = ReadWord(bytes, at + 6);
  // The last eight bytes are stored in order; only the first three fields are little-endian
  // numbers.
  std::memcpy(guid.Data4, bytes.data() + at + 8, 8);
  return guid;
}

void PutGuid(std::string& out, const GUID& guid) {
  PutDword(out, guid.Data1);
  PutWord(out, guid.Data2);
  PutWord(out, guid.Data3);
  out.append(reinterpret_cast<const char*>(guid.Data4), 8);
}

// These entry types carry a flags word and up to two GUIDs between the mask and the SID.
bool IsObjectAce(BYTE type) { return type == 5 || type == 6 || type == 7 || type == 8; }

bool ParseAcl(std::string_view bytes, size_t offset, AclData& acl) {
  // The offset is compared with the size before the subtraction, which is unsigned and would wrap.
  // On a false return the list may be partly filled and must not be used.
  if (offset < kHeaderSize || offset > bytes.size() || bytes.size() - offset < kAclHeaderSize) return false;
  const size_t size = ReadWord(bytes, offset + 2);
  const size_t count = ReadWord(bytes, offset + 4);
  if (size < kAclHeaderSize || size > bytes.size() - offset) return false;
  const std::string_view list = bytes.substr(offset, size);
  acl.revision = static_cast<BYTE>(list[0]);
  acl.entries.clear();
  size_t at = kAclHeaderSize;
  for (size_t i = 0; i < count; ++i) {
    // This cannot wrap: the position starts at 8, no more than the list's size, and grows only by
    // entry sizes that fit in the rest.
    if (list.size() - at < 4) return false;
    AceData ace;
    ace.type = static_cast<BYTE>(list[at]);
    ace.flags = static_cast<BYTE>(list[at + 1]);
    const size_t aceSize = ReadWord(list, at + 2);
    // Eight bytes hold the entry's header and mask. A size of 0 would keep the loop on the same
    // entry.
    if (aceSize < 8 || aceSize > list.size() - at || aceSize % 4 != 0) return false;
    const std::string_view body = list.substr(at, aceSize);
    ace.mask = ReadDword(body, 4);
    size_t sidAt = 8;
    if (IsObjectAce(ace.type)) {
      if (body.size() < 12) return false;
      ace.objectFlags = ReadDword(body, 8);
      sidAt = 12;
      // Each GUID is there only if its flag is set, so the SID moves: it starts at 12 with none,
      // 28 with one and 44 with both.
      if ((ace.objectFlags & 1) != 0) {
        if (body.size() < sidAt + 16) return false;
        ace.objectType = ReadGuid(body, sidAt);
        sidAt += 16;
      }
      if ((ace.objectFlags & 2) != 0) {
        if (body.size() < sidAt + 16) return false;
        ace.inheritedObjectType = ReadGuid(body, sidAt);
        sidAt += 16;
      }
    }
    const size_t sidLength = SidLength(body.substr(sidAt));
    if (sidLength == 0) return false;
    ace.sid = std::string(body.substr(sidAt, sidLength));
    acl.entries.push_back(std::move(ace));
    at += aceSize;
  }
  return true;
}

void WriteAcl(std::string& out, const AclData& acl) {
  const size_t start = out.size();
  out.push_back(static_cast<char>(acl.revision));
  out.push_back(0);
  PutWord(out, 0);  // size, set below
  PutWord(out, static_cast<WORD>(acl.entries.size()));
  PutWord(out, 0);
  for (const AceData& ace : acl.entries) {
    const size_t aceStart = out.size();
    out.push_back(static_cast<char>(ace.type));
    out.push_back(static_cast<char>(ace.flags));
    // The entry's size is unknown until its SID and padding are written; it is filled in below.
    PutWord(out, 0);
    PutDword(out, ace.mask);
    if (IsObjectAce(ace.type)) {
      // Only the two bits that announce a GUID are written, so the flags agree with what follows
      // them.
      PutDword(out, ace.objectFlags & 3);
      if ((ace.objectFlags & 1) != 0) PutGuid(out, ace.objectType);
      if ((ace.objectFlags & 2) != 0) PutGuid(out, ace.inheritedObjectType);
    }
    out += ace.sid;
    while ((out.size() - aceStart) % 4 != 0) out.push_back(0);
    // A plain entry with a 28-byte SID comes to 8 + 28 = 36 bytes, stored low byte first.
    const size_t aceSize = out.size() - aceStart;
    out[aceStart + 2] = static_cast<char>(aceSize & 0xFF);
    out[aceStart + 3] = static_cast<char>(aceSize >> 8);
  }
  const size_t size = out.size() - start;
  out[start + 2] = static_cast<char>(size & 0xFF);
  out[start + 3] = static_cast<char>(size >> 8);
}

}  // namespace

// The bytes must be exactly one SID, with nothing after it.
bool ValidSidBytes(std::string_view sid) { return !sid.empty() && SidLength(sid) == sid.size(); }

std::u16string SidText(std::string_view sid) {
  // The check comes first because the Windows call takes a pointer without a length and trusts the
  // count inside the SID.
  if (!ValidSidBytes(sid)) return std::u16string();
  std::string copy(sid);
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(copy.data(), &text) || text == nullptr) return std::u16string();
  std::u16string out(text);
  LocalFree(text);
  return out;
}

bool SidFromText(std::u16string_view text, std::string& sid) {
  sid.clear();
  std::u16string copy(text);
  PSID binary = nullptr;
  if (!ConvertStringSidToSidW(copy.c_str(), &binary) || binary == nullptr) return false;
  // Copied out because the library's block is released with LocalFree right after; on failure the
  // caller's string stays empty.
  sid.assign(static_cast<const char*>(binary), GetLengthSid(binary));
  LocalFree(binary);
  return !sid.empty();
}

bool ParseSecurityDescriptor(std::string_view bytes, SecurityDescriptorData& out) {
  out = SecurityDescriptorData();
  if (bytes.size() < kHeaderSize) return false;
  out.revision = static_cast<BYTE>(bytes[0]);
  if (out.revision != 1) return false;
  out.control = ReadWord(bytes, 2);
  // Owner, group, system list, discretionary list, in header order; an offset of 0 means the part
  // is absent.
  const size_t offsets[4] = {ReadDword(bytes, 4), ReadDword(bytes, 8), ReadDword(bytes, 12), ReadDword(bytes, 16)};
  std::string* sids[2] = {&out.owner, &out.group};
  for (int i = 0; i < 2; ++i) {
    if (offsets[i] == 0) continue;
    if (offsets[i] < kHeaderSize || offsets[i] >= bytes.size()) return false;
    const size_t length = SidLength(bytes.substr(offsets[i]));
    if (length == 0) return false;
    *sids[i] = std::string(bytes.substr(offsets[i], length));
  }
  // A list is read only if its control bit is set and its offset is not 0; otherwise it counts as
  // absent.
  if ((out.control & kSaclPresent) != 0 && offsets[2] != 0) {
    out.hasSacl = true;
    if (!ParseAcl(bytes, offsets[2], out.sacl)) return false;
  }
  if ((out.control & kDaclPresent) != 0 && offsets[3] != 0) {
    out.hasDacl = true;
    if (!ParseAcl(bytes, offsets[3], out.dacl)) return false;
  }
  return true;
}

std::string WriteSecurityDescriptor(const SecurityDescriptorData& data) {
  std::string out;
  out.push_back(1);
  out.push_back(0);
  WORD control = static_cast<WORD>(data.control | kSelfRelative);
  // The presence bits follow the lists actually given, not the caller's control value, so the
  // header cannot announce a list that is not written.
  control = static_cast<WORD>(data.hasDacl ? control | kDaclPresent : control & ~kDaclPresent);
  control = static_cast<WORD>(data.hasSacl ? control | kSaclPresent : control & ~kSaclPresent);
  PutWord(out, control);
  // Four empty offsets complete the 20-byte header; those of absent parts stay 0.
  out.append(16, '\0');
  if (data.hasSacl) {
    SetDword(out, 12, static_cast<DWORD>(out.size()));
    WriteAcl(out, data.sacl);
  }
  if (data.hasDacl) {
    // The current length is the offset of what comes next. Without a system list this is 20; an
    // empty list takes 8 bytes, which puts the owner at 28.
    SetDword(out, 16, static_cast<DWORD>(out.size()));
    WriteAcl(out, data.dacl);
  }
  // An empty or malformed SID is left out without an error, and its offset stays 0.
  if (ValidSidBytes(data.owner)) {
    SetDword(out, 4, static_cast<DWORD>(out.size()));
    out += data.owner;
  }
  if (ValidSidBytes(data.group)) {
    SetDword(out, 8, static_cast<DWORD>(out.size()));
    out += data.group;
  }
  return out;
}

}  // namespace platform::adsi
