// ADsPaths, distinguished names and filter texts of the directory library:
// "LDAP://" paths by DN, GUID (32 digits in the attribute's byte order, or the
// registry form) or SID, host names, and DNs parsed and answered in the
// directory's usual form. Names are strict UTF-8; a text that is no DN or path
// is refused, never guessed at.
#include <cstring>

#include "platform/adsi/adsi_internal.h"
#include "platform/win32/utf8.h"
#include "platform/win32/hex.h"

namespace platform::adsi {

namespace {

// Host names (with an optional port): letters, digits, "-", "_", "." and ":".
bool IsServerName(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
                    c == u'_' || c == u'.' || c == u':';
    if (!ok) return false;
  }
  return true;
}

// "<GUID=...>": 32 digits in the attribute's byte order, or the registry form
// (8-4-4-4-12, braces optional) whose first three fields are little-endian in
// the attribute.
bool GuidBytes(std::u16string_view text, std::string& bytes) {
  if (!text.empty() && text.front() == u'{') {
    if (text.size() < 2 || text.back() != u'}') return false;
    // The braces go before the length tests, so 32 digits in braces are taken too, in the
    // attribute's order.
    text = text.substr(1, text.size() - 2);
  }
  if (text.size() == 32) return platform::DecodeHex(text, bytes);
  if (text.size() != 36 || text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-') return false;
  std::u16string digits;
  for (char16_t c : text) {
    if (c != u'-') digits.push_back(c);
  }
  std::string raw;
  if (digits.size() != 32 || !platform::DecodeHex(digits, raw)) return false;
  // The last eight bytes keep their order; the first eight are rearranged below.
  // "00112233-4455-6677-8899-aabbccddeeff" becomes 33 22 11 00 55 44 77 66 88 99 and so on.
  bytes = raw;
  // Data1, Data2 and Data3 are stored least significant byte first.
  bytes[0] = raw[3];
  bytes[1] = raw[2];
  bytes[2] = raw[1];
  bytes[3] = raw[0];
  bytes[4] = raw[5];
  bytes[5] = raw[4];
  bytes[6] = raw[7];
  bytes[7] = raw[6];
  return true;
}

// Entries must be lower-case letters: TypeText returns them as they are when folding and subtracts
// 32 from each character otherwise.
const char* const kUpperTypes[] = {"cn", "ou", "dc", "o", "c", "l", "st", "street", "uid"};

// "Cn" gives "cn" when folding and "CN" when not. A type outside the list is folded to lower case
// or keeps the caller's spelling.
std::string TypeText(const berval& type, bool fold) {
  std::string text(type.bv_val, type.bv_len);
  for (const char* known : kUpperTypes) {
    if (EqualsNoCaseAsciiBytes(text, known)) {
      text = known;
      if (!fold) {
        for (char& c : text) c = static_cast<char>(c - 32);
      }
      return text;
    }
  }
  return fold ? FoldedAsciiBytes(text) : text;
}

void AppendDnValue(std::string& out, std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    const bool edgeSpace = c == ' ' && (i == 0 || i + 1 == value.size());
    // strchr also matches the terminating zero, so a zero byte is kept out here and falls to the
    // hexadecimal branch.
    if (std::strchr(",+\"\\<>;=", c) != nullptr && c != 0) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (edgeSpace || (i == 0 && c == '#')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += '\\';
      platform::AppendHex(out, &c, 1);
    } else {
      out += static_cast<char>(c);
    }
  }
}

// Strict UTF-8: the directory holds no other text in names.
bool ValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned long point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      point = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      point = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      point = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // The smallest code point each sequence length may carry, indexed by that length. The bytes C0
    // 80 decode to 0 with length 2, below 0x80, so this overlong form is refused, as are
    // surrogates.
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Walks the parsed DN; false when the text is no DN.
template <class Visit>
bool ForEachComponent(std::string_view dn, Visit visit) {
  if (dn.empty()) return true;
  std::string text(dn);
  // c_str would end at an embedded zero and the rest of the name would go unseen.
  if (text.find('\0') != std::string::npos) return false;
  LDAPDN parsed = nullptr;
  if (ldap_str2dn(text.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS) return false;
  // The visitor gets the component's index and the index within it. What it is handed belongs to
  // the parsed DN and is freed after the loop, so it must copy what it keeps.
  for (int i = 0; parsed != nullptr && parsed[i] != nullptr; ++i) {
    for (int j = 0; parsed[i][j] != nullptr; ++j) visit(i, j, *parsed[i][j]);
  }
  ldap_dnfree(parsed);
  return true;
}

// Rebuilds the DN from its parsed parts, so escapes and the case of known types come out in one
// form. "cn=Ann,ou=Staff" gives "CN=Ann,OU=Staff", or "cn=ann,ou=staff" when folding. When it
// returns false, out may hold part of a name and must not be used.
bool BuildDn(std::string_view dn, bool fold, std::string& out) {
  out.clear();
  bool valid = true;
  const bool parsed = ForEachComponent(dn, [&](int rdn, int ava, const LDAPAVA& value) {
    // Tested before rdn: the second part of a later multi-valued component has both indexes above
    // 0 and needs "+", not ",".
    if (ava > 0) {
      out += '+';
    } else if (rdn > 0) {
      out += ',';
    }
    out += TypeText(value.la_attr, fold);
    out += '=';
    std::string_view raw(value.la_value.bv_val, value.la_value.bv_len);
    if ((value.la_flags & LDAP_AVA_BINARY) != 0) {
      // "#" must be followed by the hexadecimal form of at least one byte:
      // "CN=# " is no more a name than "CN=#".
      valid = valid && raw.size() > 0;
      out += '#';
      for (unsigned char c : raw) {
        platform::AppendHex(out, &c, 1);
      }
    } else {
      valid = valid && ValidUtf8(raw);
      AppendDnValue(out, fold ? FoldedAsciiBytes(raw) : std::string(raw));
    }
  });
  return parsed && valid;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  EncodeUtf8(text, out, false);
  return out;
}

std::u16string FromUtf8(std::string_view text) { return DecodeUtf8(text); }

BSTR NewBstr(std::u16string_view text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

HRESULT ParsePath(std::u16string_view path, ParsedPath& parsed) {
  parsed = ParsedPath();
  if (path.find(u'\0') != std::u16string_view::npos) return E_ADS_BAD_PATHNAME;
  std::u16string_view rest;
  if (StartsWithNoCaseAscii(path, u"LDAP://")) {
    rest = path.substr(7);
  } else if (StartsWithNoCaseAscii(path, u"GC://")) {
    rest = path.substr(5);
  } else {
    return E_ADS_BAD_PATHNAME;
  }
  // "server/..." when the part before the first unescaped slash holds no "=".
  if (!rest.empty() && rest.front() != u'<') {
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == u'\\') {
        ++i;
        continue;
      }
      if (rest[i] == u'=') break;
      if (rest[i] == u'/') {
        if (!IsServerName(rest.substr(0, i))) return E_ADS_BAD_PATHNAME;
        parsed.server = std::u16string(rest.substr(0, i));
        rest = rest.substr(i + 1);
        break;
      }
    }
    // A name without "=" that is not RootDSE is a server name alone.
    if (parsed.server.empty() && IsServerName(rest) && !(rest.size() == 7 && StartsWithNoCaseAscii(rest, u"RootDSE"))) {
      parsed.server = std::u16string(rest);
      rest = std::u16string_view();
    }
  }
  if (rest.empty()) {
    // "LDAP://server" alone names the domain's root (an empty DN here).
    if (parsed.server.empty()) return E_ADS_BAD_PATHNAME;
    // DirectoryObject::Open puts the default naming context in place of the empty DN;
    // ResolveMemberDn refuses it.
    parsed.kind = PathKind::kDn;
    return S_OK;
  }
  if (StartsWithNoCaseAscii(rest, u"RootDSE") && rest.size() == 7) {
    parsed.kind = PathKind::kRootDse;
    return S_OK;
  }
  if (rest.front() == u'<') {
    if (rest.back() != u'>') return E_ADS_BAD_PATHNAME;
    // A lone "<" failed the test above, so at least two characters are left and the length can't
    // wrap below zero.
    const std::u16string_view inner = rest.substr(1, rest.size() - 2);
    if (StartsWithNoCaseAscii(inner, u"GUID=")) {
      parsed.kind = PathKind::kGuid;
      return GuidBytes(inner.substr(5), parsed.binary) ? S_OK : E_ADS_BAD_PATHNAME;
    }
    if (StartsWithNoCaseAscii(inner, u"SID=")) {
      parsed.kind = PathKind::kSid;
      const std::u16string_view value = inner.substr(4);
      const bool ok = StartsWithNoCaseAscii(value, u"S-")
                          ? SidFromText(value, parsed.binary)
                          : platform::DecodeHex(value, parsed.binary) && ValidSidBytes(parsed.binary);
      return ok ? S_OK : E_ADS_BAD_PATHNAME;
    }
    return E_ADS_BAD_PATHNAME;
  }
  // A DN: "\/" stands for "/" in a path.
  std::u16string dn;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == u'\\' && i + 1 < rest.size() && rest[i + 1] == u'/') {
      dn.push_back(u'/');
      ++i;
    } else {
      dn.push_back(rest[i]);
    }
  }
  parsed.kind = PathKind::kDn;
  parsed.dn = ToUtf8(dn);
  std::u16string check;
  // The formatted text serves as a check; parsed.dn keeps the spelling it was given.
  if (!FormatDn(parsed.dn, check) || check.empty()) return E_ADS_BAD_PATHNAME;
  return S_OK;
}

bool FormatDn(std::string_view dn, std::u16string& formatted) {
  std::string out;
  if (!BuildDn(dn, false, out)) return false;
  formatted = FromUtf8(out);
  return true;
}

bool NormaliseDn(std::string_view dn, std::string& normalised) { return BuildDn(dn, true, normalised); }

// Cuts at the first unescaped comma: "CN=Smith\, Ann,OU=Staff" gives "CN=Smith\, Ann" and
// "OU=Staff". It knows no quoted values and so expects the form FormatDn writes. A single
// component leaves parent empty and still returns true.
bool SplitFirstComponent(std::u16string_view dn, std::u16string& first, std::u16string& parent) {
  first.clear();
  parent.clear();
  if (dn.empty()) return false;
  for (size_t i = 0; i < dn.size(); ++i) {
    if (dn[i] == u'\\') {
      ++i;
    } else if (dn[i] == u',') {
      first = std::u16string(dn.substr(0, i));
      parent = std::u16string(dn.substr(i + 1));
      return true;
    }
  }
  first = std::u16string(dn);
  return true;
}

std::u16string FirstComponentValue(std::string_view dn) {
  std::string value;
  ForEachComponent(dn, [&](int rdn, int ava, const LDAPAVA& a) {
    if (rdn == 0 && ava == 0) value.assign(a.la_value.bv_val, a.la_value.bv_len);
  });
  return FromUtf8(value);
}

// "CN=Ann,OU=Staff,DC=example,DC=com" gives "example.com/Staff/Ann": the trailing dc parts are
// joined with dots and the others follow from the outermost inwards. A domain by itself ends in a
// slash, "example.com/".
std::u16string CanonicalName(std::string_view dn) {
  std::vector<std::pair<std::string, std::string>> parts;
  ForEachComponent(dn, [&](int, int ava, const LDAPAVA& a) {
    if (ava == 0)
      parts.emplace_back(FoldedAsciiBytes(std::string(a.la_attr.bv_val, a.la_attr.bv_len)),
                         std::string(a.la_value.bv_val, a.la_value.bv_len));
  });
  std::string domain;
  size_t end = parts.size();
  while (end > 0 && parts[end - 1].first == "dc") --end;
  for (size_t i = end; i < parts.size(); ++i) {
    if (!domain.empty()) domain += '.';
    domain += parts[i].second;
  }
  std::string out = domain;
  for (size_t i = end; i-- > 0;) {
    out += '/';
    for (char c : parts[i].second) {
      if (c == '/') out += '\\';
      out += c;
    }
  }
  if (end == 0 && !out.empty()) out += '/';
  return FromUtf8(out);
}

std::u16string PathOfDn(std::u16string_view dn) {
  std::u16string path = u"LDAP://";
  for (char16_t c : dn) {
    if (c == u'/') path += u'\\';
    path += c;
  }
  return path;
}

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays as it is. A DN's own backslashes are
// escaped once more, as the filter parser takes one layer off.
std::string EscapeFilterValue(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    if (c == '*' || c == '(' || c == ')' || c == '\\' || c < 0x20 || c == 0x7F) {
      out += '\\';
      platform::AppendHex(out, &c, 1);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// For binary values, where a byte may happen to equal a filter character or zero. A 16-byte GUID
// becomes 48 characters.
std::string EscapeFilterBytes(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    out += '\\';
    platform::AppendHex(out, &c, 1);
  }
  return out;
}

// Turns a short category into a DN below the schema: with the schema DN "CN=Schema,DC=x",
// "(objectCategory=user)" becomes "(objectCategory=CN=Person,CN=Schema,DC=x)". Other text is
// copied unchanged.
std::string WidenCategoryTerms(std::string_view filter, std::string_view schemaDn) {
  static const std::pair<const char*, const char*> kCategories[] = {
      {"person", "Person"},
      {"user", "Person"},
      {"contact", "Person"},
      {"organizationalPerson", "Person"},
      {"group", "Group"},
      {"computer", "Computer"},
      {"organizationalUnit", "Organizational-Unit"},
      {"container", "Container"},
      {"domainDNS", "Domain-DNS"},
      {"classSchema", "Class-Schema"},
      {"msExchExchangeServer", "ms-Exch-Exchange-Server"},
      {"msExchPrivateMDB", "ms-Exch-Private-MDB"},
  };
  static constexpr std::string_view kTerm = "(objectcategory=";
  std::string out;
  size_t i = 0;
  while (i < filter.size()) {
    if (filter.size() - i >= kTerm.size() && EqualsNoCaseAsciiBytes(filter.substr(i, kTerm.size()), kTerm)) {
      const size_t valueStart = i + kTerm.size();
      const size_t close = filter.find(')', valueStart);
      if (close != std::string_view::npos) {
        const std::string_view value = filter.substr(valueStart, close - valueStart);
        // A value with "=" or "," is taken for a DN, "*" for a wildcard and "\" for escaped text;
        // these stay as written.
        if (!value.empty() && value.find_first_of("=*\\,") == std::string_view::npos) {
          std::string name(value);
          for (const auto& [ldapName, cn] : kCategories) {
            // A class missing from the table keeps its own name after "CN=".
            if (EqualsNoCaseAsciiBytes(value, ldapName)) name = cn;
          }
          out += filter.substr(i, kTerm.size());
          out += EscapeFilterValue("CN=" + name + "," + std::string(schemaDn));
          out += ')';
          i = close + 1;
          continue;
        }
      }
    }
    out += filter[i];
    ++i;
  }
  return out;
}

}  // namespace platform::adsi

namespace platform {

BOOL DirectoryNamesEqual(const char16_t* a, const char16_t* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  std::string first, second;
  // A name that does not parse equals nothing, not even itself, while two empty names are equal.
  if (!adsi::NormaliseDn(adsi::ToUtf8(a), first) || !adsi::NormaliseDn(adsi::ToUtf8(b), second)) return FALSE;
  return first == second ? TRUE : FALSE;
}

BOOL FormatDirectoryName(const char16_t* dn, std::u16string& usual) {
  usual.clear();
  if (dn == nullptr) return FALSE;
  return adsi::FormatDn(adsi::ToUtf8(dn), usual) ? TRUE : FALSE;
}

}  // namespace platform
