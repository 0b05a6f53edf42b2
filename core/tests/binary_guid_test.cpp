// GUID values: the registry text and the text-order bytes checked against
// libuuid, the readers' leniency, and assignment.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/binary/binary.h"
#include "core/binary/guid.h"
#include "core/strings/utf8.h"
#include "core/values.h"

namespace {

// Checks GUID values in two ways: against libuuid, loaded at run time, for 200 random values, and
// against fixed constants whose digits show where each byte ends up. Values enter as bytes, text,
// numbers or other value objects, leave through the matching writers, and are compared at each
// step. The later tests pin down what remains in a target after an unreadable text or a refused
// assignment, so they first fill that target with something else. Each test builds its own objects
// and shares no state with the others.
std::string GuidU8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

// libuuid, loaded at run time: its 16-byte form is the text order.
struct LibUuid {
  using Bytes = unsigned char[16];
  void (*generate)(Bytes) = nullptr;
  void (*unparse)(const Bytes, char*) = nullptr;
  int (*parse)(const char*, Bytes) = nullptr;
  void* handle = nullptr;

  // A failed dlopen or a missing symbol leaves null pointers behind, which ok() reports, so
  // callers must test ok() before calling through them.
  LibUuid() {
    handle = dlopen("libuuid.so.1", RTLD_NOW);
    if (handle == nullptr) return;
    generate = reinterpret_cast<decltype(generate)>(dlsym(handle, "uuid_generate_random"));
    unparse = reinterpret_cast<decltype(unparse)>(dlsym(handle, "uuid_unparse_upper"));
    parse = reinterpret_cast<decltype(parse)>(dlsym(handle, "uuid_parse"));
  }
  // The three function pointers point into the library, so the object has to outlive the last call
  // made through them.
  ~LibUuid() {
    if (handle != nullptr) dlclose(handle);
  }
  bool ok() const { return generate != nullptr && unparse != nullptr && parse != nullptr; }
};

// The length is passed separately so that a test can take just part of an array, such as 15 of 16
// bytes.
CVOKBinary Bytes(const unsigned char* b, int n) {
  CVOKBinary out;
  out.SetData(b, n);
  return out;
}

TEST(GuidTest, TextAndBytesAgreeWithLibuuid) {
  LibUuid uuid;
  ASSERT_TRUE(uuid.ok()) << "libuuid.so.1 not found";
  for (int i = 0; i < 200; ++i) {
    unsigned char raw[16];
    // 32 digits, 4 dashes and the terminating zero make 37 characters.
    char text[37];
    uuid.generate(raw);
    uuid.unparse(raw, text);
    const std::string braced = std::string("{") + text + "}";

    CVOKGUID guid;
    ASSERT_TRUE(guid.SetFromBinary(Bytes(raw, 16)));
    CVOKString out;
    ASSERT_TRUE(guid.GetText(out));
    EXPECT_EQ(GuidU8(out), braced);

    // The reader takes the braced form, the bare 32 digits and lower case.
    std::string bare;
    for (const char c : std::string(text)) {
      // tolower is defined only for unsigned char values and EOF, hence the inner cast.
      if (c != '-') bare += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const std::string& form : {braced, bare, std::string(text)}) {
      CVOKGUID read;
      ASSERT_TRUE(read.SetFromText(CVOKString(CString::FromUtf8(form))));
      EXPECT_TRUE(read.IsEqual(guid)) << form;
    }

    CVOKBinary back;
    // Bytes to GUID and back must give the bytes libuuid generated, which a swap in just one
    // direction would break.
    guid.ToBinary(back);
    EXPECT_TRUE(back.IsEqualData(Bytes(raw, 16)));

    // libuuid reads what we write.
    unsigned char parsed[16];
    // The registry text has 38 characters; substr(1, 36) drops the braces, which uuid_parse does
    // not accept.
    ASSERT_EQ(uuid.parse(GuidU8(out).substr(1, 36).c_str(), parsed), 0);
    EXPECT_TRUE(Bytes(parsed, 16).IsEqualData(back));

    CVOKString saved;
    ASSERT_TRUE(guid.SaveToText(saved));
    CVOKGUID loaded;
    EXPECT_TRUE(loaded.LoadFromText(saved));
    EXPECT_TRUE(AreObjectsEqual(&guid, &loaded));
  }
}

TEST(GuidTest, KnownBytesInTextAndMemoryOrder) {
  const unsigned char raw[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  const CVOKBinary bytes = Bytes(raw, 16);
  CVOKGUID guid;
  ASSERT_TRUE(guid.SetFrom(&bytes));
  const GUID g = guid.GetGUID();
  // The block is read in text order, high byte first: 00 11 22 33 becomes 0x00112233.
  EXPECT_EQ(g.Data1, 0x00112233u);
  EXPECT_EQ(g.Data2, 0x4455);
  EXPECT_EQ(g.Data3, 0x6677);
  EXPECT_EQ(g.Data4[0], 0x88);
  EXPECT_EQ(g.Data4[7], 0xFF);
  CVOKString text;
  guid.GetText(text);
  EXPECT_EQ(GuidU8(text), "{00112233-4455-6677-8899-AABBCCDDEEFF}");

  GUID memory{};
  ASSERT_TRUE(bytes.GetGUIDBytes(memory));
  // GetGUIDBytes takes the same block in memory order, so on a little-endian machine 00 11 22 33
  // becomes 0x33221100. The two readings are not interchangeable.
  EXPECT_EQ(memory.Data1, 0x33221100u);
  EXPECT_FALSE(Bytes(raw, 15).GetGUIDBytes(memory));

  // The four numbers follow the text from left to right: 0x44556677 supplies Data2 0x4455 and
  // Data3 0x6677, and the last two fill Data4.
  const CVOKGUID fromNumbers(0x00112233u, 0x44556677u, 0x8899AABBu, 0xCCDDEEFFu);
  EXPECT_TRUE(fromNumbers.IsEqual(guid));
}

TEST(GuidTest, NullGuidAndUnreadableTexts) {
  CVOKGUID guid;
  CVOKString out(u"old");
  // The null GUID is saved as an empty text, not as zeros in braces, and the old content is
  // replaced.
  EXPECT_TRUE(guid.SaveToText(out));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_TRUE(guid.IsEmpty());

  struct Case {
    const char16_t* text;
    bool readable;
  };
  const Case cases[] = {
      {u"", false},
      {u"{1234}", false},
      {u"{00112233-4455-6677-8899-AABBCCDDEEF}", false},    // 31 digits
      {u"{00112233-4455-6677-8899-AABBCCDDEEFF0}", false},  // 33 digits
      {u"{0011223344556677-8899AABBCCDDEEFF}", true},       // dashes anywhere
      {u"zz112233-4455-6677-8899-AABBCCDDEEFF", true},      // z counts 0
  };
  for (const Case& c : cases) {
    // Starting from a non-null GUID shows that an unreadable text clears the value. Since the
    // result is TRUE either way, only IsEmpty tells the cases apart.
    CVOKGUID g(CVOKGUID(0x1u, 0x2u, 0x3u, 0x4u));
    EXPECT_TRUE(g.LoadFromText(CVOKString(c.text)));  // the reader always answers TRUE
    EXPECT_EQ(g.IsEmpty() == FALSE, c.readable) << GuidU8(CVOKString(c.text));
  }
  CVOKGUID g;
  g.LoadFromText(CVOKString(u"zz112233-4455-6677-8899-AABBCCDDEEFF"));
  EXPECT_EQ(g.GetGUID().Data1, 0x00112233u);

  CVOKString display;
  const CVOKGUID some(0x1u, 0x2u, 0x3u, 0x4u);
  // An unknown format name is refused, while an empty one gives the registry text.
  EXPECT_FALSE(some.GetDisplayText(display, CString(u"XML2")));
  EXPECT_TRUE(some.GetDisplayText(display, CString()));
  EXPECT_EQ(GuidU8(display), "{00000001-0000-0002-0000-000300000004}");
}

TEST(GuidTest, Assignment) {
  const CVOKGUID source(0xDEADBEEFu, 0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu);
  CVOKGUID target;
  EXPECT_TRUE(target.SetFrom(&source));
  EXPECT_TRUE(target.IsEqual(source));

  // A string is read by the text reader; a null value clears.
  CVOKString text;
  source.GetText(text);
  CVOKGUID fromText;
  EXPECT_TRUE(fromText.SetFrom(&text));
  EXPECT_TRUE(fromText.IsEqual(source));
  const mNULL none;
  EXPECT_TRUE(fromText.SetFrom(&none));
  EXPECT_TRUE(fromText.IsEmpty());

  // Byte blocks of another size and numbers are refused, leaving the null GUID.
  const CVOKBinary shortBlock(CVOKString(u"0011"));
  // The target is refilled before each refused source, so that finding it empty proves the refusal
  // cleared it.
  target = source;
  EXPECT_FALSE(target.SetFrom(&shortBlock));
  EXPECT_TRUE(target.IsEmpty());
  const mDWORD number(5);
  target = source;
  EXPECT_FALSE(target.SetFrom(&number));
  EXPECT_TRUE(target.IsEmpty());
  // A null pointer is refused, unlike the mNULL value above, which succeeds and clears.
  EXPECT_FALSE(target.SetFrom(nullptr));

  // A wide string assigned from a GUID receives its registry text.
  CVOKString assigned;
  EXPECT_TRUE(assigned.SetFrom(&source));
  EXPECT_EQ(assigned.GetCString(), text.GetCString());
  const CVOKGUID empty;
  assigned = CVOKString(u"x");
  EXPECT_TRUE(assigned.SetFrom(&empty));
  EXPECT_TRUE(assigned.IsEmpty());

  CVOKGUID incremented(0xFFFFFFFFu, 0, 0, 0);
  // Data1 wraps from 0xFFFFFFFF to 0. The other fields are not checked, so no carry into them is
  // fixed here.
  incremented.Increment();
  EXPECT_EQ(incremented.GetGUID().Data1, 0u);
}

}  // namespace
