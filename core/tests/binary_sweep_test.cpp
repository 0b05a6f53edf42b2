// Every reader of GUID, byte-block, SID, 8-bit and either-form texts takes
// every prefix and corrupted copies of valid texts: it answers TRUE or FALSE
// with some value, never crashes (this suite runs under ASan), and never
// changes the text it is given.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/binary/binary.h"
#include "core/binary/guid.h"
#include "core/strings/ascii.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/strings/utf8.h"

namespace {

std::string SweepU8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

struct Sample {
  std::function<std::unique_ptr<CVOKObject>()> make;
  CVOKString text;  // a valid text of that class
};

// The valid texts, each written by its own class.
std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  auto add = [&samples](std::function<std::unique_ptr<CVOKObject>()> make, const CVOKObject& value) {
    CVOKString text;
    EXPECT_TRUE(value.SaveToText(text));
    samples.push_back({std::move(make), text});
  };
  add([] { return std::make_unique<CVOKGUID>(); }, CVOKGUID(0x01234567u, 0x89ABCDEFu, 0x0F1E2D3Cu, 0x4B5A6978u));
  add([] { return std::make_unique<CVOKBinary>(); }, CVOKBinary(CVOKString(u"00FF7F80AB")));
  CVOKSID sid;
  sid.LoadFromText(CVOKString(u"01020000000000052000000020020000"));
  add([] { return std::make_unique<CVOKSID>(); }, sid);
  CVOKStringUTF8 utf8;
  const CVOKString accented(u"\u00E9t\u00E9 \U0001F600");
  utf8.SetFrom(&accented);
  add([] { return std::make_unique<CVOKStringUTF8>(); }, utf8);
  add([] { return std::make_unique<CVOKStringASCII>(); }, CVOKStringASCII("8-bit \xE9 text"));
  const CVOKStringASCII narrow("x\x80y");
  add([] { return std::make_unique<CVOKStringUnicodeOrASCII>(); }, CVOKStringUnicodeOrASCII(&narrow));
  add([] { return std::make_unique<CVOKStringUnicodeOrASCII>(); }, CVOKStringUnicodeOrASCII(&accented));
  return samples;
}

void ReadOnce(const Sample& sample, const CString& text) {
  std::unique_ptr<CVOKObject> value = sample.make();
  const CVOKString given(text);
  const BOOL result = value->LoadFromText(given);
  EXPECT_TRUE(result == TRUE || result == FALSE);
  EXPECT_EQ(given.GetCString(), text) << "reader changed its input";
  // Whatever was read can be written again.
  CVOKString again;
  value->SaveToText(again);
  value->GetDisplayText(again, CString());
}

TEST(ReaderSweepTest, PrefixesAndCorruptedTexts) {
  const WCHAR corruptions[] = {0, u'{', u'}', u'-', u'G', u'_', u'z', 0xD800, 0xFFFF, u'\x7F'};
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(SweepU8(sample.text));
    const CString full = sample.text.GetCString();
    // The valid text reads back to an equal value.
    std::unique_ptr<CVOKObject> value = sample.make();
    ASSERT_TRUE(value->LoadFromText(sample.text));
    CVOKString written;
    value->SaveToText(written);
    EXPECT_EQ(written.GetCString(), full);

    for (int n = 0; n <= full.GetLength(); ++n) ReadOnce(sample, full.Left(n));
    for (int p = 0; p < full.GetLength(); ++p) {
      for (const WCHAR c : corruptions) {
        std::u16string bad = full.str();
        bad[static_cast<size_t>(p)] = c;
        ReadOnce(sample, CString(bad));
      }
      std::u16string cut = full.str();
      cut.erase(static_cast<size_t>(p), 1);
      ReadOnce(sample, CString(cut));
    }
  }
}

}  // namespace
