// The walk cache's columns and their byte form: a message's header values
// (never the body, attachments or whole header block) as one byte string whose
// first byte names the layout. Raise that byte whenever a column is added or a
// value decoded differently, and every row kept before is read from its file
// again; bytes that do not decode are refused.
#include "platform/mapi/objects/walk_columns.h"

#include <cstdint>
#include <cstring>

#include "platform/mapi/mapi_types.h"

namespace platform {

namespace {

// The rows' first byte names their layout and how the columns are derived
// from a message: raise it when either changes (a column added, a value
// decoded differently), and every row kept before is read from its file
// again.
constexpr char kLayout = 2;

// The header values of a message; the body, the attachments and the whole
// header block are read from the file when asked for.
constexpr ULONG kWalkColumnIds[] = {
    PROP_ID(PR_IMPORTANCE),
    PROP_ID(PR_EXPIRY_TIME),
    PROP_ID(PR_MESSAGE_CLASS),
    PROP_ID(PR_SENSITIVITY),
    PROP_ID(PR_SUBJECT),
    PROP_ID(PR_CLIENT_SUBMIT_TIME),
    PROP_ID(PR_SUBJECT_PREFIX),
    PROP_ID(PR_SENT_REPRESENTING_NAME),
    PROP_ID(PR_SENT_REPRESENTING_ADDRTYPE),
    PROP_ID(PR_SENT_REPRESENTING_EMAIL_ADDRESS),
    PROP_ID(PR_SENDER_NAME),
    PROP_ID(PR_SENDER_ADDRTYPE),
    PROP_ID(PR_SENDER_EMAIL_ADDRESS),
    PROP_ID(PR_DISPLAY_BCC),
    PROP_ID(PR_DISPLAY_CC),
    PROP_ID(PR_DISPLAY_TO),
    PROP_ID(PR_MESSAGE_DELIVERY_TIME),
    PROP_ID(PR_MESSAGE_FLAGS),
    PROP_ID(PR_MESSAGE_SIZE),
    PROP_ID(PR_HASATTACH),
    PROP_ID(PR_NORMALIZED_SUBJECT),
    PROP_ID(PR_RTF_IN_SYNC),
    PROP_ID(PR_INTERNET_MESSAGE_ID),
    PROP_ID(PR_FLAG_STATUS),
    PROP_ID(PR_INTERNET_CPID),
};

bool IsNumberType(ULONG type) {
  return type == PT_I2 || type == PT_LONG || type == PT_BOOLEAN || type == PT_I8 || type == PT_SYSTIME;
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool GetU32(std::string_view& in, std::uint32_t* value) {
  if (in.size() < 4) return false;
  *value = 0;
  for (int i = 0; i < 4; ++i) *value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

bool GetU64(std::string_view& in, std::uint64_t* value) {
  if (in.size() < 8) return false;
  *value = 0;
  for (int i = 0; i < 8; ++i) *value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(8);
  return true;
}

}  // namespace

bool IsWalkColumn(ULONG tag) {
  for (ULONG id : kWalkColumnIds) {
    if (id == PROP_ID(tag)) return true;
  }
  return false;
}

std::vector<MimeProperty> WalkColumnsOf(const MimeMessage& message) {
  std::vector<MimeProperty> columns;
  for (ULONG id : kWalkColumnIds) {
    MimeProperty value;
    if (!message.GetProperty(PROP_TAG(PT_UNSPECIFIED, id), value)) continue;
    const ULONG type = PROP_TYPE(value.tag);
    if (PROP_ID(value.tag) != id || (!IsNumberType(type) && type != PT_UNICODE)) continue;
    columns.push_back(std::move(value));
  }
  return columns;
}

std::string EncodeWalkColumns(const std::vector<MimeProperty>& columns) {
  std::string out(1, kLayout);
  PutU32(out, static_cast<std::uint32_t>(columns.size()));
  for (const MimeProperty& column : columns) {
    PutU32(out, column.tag);
    if (PROP_TYPE(column.tag) == PT_UNICODE) {
      PutU32(out, static_cast<std::uint32_t>(column.text.size()));
      for (char16_t unit : column.text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
      }
    } else {
      PutU64(out, static_cast<std::uint64_t>(column.number));
    }
  }
  return out;
}

namespace {

// Reads the row; with `wanted` (a property ID), stops at that column and
// gives it alone in *found (TRUE when there); with `all`, gives every
// column there; with neither, only checks the row. FALSE for bytes that do
// not decode (up to the wanted column).
bool ReadColumns(std::string_view bytes, ULONG wanted, MimeProperty* found, std::vector<MimeProperty>* all) {
  if (bytes.empty() || bytes[0] != kLayout) return false;
  bytes.remove_prefix(1);
  std::uint32_t count = 0;
  if (!GetU32(bytes, &count) || count > std::size(kWalkColumnIds)) return false;
  if (all != nullptr) all->reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t tag = 0;
    if (!GetU32(bytes, &tag) || !IsWalkColumn(tag)) return false;
    const ULONG type = PROP_TYPE(tag);
    const bool keep = all != nullptr || PROP_ID(tag) == wanted;
    MimeProperty column;
    column.tag = tag;
    if (type == PT_UNICODE) {
      std::uint32_t units = 0;
      if (!GetU32(bytes, &units) || units > bytes.size() / 2) return false;
      if (keep) {
        column.text.resize(units);
        for (std::uint32_t u = 0; u < units; ++u) {
          column.text[u] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * u]) |
                                                 (static_cast<unsigned char>(bytes[2 * u + 1]) << 8));
        }
      }
      bytes.remove_prefix(2 * static_cast<size_t>(units));
    } else if (IsNumberType(type)) {
      std::uint64_t number = 0;
      if (!GetU64(bytes, &number)) return false;
      column.number = static_cast<LONGLONG>(number);
    } else {
      return false;
    }
    if (all != nullptr) {
      all->push_back(std::move(column));
    } else if (keep) {
      *found = std::move(column);
      return true;
    }
  }
  // Every column read: the row decodes when nothing follows it.
  return (all != nullptr || wanted == 0) && bytes.empty();
}

}  // namespace

bool DecodeWalkColumns(std::string_view bytes, std::vector<MimeProperty>* columns) {
  columns->clear();
  std::vector<MimeProperty> read;
  if (!ReadColumns(bytes, 0, nullptr, &read)) return false;
  *columns = std::move(read);
  return true;
}

bool WalkColumnsReadable(std::string_view bytes) { return ReadColumns(bytes, 0, nullptr, nullptr); }

bool FindWalkColumn(std::string_view bytes, ULONG tag, MimeProperty* column) {
  return ReadColumns(bytes, PROP_ID(tag), column, nullptr);
}

}  // namespace platform
