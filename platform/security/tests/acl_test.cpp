// Access lists: entries merged into the old list in canonical order,
// inheritance following the flags, a protected list told apart from an
// inheriting one, and the named set and add calls.
#include "platform/security/acl.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/security/machine_accounts_internal.h"
#include "platform/win32/errors.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"

namespace {

using platform::MakeSid;
using platform::SidBytes;

// One list entry as plain values. The defaulted == compares the type, flags, mask and SID bytes,
// so two vectors of entries are equal only when they hold the same entries in the same order; the
// tests check ordering that way.
struct Entry {
  BYTE type;
  BYTE flags;
  DWORD mask;
  SidBytes sid;
  bool operator==(const Entry&) const = default;
};

// Copies everything out of the list, so the result stays usable after the memory behind acl is
// freed. A null list and a list with no entries both come back as an empty vector; a test that
// must tell them apart has to look at the pointer.
std::vector<Entry> Entries(PACL acl) {
  std::vector<Entry> out;
  if (acl == nullptr) return out;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    LPVOID raw = nullptr;
    EXPECT_TRUE(GetAce(acl, i, &raw));
    // Denied entries are read through the allowed type as well: both lay out header, mask and SID
    // start alike. An entry type with other fields before its SID would be misread here.
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    auto* sid = const_cast<DWORD*>(&ace->SidStart);
    // SidStart is only the first DWORD of a SID of variable length, so GetLengthSid decides how
    // many bytes belong to it.
    out.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask,
                   SidBytes(reinterpret_cast<BYTE*>(sid), GetLengthSid(sid))});
  }
  return out;
}

// A list made of the entries (LocalFree).
PACL MakeAcl(const std::vector<Entry>& entries) {
  // Eight bytes are kept free for the list header and filled in after the loop, when the total
  // size is known. Entries are laid down in the order given, without sorting, so a test can hand
  // over a list that is out of canonical order.
  std::string bytes(8, '\0');
  for (const Entry& e : entries) {
    // The 8 covers the four-byte entry header and the four-byte mask. A SID with five
    // sub-authorities, as alice has, takes 8 + 5 * 4 = 28 bytes, which makes an entry of 36 bytes.
    const WORD size = static_cast<WORD>(8 + e.sid.size());
    bytes.push_back(static_cast<char>(e.type));
    bytes.push_back(static_cast<char>(e.flags));
    bytes.push_back(static_cast<char>(size & 0xFF));
    bytes.push_back(static_cast<char>(size >> 8));
    // The mask goes out low byte first: 0x00120089 becomes 89 00 12 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((e.mask >> (8 * i)) & 0xFF));
    bytes.append(reinterpret_cast<const char*>(e.sid.data()), e.sid.size());
  }
  // The revision, size and entry count go in at their offsets in the ACL header, low byte first.
  // Just one byte of the count is written, so this helper serves lists of up to 255 entries.
  bytes[0] = static_cast<char>(ACL_REVISION);
  bytes[2] = static_cast<char>(bytes.size() & 0xFF);
  bytes[3] = static_cast<char>(bytes.size() >> 8);
  bytes[4] = static_cast<char>(entries.size());
  auto* acl = static_cast<PACL>(LocalAlloc(LMEM_FIXED, bytes.size()));
  std::memcpy(acl, bytes.data(), bytes.size());
  return acl;
}

// The returned entry borrows the SID: ptstrName points into the caller's sid, which must stay
// alive and must not be resized while the entry is in use. A temporary cannot bind to the
// non-const reference, which rules out the simplest way to leave that pointer dangling.
EXPLICIT_ACCESS_W Access(ACCESS_MODE mode, DWORD mask, DWORD inheritance, SidBytes& sid) {
  EXPLICIT_ACCESS_W entry{};
  entry.grfAccessPermissions = mask;
  entry.grfAccessMode = mode;
  entry.grfInheritance = inheritance;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
  entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.data());
  return entry;
}

// The entry flags that SUB_CONTAINERS_AND_OBJECTS_INHERIT in an EXPLICIT_ACCESS_W turns into; the
// expected lists use this constant where the request used that one.
const BYTE kCIOI = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// Each case applies one change for alice, always GENERIC_ALL with both inheritance flags, so only
// the old list and the mode vary. The expected order is explicit denials, explicit grants, then
// inherited entries.
TEST(AclMergeTest, EntriesMergeIntoTheOldListInCanonicalOrder) {
  SidBytes alice = MakeSid(5, {21, 1, 2, 3, 1001});
  SidBytes bob = MakeSid(5, {21, 1, 2, 3, 1002});
  const BYTE allow = ACCESS_ALLOWED_ACE_TYPE;
  const BYTE deny = ACCESS_DENIED_ACE_TYPE;
  struct Case {
    const char* name;
    std::vector<Entry> old;
    ACCESS_MODE mode;
    std::vector<Entry> expected;
  };
  // A grant is folded into an old entry only when that entry is explicit and has the same type,
  // trustee and flags. With flags kCIOI the old mask is ORed with GENERIC_ALL and one entry
  // remains; with flags 0 the old entry stays and a second one follows it. GENERIC_ALL is expected
  // unchanged, as merging does not know what kind of object the list is for.
  const Case cases[] = {
      {"no old list", {}, GRANT_ACCESS, {{allow, kCIOI, GENERIC_ALL, alice}}},
      {"grant merges into the same trustee's grant",
       {{allow, kCIOI, FILE_GENERIC_READ, alice}},
       GRANT_ACCESS,
       {{allow, kCIOI, FILE_GENERIC_READ | GENERIC_ALL, alice}}},
      {"other inheritance flags make a second grant",
       {{allow, 0, FILE_GENERIC_READ, alice}},
       GRANT_ACCESS,
       {{allow, 0, FILE_GENERIC_READ, alice}, {allow, kCIOI, GENERIC_ALL, alice}}},
      {"a denial stays first",
       {{allow, kCIOI, FILE_GENERIC_READ, bob}, {deny, 0, FILE_GENERIC_WRITE, alice}},
       GRANT_ACCESS,
       {{deny, 0, FILE_GENERIC_WRITE, alice},
        {allow, kCIOI, FILE_GENERIC_READ, bob},
        {allow, kCIOI, GENERIC_ALL, alice}}},
      {"inherited entries stay after the explicit ones",
       {{allow, INHERITED_ACE, FILE_GENERIC_READ, alice}},
       GRANT_ACCESS,
       {{allow, kCIOI, GENERIC_ALL, alice}, {allow, INHERITED_ACE, FILE_GENERIC_READ, alice}}},
      {"set replaces the trustee's explicit entries only",
       {{deny, 0, FILE_GENERIC_WRITE, alice},
        {allow, 0, FILE_GENERIC_READ, alice},
        {allow, 0, FILE_GENERIC_READ, bob},
        {allow, INHERITED_ACE, FILE_GENERIC_READ, alice}},
       SET_ACCESS,
       {{allow, 0, FILE_GENERIC_READ, bob},
        {allow, kCIOI, GENERIC_ALL, alice},
        {allow, INHERITED_ACE, FILE_GENERIC_READ, alice}}},
      {"revoke removes the trustee's explicit entries",
       {{allow, 0, FILE_GENERIC_READ, alice}, {allow, 0, FILE_GENERIC_READ, bob}},
       REVOKE_ACCESS,
       {{allow, 0, FILE_GENERIC_READ, bob}}},
      {"deny adds a denial before the grants",
       {{allow, 0, FILE_GENERIC_READ, bob}},
       DENY_ACCESS,
       {{deny, kCIOI, GENERIC_ALL, alice}, {allow, 0, FILE_GENERIC_READ, bob}}},
  };
  for (const Case& c : cases) {
    // An empty old list is passed as null, which is what the first case is about, rather than as a
    // valid list with zero entries.
    PACL old = c.old.empty() ? nullptr : MakeAcl(c.old);
    EXPLICIT_ACCESS_W entry = Access(c.mode, GENERIC_ALL, SUB_CONTAINERS_AND_OBJECTS_INHERIT, alice);
    PACL result = nullptr;
    // The merged list is a new allocation and old is left to the caller, so both are freed below.
    ASSERT_EQ(SetEntriesInAclW(1, &entry, old, &result), ERROR_SUCCESS) << c.name;
    EXPECT_TRUE(IsValidAcl(result));
    EXPECT_EQ(Entries(result), c.expected) << c.name;
    LocalFree(result);
    LocalFree(old);
  }
  // The pointer still leads to SID bytes, but the form now announces a name. The call has to
  // refuse the entry by its form and leave result null, so there is nothing to free.
  EXPLICIT_ACCESS_W byName = Access(GRANT_ACCESS, GENERIC_ALL, 0, alice);
  byName.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  PACL result = nullptr;
  EXPECT_EQ(SetEntriesInAclW(1, &byName, nullptr, &result), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(result, nullptr);
}

// Gives each test its own machine root, with drive C: as the folder drive_c below it, so
// C:\Top\Sub is root/drive_c/Top/Sub. The folders and the file are made by plain system calls and
// start without a list of their own; what ListOf first reads there is inherited.
class AclFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c/Top").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c/Top/Sub").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c/Top/Sub/Deeper").c_str(), 0777), 0);
    std::ofstream(root_.Path() + "/drive_c/Top/file.txt") << "x";
  }
  // The dacl pointer leads into the descriptor's memory, so the entries are copied before the
  // descriptor is freed. The check is an EXPECT because ASSERT cannot be used in a function that
  // returns a value; after a failed call dacl is still null and the result is empty.
  static std::vector<Entry> ListOf(const char16_t* path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                    &descriptor),
              ERROR_SUCCESS);
    std::vector<Entry> entries = Entries(dacl);
    LocalFree(descriptor);
    return entries;
  }
  // The entries of the trustee only.
  static std::vector<Entry> Of(const std::vector<Entry>& all, const SidBytes& sid) {
    std::vector<Entry> out;
    for (const Entry& e : all) {
      if (e.sid == sid) out.push_back(e);
    }
    return out;
  }
  // Replaces the path's own entries with the given ones. An empty vector still makes a real list
  // with zero entries, not a null one. Pass PROTECTED_DACL_SECURITY_INFORMATION as extra to cut
  // off inheritance. A failed ASSERT leaves just this helper; the calling test runs on.
  static void SetOwn(const char16_t* path, std::vector<Entry> entries, SECURITY_INFORMATION extra = 0) {
    PACL acl = MakeAcl(entries);
    ASSERT_EQ(
        SetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | extra, nullptr, nullptr, acl, nullptr),
        ERROR_SUCCESS);
    LocalFree(acl);
  }

  // Built before SetUp runs and torn down after the test, so the paths above resolve inside this
  // root throughout. carol_ has no entry in the drive's default list, so whatever Of finds for her
  // comes from the test's own writes.
  platform::ScopedMachineRoot root_;
  SidBytes carol_ = MakeSid(5, {21, 9, 9, 9, 1003});
};

// Writes one entry for carol at C:\Top and reads which flags it arrives with one and two levels
// below.
TEST_F(AclFilesTest, InheritanceFollowsTheFlags) {
  const BYTE OI = OBJECT_INHERIT_ACE, CI = CONTAINER_INHERIT_ACE, NP = NO_PROPAGATE_INHERIT_ACE, IO = INHERIT_ONLY_ACE,
             INH = INHERITED_ACE;
  // The flags are kept as lists so that "not inherited" is an empty list, distinct from an entry
  // with flags 0, and an entry that arrived twice would fail too.
  struct Case {
    BYTE flags;
    std::vector<BYTE> folder;  // flags at Top\Sub (none: not inherited)
    std::vector<BYTE> file;    // flags at Top\file.txt
    std::vector<BYTE> deeper;  // flags at Top\Sub\Deeper
  };
  // With OI alone the file gets a plain inherited entry, while Sub gets OI | IO | INH: the entry
  // does not apply to the folder but is carried on to files further down. With CI | OI | NP, Sub
  // gets INH without the inheritance flags, so Deeper gets nothing. With OI | NP, Sub gets nothing
  // at all, since an entry there could only be passed on.
  const Case cases[] = {
      {static_cast<BYTE>(CI | OI), {static_cast<BYTE>(CI | OI | INH)}, {INH}, {static_cast<BYTE>(CI | OI | INH)}},
      {CI, {static_cast<BYTE>(CI | INH)}, {}, {static_cast<BYTE>(CI | INH)}},
      {OI, {static_cast<BYTE>(OI | IO | INH)}, {INH}, {static_cast<BYTE>(OI | IO | INH)}},
      {static_cast<BYTE>(CI | OI | NP), {INH}, {INH}, {}},
      {static_cast<BYTE>(OI | NP), {}, {INH}, {}},
      {0, {}, {}, {}},
  };
  // Nothing is written below Top, so its subfolders and file must follow each new list. SetOwn
  // replaces the entry of the round before, so the cases do not add up.
  for (const Case& c : cases) {
    SetOwn(u"C:\\Top", {{ACCESS_ALLOWED_ACE_TYPE, c.flags, FILE_ALL_ACCESS, carol_}});
    auto flagsOf = [&](const char16_t* path) {
      std::vector<BYTE> flags;
      for (const Entry& e : Of(ListOf(path), carol_)) flags.push_back(e.flags);
      return flags;
    };
    EXPECT_EQ(flagsOf(u"C:\\Top\\Sub"), c.folder) << int(c.flags);
    EXPECT_EQ(flagsOf(u"C:\\Top\\file.txt"), c.file) << int(c.flags);
    EXPECT_EQ(flagsOf(u"C:\\Top\\Sub\\Deeper"), c.deeper) << int(c.flags);
  }
  // A protected list inherits nothing; the drive's default list reaches the rest.
  SetOwn(u"C:\\Top\\Sub", {}, PROTECTED_DACL_SECURITY_INFORMATION);
  // Top still passes on the drive's default entries, as the check below shows, so an empty list
  // here can only come from the protection.
  EXPECT_TRUE(ListOf(u"C:\\Top\\Sub").empty());
  const std::vector<Entry> top = ListOf(u"C:\\Top");
  // S-1-5-32-544 is in Top's list although SetOwn never wrote it: writing own entries without the
  // protected flag keeps the inherited ones, marked INH.
  EXPECT_EQ(Of(top, MakeSid(5, {32, 544})),
            (std::vector<Entry>{
                {ACCESS_ALLOWED_ACE_TYPE, static_cast<BYTE>(CI | OI | INH), FILE_ALL_ACCESS, MakeSid(5, {32, 544})}}));
}

// A list written protected reads back protected, an ordinary or inherited
// one does not, through one call; a missing file answers the open's error.
TEST_F(AclFilesTest, AProtectedListIsToldApartFromAnInheritingOne) {
  // Starts as TRUE so that the call has to write FALSE itself for the check below to pass.
  BOOL isProtected = TRUE;
  EXPECT_EQ(platform::IsFileDaclProtected(u"C:\\Top\\file.txt", isProtected), ERROR_SUCCESS);
  EXPECT_FALSE(isProtected) << "inherited only";
  SetOwn(u"C:\\Top\\file.txt", {{ACCESS_ALLOWED_ACE_TYPE, 0, FILE_ALL_ACCESS, carol_}});
  EXPECT_EQ(platform::IsFileDaclProtected(u"C:\\Top\\file.txt", isProtected), ERROR_SUCCESS);
  EXPECT_FALSE(isProtected) << "own entries, still inheriting";
  SetOwn(u"C:\\Top\\file.txt", {{ACCESS_ALLOWED_ACE_TYPE, 0, FILE_ALL_ACCESS, carol_}},
         PROTECTED_DACL_SECURITY_INFORMATION);
  EXPECT_EQ(platform::IsFileDaclProtected(u"C:\\Top\\file.txt", isProtected), ERROR_SUCCESS);
  EXPECT_TRUE(isProtected);
  // A protected list is the file's own entries alone, denials first, however
  // they were written and whatever the folders above grant.
  const SidBytes dave = MakeSid(5, {21, 9, 9, 9, 1004});
  // The grant is written before the denial and the two are read back the other way round. The
  // whole list is compared, without filtering by trustee, so an inherited entry would fail the
  // check.
  SetOwn(
      u"C:\\Top\\file.txt",
      {{ACCESS_ALLOWED_ACE_TYPE, 0, FILE_GENERIC_READ, carol_}, {ACCESS_DENIED_ACE_TYPE, 0, FILE_GENERIC_WRITE, dave}},
      PROTECTED_DACL_SECURITY_INFORMATION);
  EXPECT_EQ(ListOf(u"C:\\Top\\file.txt"),
            (std::vector<Entry>{{ACCESS_DENIED_ACE_TYPE, 0, FILE_GENERIC_WRITE, dave},
                                {ACCESS_ALLOWED_ACE_TYPE, 0, FILE_GENERIC_READ, carol_}}));
  SetOwn(u"C:\\Top\\Sub", {}, PROTECTED_DACL_SECURITY_INFORMATION);
  EXPECT_EQ(platform::IsFileDaclProtected(u"C:\\Top\\Sub", isProtected), ERROR_SUCCESS);
  EXPECT_TRUE(isProtected) << "an empty protected list";
  // isProtected is still TRUE from the check before, so this also shows that a failed call resets
  // it.
  EXPECT_EQ(platform::IsFileDaclProtected(u"C:\\Top\\missing.txt", isProtected), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(isProtected);

  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(u"C:\\Top\\file.txt", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &dacl, nullptr, &descriptor),
            ERROR_SUCCESS);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  // Only these three bits are compared; the descriptor may carry other control bits.
  EXPECT_EQ(control & (SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_DACL_PROTECTED),
            SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_DACL_PROTECTED);
  EXPECT_EQ(revision, 1u);
  LocalFree(descriptor);
  EXPECT_FALSE(GetSecurityDescriptorControl(nullptr, &control, &revision));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Follows the usual read, merge and write-back sequence of a caller that adds a grant to a folder.
TEST_F(AclFilesTest, SetAndAddThroughTheNamedCalls) {
  // Replacing the list by one grant (the trailing "\" names the same folder).
  EXPLICIT_ACCESS_W grant = Access(GRANT_ACCESS, GENERIC_ALL, SUB_CONTAINERS_AND_OBJECTS_INHERIT, carol_);
  PACL single = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &grant, nullptr, &single), ERROR_SUCCESS);
  ASSERT_EQ(
      SetNamedSecurityInfoW(u"C:\\Top\\", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, single, nullptr),
      ERROR_SUCCESS);
  LocalFree(single);
  std::vector<Entry> list = ListOf(u"C:\\Top");
  ASSERT_FALSE(list.empty());
  // The grant asked for GENERIC_ALL and comes back as FILE_ALL_ACCESS: generic rights are mapped
  // to file rights when the list is put on a file object. It is the first entry because explicit
  // ones precede inherited ones.
  EXPECT_EQ(list.front(), (Entry{ACCESS_ALLOWED_ACE_TYPE, kCIOI, FILE_ALL_ACCESS, carol_}));
  size_t explicitCount = 0;
  // Each comparison adds 0 or 1. Inherited entries are left out of the count, as the drive's
  // default list adds its own.
  for (const Entry& e : list) explicitCount += (e.flags & INHERITED_ACE) == 0;
  EXPECT_EQ(explicitCount, 1u);

  // Adding on top of what is there keeps one merged grant.
  PACL current = nullptr;
  // current points into this descriptor, so the descriptor may be freed only after the merge has
  // read the list.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(u"C:\\Top", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current,
                                  nullptr, &descriptor),
            ERROR_SUCCESS);
  PACL merged = nullptr;
  // The list read back also holds inherited entries, and these go into the write below. The final
  // comparison with list shows that they are not doubled or turned into explicit ones, and that
  // GENERIC_ALL ORed into FILE_ALL_ACCESS maps back to the same mask.
  ASSERT_EQ(SetEntriesInAclW(1, &grant, current, &merged), ERROR_SUCCESS);
  ASSERT_EQ(
      SetNamedSecurityInfoW(u"C:\\Top", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, merged, nullptr),
      ERROR_SUCCESS);
  LocalFree(merged);
  LocalFree(descriptor);
  EXPECT_EQ(ListOf(u"C:\\Top"), list);

  PACL dacl = nullptr;
  EXPECT_EQ(GetNamedSecurityInfoW(u"C:\\Top\\missing", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &dacl, nullptr, &descriptor),
            ERROR_FILE_NOT_FOUND);
  // The folder exists, so it is the object type that gets refused here, not the path.
  EXPECT_EQ(GetNamedSecurityInfoW(u"C:\\Top", SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
            ERROR_INVALID_PARAMETER);
}

}  // namespace
