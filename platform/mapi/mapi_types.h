// The mail library's value types, property tags, flags and result codes: what
// the callers of the mail interfaces (mapi_interfaces.h) pass and receive.
//
// Property tags are 32 bits: the property ID in the high 16 bits and the
// value type in the low 16. Text tags without an _A or _W ending are the
// wide (char16_t) form; the _A form is 8-bit text.
//
// Memory returned by the library (property arrays, rows, tag arrays, entry
// IDs, error records) is allocated with MAPIAllocateBuffer and its chained
// MAPIAllocateMore blocks, and given back with one MAPIFreeBuffer of the
// first block; a row set is given back with FreeProws.
#pragma once

#include <cstddef>

#include "platform/ole/guid.h"
#include "platform/ole/variant.h"
#include "platform/win32/files.h"
#include "platform/win32/types.h"

// ---------------------------------------------------------------------------
// Basic types

using LPGUID = GUID*;
using LPCIID = const IID*;
using BOOKMARK = ULONG_PTR;

// Declared without its members, which is enough for the pointer types here and keeps the interface
// header out of this one.
struct IUnknown;
using LPUNKNOWN = IUnknown*;

// An entry ID: four flag bytes, then the provider's bytes. Always handled as
// (byte count, pointer).
struct ENTRYID {
  // These bytes are part of the ID, so copying or comparing an entry ID has to cover them as well
  // as the provider's bytes.
  BYTE abFlags[4];
  BYTE ab[1];
};
using LPENTRYID = ENTRYID*;

// Bytes needed for cb provider bytes, with the four flag bytes in front: CbNewENTRYID(20) is 24.
// sizeof(ENTRYID) would be one too many, since it already counts the placeholder byte of ab.
constexpr ULONG CbNewENTRYID(ULONG cb) { return static_cast<ULONG>(offsetof(ENTRYID, ab)) + cb; }

// Plain bytes with no alignment need, unlike a GUID, so it can lie at any offset inside an entry
// ID.
struct MAPIUID {
  BYTE ab[16];
};
using LPMAPIUID = MAPIUID*;

// Both views cover the same 8 bytes, with the low half first as on a little-endian machine. The
// integer is the amount times 10,000, so 12.5 is held as 125000.
union CURRENCY {
  struct {
    ULONG Lo;
    LONG Hi;
  } s;
  LONGLONG int64;
};

// A counted run of bytes without a terminator. It may hold zero bytes, so the count, not a string
// function, gives its length.
struct SBinary {
  ULONG cb;
  LPBYTE lpb;
};
using LPSBinary = SBinary*;

// The array types from here on share one shape: a number of elements (not of bytes), then a
// pointer to the elements. Copying such a struct copies the pointer and not the elements.
struct SShortArray {
  ULONG cValues;
  SHORT* lpi;
};
struct SLongArray {
  ULONG cValues;
  LONG* lpl;
};
struct SRealArray {
  ULONG cValues;
  float* lpflt;
};
struct SDoubleArray {
  ULONG cValues;
  double* lpdbl;
};
// The elements are whole 8-byte amounts, each scaled by 10,000 like a single CURRENCY.
struct SCurrencyArray {
  ULONG cValues;
  CURRENCY* lpcur;
};
// Same element type as SDoubleArray; only the type in the property tag tells dates from plain
// numbers.
struct SAppTimeArray {
  ULONG cValues;
  double* lpat;
};
struct SDateTimeArray {
  ULONG cValues;
  FILETIME* lpft;
};
// Two levels of memory: the array of SBinary, and the bytes each one points to. Used as an
// ENTRYLIST, each element is one entry ID.
struct SBinaryArray {
  ULONG cValues;
  SBinary* lpbin;
};
// An array of pointers to 8-bit strings, each ended by its own zero; cValues counts the strings,
// not the characters.
struct SLPSTRArray {
  ULONG cValues;
  LPSTR* lppszA;
};
// The wide counterpart of SLPSTRArray. The two are told apart by PT_MV_UNICODE and PT_MV_STRING8
// in the tag, not by anything in the data.
struct SWStringArray {
  ULONG cValues;
  LPWSTR* lppszW;
};
struct SGuidArray {
  ULONG cValues;
  GUID* lpguid;
};
struct SLargeIntegerArray {
  ULONG cValues;
  LARGE_INTEGER* lpli;
};

// An entry list (CopyMessages, DeleteMessages, SetReadFlags).
using ENTRYLIST = SBinaryArray;
using LPENTRYLIST = ENTRYLIST*;

// ---------------------------------------------------------------------------
// Property types and tags

constexpr ULONG PT_UNSPECIFIED = 0x0000;
// Stands for a property without a value, and so differs from PT_UNSPECIFIED, with which a caller
// leaves the type open.
constexpr ULONG PT_NULL = 0x0001;
constexpr ULONG PT_I2 = 0x0002;
// This and the other second names below are the same number as the first, so a switch over types
// can name only one of each pair.
constexpr ULONG PT_SHORT = PT_I2;
constexpr ULONG PT_LONG = 0x0003;
constexpr ULONG PT_I4 = PT_LONG;
constexpr ULONG PT_R4 = 0x0004;
constexpr ULONG PT_FLOAT = PT_R4;
constexpr ULONG PT_DOUBLE = 0x0005;
constexpr ULONG PT_R8 = PT_DOUBLE;
constexpr ULONG PT_CURRENCY = 0x0006;
// A date as a double that counts days, with the time of day as the fraction: 1.5 is noon of day
// one. PT_SYSTIME holds a FILETIME instead.
constexpr ULONG PT_APPTIME = 0x0007;
// Takes the place of the real type when a property could not be given. The value is then the
// reason as an SCODE, so check the type before reading the value.
constexpr ULONG PT_ERROR = 0x000A;
constexpr ULONG PT_BOOLEAN = 0x000B;
// Has no value inside a property array; the content is reached by opening the property as an
// interface.
constexpr ULONG PT_OBJECT = 0x000D;
constexpr ULONG PT_I8 = 0x0014;
constexpr ULONG PT_LONGLONG = PT_I8;
constexpr ULONG PT_STRING8 = 0x001E;
constexpr ULONG PT_UNICODE = 0x001F;
// Fixed to the wide form, whatever the build settings, so PR_SUBJECT and PR_SUBJECT_W are the same
// tag.
constexpr ULONG PT_TSTRING = PT_UNICODE;
// A FILETIME: 100-nanosecond steps since the start of 1601, in UTC.
constexpr ULONG PT_SYSTIME = 0x0040;
constexpr ULONG PT_CLSID = 0x0048;
// Needs more than the low byte. Masking a tag with 0xFF instead of PROP_TYPE_MASK would turn this
// type into 0x02, which is PT_I2.
constexpr ULONG PT_BINARY = 0x0102;

// Added to a single-value type to make the type of a list of such values: PT_LONG (0x0003) becomes
// PT_MV_LONG (0x1003), and the value then lies in the matching MV array of PV.
constexpr ULONG MV_FLAG = 0x1000;
// Used together with MV_FLAG in a table column, where it asks for one row per value instead of one
// row with the whole list.
constexpr ULONG MV_INSTANCE = 0x2000;
constexpr ULONG PT_MV_I2 = MV_FLAG | PT_I2;
constexpr ULONG PT_MV_LONG = MV_FLAG | PT_LONG;
constexpr ULONG PT_MV_R4 = MV_FLAG | PT_R4;
constexpr ULONG PT_MV_DOUBLE = MV_FLAG | PT_DOUBLE;
constexpr ULONG PT_MV_CURRENCY = MV_FLAG | PT_CURRENCY;
constexpr ULONG PT_MV_APPTIME = MV_FLAG | PT_APPTIME;
constexpr ULONG PT_MV_SYSTIME = MV_FLAG | PT_SYSTIME;
constexpr ULONG PT_MV_STRING8 = MV_FLAG | PT_STRING8;
constexpr ULONG PT_MV_BINARY = MV_FLAG | PT_BINARY;
constexpr ULONG PT_MV_UNICODE = MV_FLAG | PT_UNICODE;
constexpr ULONG PT_MV_TSTRING = PT_MV_UNICODE;
constexpr ULONG PT_MV_CLSID = MV_FLAG | PT_CLSID;
constexpr ULONG PT_MV_I8 = MV_FLAG | PT_I8;

constexpr ULONG PROP_TYPE_MASK = 0x0000FFFFu;
constexpr ULONG PROP_ID_NULL = 0;
// The highest ID that 16 bits can hold, kept as a mark for "no usable ID".
constexpr ULONG PROP_ID_INVALID = 0xFFFF;
constexpr ULONG PR_NULL = 0;

// Takes the type first and the ID second. PROP_TAG(PT_UNICODE, 0x0037) gives 0x0037001F. The parts
// are joined with OR, so a type wider than 16 bits would spill into the ID.
constexpr ULONG PROP_TAG(ULONG type, ULONG id) { return (id << 16) | type; }
constexpr ULONG PROP_TYPE(ULONG tag) { return tag & PROP_TYPE_MASK; }
// ULONG is unsigned, so the shift brings in zeros and a named property such as 0x8000001F gives
// 0x8000.
constexpr ULONG PROP_ID(ULONG tag) { return tag >> 16; }
// Keeps the ID and swaps the type: CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_STRING8) is 0x0037001E, the
// same tag as PR_SUBJECT_A.
constexpr ULONG CHANGE_PROP_TYPE(ULONG tag, ULONG type) { return (tag & 0xFFFF0000u) | type; }

// Named properties get IDs from this one up, per store.
constexpr ULONG MAPI_FIRST_NAMED_PROP_ID = 0x8000;

// Common object properties.
constexpr ULONG PR_ACCESS = PROP_TAG(PT_LONG, 0x0FF4);
constexpr ULONG PR_ACCESS_LEVEL = PROP_TAG(PT_LONG, 0x0FF7);
// Identifies a row of a table, where PR_ENTRYID identifies the object behind it.
constexpr ULONG PR_INSTANCE_KEY = PROP_TAG(PT_BINARY, 0x0FF6);
constexpr ULONG PR_MAPPING_SIGNATURE = PROP_TAG(PT_BINARY, 0x0FF8);
constexpr ULONG PR_RECORD_KEY = PROP_TAG(PT_BINARY, 0x0FF9);
constexpr ULONG PR_STORE_RECORD_KEY = PROP_TAG(PT_BINARY, 0x0FFA);
constexpr ULONG PR_STORE_ENTRYID = PROP_TAG(PT_BINARY, 0x0FFB);
constexpr ULONG PR_OBJECT_TYPE = PROP_TAG(PT_LONG, 0x0FFE);
constexpr ULONG PR_ENTRYID = PROP_TAG(PT_BINARY, 0x0FFF);
constexpr ULONG PR_PARENT_ENTRYID = PROP_TAG(PT_BINARY, 0x0E09);
constexpr ULONG PR_ROWID = PROP_TAG(PT_LONG, 0x3000);
constexpr ULONG PR_DISPLAY_NAME = PROP_TAG(PT_TSTRING, 0x3001);
constexpr ULONG PR_DISPLAY_NAME_W = PROP_TAG(PT_UNICODE, 0x3001);
// Same ID as the wide tag but a different type, so comparing whole tags tells the two apart. Code
// that accepts either width has to compare PROP_ID.
constexpr ULONG PR_DISPLAY_NAME_A = PROP_TAG(PT_STRING8, 0x3001);
constexpr ULONG PR_ADDRTYPE = PROP_TAG(PT_TSTRING, 0x3002);
constexpr ULONG PR_ADDRTYPE_W = PROP_TAG(PT_UNICODE, 0x3002);
constexpr ULONG PR_ADDRTYPE_A = PROP_TAG(PT_STRING8, 0x3002);
constexpr ULONG PR_EMAIL_ADDRESS = PROP_TAG(PT_TSTRING, 0x3003);
constexpr ULONG PR_EMAIL_ADDRESS_W = PROP_TAG(PT_UNICODE, 0x3003);
constexpr ULONG PR_EMAIL_ADDRESS_A = PROP_TAG(PT_STRING8, 0x3003);
constexpr ULONG PR_COMMENT = PROP_TAG(PT_TSTRING, 0x3004);
constexpr ULONG PR_DEPTH = PROP_TAG(PT_LONG, 0x3005);
constexpr ULONG PR_PROVIDER_DISPLAY = PROP_TAG(PT_TSTRING, 0x3006);
constexpr ULONG PR_CREATION_TIME = PROP_TAG(PT_SYSTIME, 0x3007);
constexpr ULONG PR_LAST_MODIFICATION_TIME = PROP_TAG(PT_SYSTIME, 0x3008);
constexpr ULONG PR_RESOURCE_FLAGS = PROP_TAG(PT_LONG, 0x3009);
constexpr ULONG PR_PROVIDER_DLL_NAME = PROP_TAG(PT_TSTRING, 0x300A);
constexpr ULONG PR_SEARCH_KEY = PROP_TAG(PT_BINARY, 0x300B);
constexpr ULONG PR_PROVIDER_UID = PROP_TAG(PT_BINARY, 0x300C);
constexpr ULONG PR_PROVIDER_ORDINAL = PROP_TAG(PT_LONG, 0x300D);
constexpr ULONG PR_DISPLAY_TYPE = PROP_TAG(PT_LONG, 0x3900);
constexpr ULONG PR_SMTP_ADDRESS = PROP_TAG(PT_TSTRING, 0x39FE);
constexpr ULONG PR_SMTP_ADDRESS_W = PROP_TAG(PT_UNICODE, 0x39FE);

// Messages.
constexpr ULONG PR_MESSAGE_CLASS = PROP_TAG(PT_TSTRING, 0x001A);
constexpr ULONG PR_MESSAGE_CLASS_W = PROP_TAG(PT_UNICODE, 0x001A);
constexpr ULONG PR_MESSAGE_CLASS_A = PROP_TAG(PT_STRING8, 0x001A);
constexpr ULONG PR_EXPIRY_TIME = PROP_TAG(PT_SYSTIME, 0x0015);
constexpr ULONG PR_IMPORTANCE = PROP_TAG(PT_LONG, 0x0017);
constexpr ULONG PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED = PROP_TAG(PT_BOOLEAN, 0x0023);
constexpr ULONG PR_PRIORITY = PROP_TAG(PT_LONG, 0x0026);
constexpr ULONG PR_READ_RECEIPT_REQUESTED = PROP_TAG(PT_BOOLEAN, 0x0029);
constexpr ULONG PR_SENSITIVITY = PROP_TAG(PT_LONG, 0x0036);
constexpr ULONG PR_SUBJECT = PROP_TAG(PT_TSTRING, 0x0037);
constexpr ULONG PR_SUBJECT_W = PROP_TAG(PT_UNICODE, 0x0037);
constexpr ULONG PR_SUBJECT_A = PROP_TAG(PT_STRING8, 0x0037);
constexpr ULONG PR_CLIENT_SUBMIT_TIME = PROP_TAG(PT_SYSTIME, 0x0039);
constexpr ULONG PR_SUBJECT_PREFIX = PROP_TAG(PT_TSTRING, 0x003D);
constexpr ULONG PR_SENT_REPRESENTING_ENTRYID = PROP_TAG(PT_BINARY, 0x0041);
constexpr ULONG PR_SENT_REPRESENTING_NAME = PROP_TAG(PT_TSTRING, 0x0042);
constexpr ULONG PR_SENT_REPRESENTING_ADDRTYPE = PROP_TAG(PT_TSTRING, 0x0064);
constexpr ULONG PR_SENT_REPRESENTING_EMAIL_ADDRESS = PROP_TAG(PT_TSTRING, 0x0065);
constexpr ULONG PR_CONVERSATION_TOPIC = PROP_TAG(PT_TSTRING, 0x0070);
constexpr ULONG PR_TRANSPORT_MESSAGE_HEADERS = PROP_TAG(PT_TSTRING, 0x007D);
constexpr ULONG PR_TRANSPORT_MESSAGE_HEADERS_W = PROP_TAG(PT_UNICODE, 0x007D);
constexpr ULONG PR_TRANSPORT_MESSAGE_HEADERS_A = PROP_TAG(PT_STRING8, 0x007D);
constexpr ULONG PR_RECIPIENT_TYPE = PROP_TAG(PT_LONG, 0x0C15);
constexpr ULONG PR_SENDER_ENTRYID = PROP_TAG(PT_BINARY, 0x0C19);
constexpr ULONG PR_SENDER_NAME = PROP_TAG(PT_TSTRING, 0x0C1A);
constexpr ULONG PR_SENDER_NAME_W = PROP_TAG(PT_UNICODE, 0x0C1A);
constexpr ULONG PR_SENDER_SEARCH_KEY = PROP_TAG(PT_BINARY, 0x0C1D);
constexpr ULONG PR_SENDER_ADDRTYPE = PROP_TAG(PT_TSTRING, 0x0C1E);
constexpr ULONG PR_SENDER_ADDRTYPE_W = PROP_TAG(PT_UNICODE, 0x0C1E);
constexpr ULONG PR_SENDER_EMAIL_ADDRESS = PROP_TAG(PT_TSTRING, 0x0C1F);
constexpr ULONG PR_SENDER_EMAIL_ADDRESS_W = PROP_TAG(PT_UNICODE, 0x0C1F);
constexpr ULONG PR_DELETE_AFTER_SUBMIT = PROP_TAG(PT_BOOLEAN, 0x0E01);
constexpr ULONG PR_DISPLAY_BCC = PROP_TAG(PT_TSTRING, 0x0E02);
constexpr ULONG PR_DISPLAY_CC = PROP_TAG(PT_TSTRING, 0x0E03);
constexpr ULONG PR_DISPLAY_TO = PROP_TAG(PT_TSTRING, 0x0E04);
constexpr ULONG PR_MESSAGE_DELIVERY_TIME = PROP_TAG(PT_SYSTIME, 0x0E06);
constexpr ULONG PR_MESSAGE_FLAGS = PROP_TAG(PT_LONG, 0x0E07);
constexpr ULONG PR_MESSAGE_SIZE = PROP_TAG(PT_LONG, 0x0E08);
// Shares ID 0x0E08 with PR_MESSAGE_SIZE and differs only in type. The PT_LONG form is a signed
// 32-bit number and ends at 2147483647 bytes, so larger sizes need this one.
constexpr ULONG PR_MESSAGE_SIZE_EXTENDED = PROP_TAG(PT_I8, 0x0E08);
constexpr ULONG PR_SENTMAIL_ENTRYID = PROP_TAG(PT_BINARY, 0x0E0A);
// Recipients and attachments are reached as objects, not as values in a property array.
constexpr ULONG PR_MESSAGE_RECIPIENTS = PROP_TAG(PT_OBJECT, 0x0E12);
constexpr ULONG PR_MESSAGE_ATTACHMENTS = PROP_TAG(PT_OBJECT, 0x0E13);
constexpr ULONG PR_MSG_STATUS = PROP_TAG(PT_LONG, 0x0E17);
constexpr ULONG PR_HASATTACH = PROP_TAG(PT_BOOLEAN, 0x0E1B);
constexpr ULONG PR_NORMALIZED_SUBJECT = PROP_TAG(PT_TSTRING, 0x0E1D);
constexpr ULONG PR_RTF_IN_SYNC = PROP_TAG(PT_BOOLEAN, 0x0E1F);
constexpr ULONG PR_BODY = PROP_TAG(PT_TSTRING, 0x1000);
constexpr ULONG PR_BODY_W = PROP_TAG(PT_UNICODE, 0x1000);
constexpr ULONG PR_BODY_A = PROP_TAG(PT_STRING8, 0x1000);
constexpr ULONG PR_RTF_SYNC_BODY_CRC = PROP_TAG(PT_LONG, 0x1006);
constexpr ULONG PR_RTF_SYNC_BODY_COUNT = PROP_TAG(PT_LONG, 0x1007);
constexpr ULONG PR_RTF_SYNC_BODY_TAG = PROP_TAG(PT_TSTRING, 0x1008);
// Holds the compressed form, which WrapCompressedRTFStream turns into RTF text and back.
constexpr ULONG PR_RTF_COMPRESSED = PROP_TAG(PT_BINARY, 0x1009);
constexpr ULONG PR_RTF_SYNC_PREFIX_COUNT = PROP_TAG(PT_LONG, 0x1010);
constexpr ULONG PR_RTF_SYNC_TRAILING_COUNT = PROP_TAG(PT_LONG, 0x1011);
// Binary, not text: the bytes are in the character set of the document and carry no terminator, so
// their length comes from the SBinary count.
constexpr ULONG PR_HTML = PROP_TAG(PT_BINARY, 0x1013);
constexpr ULONG PR_INTERNET_MESSAGE_ID = PROP_TAG(PT_TSTRING, 0x1035);
constexpr ULONG PR_FLAG_STATUS = PROP_TAG(PT_LONG, 0x1090);
constexpr ULONG PR_INTERNET_CPID = PROP_TAG(PT_LONG, 0x3FDE);

// Attachments.
constexpr ULONG PR_ATTACH_SIZE = PROP_TAG(PT_LONG, 0x0E20);
constexpr ULONG PR_ATTACH_NUM = PROP_TAG(PT_LONG, 0x0E21);
constexpr ULONG PR_ATTACH_DATA_BIN = PROP_TAG(PT_BINARY, 0x3701);
// Has the same ID as PR_ATTACH_DATA_BIN. The type decides whether the caller gets the content as
// bytes or as an object, so the ID alone does not say which was asked for.
constexpr ULONG PR_ATTACH_DATA_OBJ = PROP_TAG(PT_OBJECT, 0x3701);
constexpr ULONG PR_ATTACH_EXTENSION = PROP_TAG(PT_TSTRING, 0x3703);
constexpr ULONG PR_ATTACH_FILENAME = PROP_TAG(PT_TSTRING, 0x3704);
constexpr ULONG PR_ATTACH_FILENAME_W = PROP_TAG(PT_UNICODE, 0x3704);
constexpr ULONG PR_ATTACH_METHOD = PROP_TAG(PT_LONG, 0x3705);
constexpr ULONG PR_ATTACH_LONG_FILENAME = PROP_TAG(PT_TSTRING, 0x3707);
constexpr ULONG PR_ATTACH_LONG_FILENAME_W = PROP_TAG(PT_UNICODE, 0x3707);
constexpr ULONG PR_RENDERING_POSITION = PROP_TAG(PT_LONG, 0x370B);
constexpr ULONG PR_ATTACH_MIME_TAG = PROP_TAG(PT_TSTRING, 0x370E);
constexpr ULONG PR_ATTACH_CONTENT_ID = PROP_TAG(PT_TSTRING, 0x3712);
constexpr ULONG PR_ATTACHMENT_HIDDEN = PROP_TAG(PT_BOOLEAN, 0x7FFE);

// Stores and folders.
constexpr ULONG PR_DEFAULT_STORE = PROP_TAG(PT_BOOLEAN, 0x3400);
constexpr ULONG PR_STORE_SUPPORT_MASK = PROP_TAG(PT_LONG, 0x340D);
constexpr ULONG PR_STORE_STATE = PROP_TAG(PT_LONG, 0x340E);
// Tells what kind of store a row or store object is, by the ID of the provider behind it.
constexpr ULONG PR_MDB_PROVIDER = PROP_TAG(PT_BINARY, 0x3414);
// A mask of FOLDER_VALID-style bits that says which of the standard folder entry IDs can be relied
// on.
constexpr ULONG PR_VALID_FOLDER_MASK = PROP_TAG(PT_LONG, 0x35DF);
constexpr ULONG PR_IPM_SUBTREE_ENTRYID = PROP_TAG(PT_BINARY, 0x35E0);
constexpr ULONG PR_IPM_OUTBOX_ENTRYID = PROP_TAG(PT_BINARY, 0x35E2);
constexpr ULONG PR_IPM_WASTEBASKET_ENTRYID = PROP_TAG(PT_BINARY, 0x35E3);
constexpr ULONG PR_IPM_SENTMAIL_ENTRYID = PROP_TAG(PT_BINARY, 0x35E4);
constexpr ULONG PR_IPM_DRAFTS_ENTRYID = PROP_TAG(PT_BINARY, 0x36D7);
constexpr ULONG PR_FOLDER_TYPE = PROP_TAG(PT_LONG, 0x3601);
constexpr ULONG PR_CONTENT_COUNT = PROP_TAG(PT_LONG, 0x3602);
constexpr ULONG PR_CONTENT_UNREAD = PROP_TAG(PT_LONG, 0x3603);
constexpr ULONG PR_SUBFOLDERS = PROP_TAG(PT_BOOLEAN, 0x360A);
constexpr ULONG PR_CONTAINER_CLASS = PROP_TAG(PT_TSTRING, 0x3613);
constexpr ULONG PR_CONTAINER_CLASS_W = PROP_TAG(PT_UNICODE, 0x3613);
constexpr ULONG PR_ASSOC_CONTENT_COUNT = PROP_TAG(PT_LONG, 0x3617);
constexpr ULONG PR_NON_IPM_SUBTREE_ENTRYID = PROP_TAG(PT_BINARY, 0x6620);
constexpr ULONG PR_IPM_PUBLIC_FOLDERS_ENTRYID = PROP_TAG(PT_BINARY, 0x6631);
constexpr ULONG PR_FOLDER_CHILD_COUNT = PROP_TAG(PT_LONG, 0x6638);
constexpr ULONG PR_REPLICA_SERVER = PROP_TAG(PT_TSTRING, 0x6644);

// Profiles, message services and providers.
constexpr ULONG PR_STORE_PROVIDERS = PROP_TAG(PT_BINARY, 0x3D00);
constexpr ULONG PR_AB_PROVIDERS = PROP_TAG(PT_BINARY, 0x3D01);
constexpr ULONG PR_TRANSPORT_PROVIDERS = PROP_TAG(PT_BINARY, 0x3D02);
constexpr ULONG PR_SERVICE_NAME = PROP_TAG(PT_TSTRING, 0x3D09);
constexpr ULONG PR_SERVICE_DLL_NAME = PROP_TAG(PT_TSTRING, 0x3D0A);
// 8-bit text among wide neighbours: its value is read as lpszA, not lpszW.
constexpr ULONG PR_SERVICE_ENTRY_NAME = PROP_TAG(PT_STRING8, 0x3D0B);
constexpr ULONG PR_SERVICE_UID = PROP_TAG(PT_BINARY, 0x3D0C);
constexpr ULONG PR_SERVICE_EXTRA_UIDS = PROP_TAG(PT_BINARY, 0x3D0D);
constexpr ULONG PR_SERVICES = PROP_TAG(PT_BINARY, 0x3D0E);
// A list of strings, so its value is an SWStringArray, not a single pointer.
constexpr ULONG PR_SERVICE_SUPPORT_FILES = PROP_TAG(PT_MV_TSTRING, 0x3D0F);
constexpr ULONG PR_SERVICE_DELETE_FILES = PROP_TAG(PT_MV_TSTRING, 0x3D10);
constexpr ULONG PR_PROFILE_NAME = PROP_TAG(PT_TSTRING, 0x3D12);
constexpr ULONG PR_SERVICE_INSTALL_ID = PROP_TAG(PT_TSTRING, 0x3D13);
constexpr ULONG PR_RESOURCE_TYPE = PROP_TAG(PT_LONG, 0x3E03);
constexpr ULONG PR_STATUS_CODE = PROP_TAG(PT_LONG, 0x3E04);
constexpr ULONG PR_RESOURCE_PATH = PROP_TAG(PT_TSTRING, 0x3E07);

// The mail-server service's profile settings.
constexpr ULONG PR_PROFILE_HOME_SERVER = PROP_TAG(PT_STRING8, 0x6602);
// This group of settings is 8-bit text throughout, apart from the PT_LONG flags, so wide names
// have to be converted before they are stored under these tags.
constexpr ULONG PR_PROFILE_USER = PROP_TAG(PT_STRING8, 0x6603);
constexpr ULONG PR_PROFILE_CONFIG_FLAGS = PROP_TAG(PT_LONG, 0x6606);
constexpr ULONG PR_PROFILE_MAILBOX = PROP_TAG(PT_STRING8, 0x660B);
constexpr ULONG PR_PROFILE_SERVER = PROP_TAG(PT_STRING8, 0x660C);
constexpr ULONG PR_PROFILE_HOME_SERVER_DN = PROP_TAG(PT_STRING8, 0x6612);
constexpr ULONG PR_PROFILE_SERVER_DN = PROP_TAG(PT_STRING8, 0x6614);

// Archive (".pst") store services.
constexpr ULONG PR_PST_PATH = PROP_TAG(PT_TSTRING, 0x6700);
constexpr ULONG PR_PST_PATH_W = PROP_TAG(PT_UNICODE, 0x6700);
// The 8-bit form of the path tag, with the same ID as the wide one. Code looking for the path must
// be ready for either type.
constexpr ULONG PR_PST_PATH_A = PROP_TAG(PT_STRING8, 0x6700);
constexpr ULONG PR_PST_REMEMBER_PW = PROP_TAG(PT_BOOLEAN, 0x6701);
constexpr ULONG PR_PST_ENCRYPTION = PROP_TAG(PT_LONG, 0x6702);
// Both password tags are 8-bit text only; there is no wide form as there is for the path.
constexpr ULONG PR_PST_PW_SZ_OLD = PROP_TAG(PT_STRING8, 0x6703);
constexpr ULONG PR_PST_PW_SZ_NEW = PROP_TAG(PT_STRING8, 0x6704);

// Directory addresses.
constexpr ULONG PR_EMS_AB_PROXY_ADDRESSES = PROP_TAG(PT_MV_TSTRING, 0x800F);

// ---------------------------------------------------------------------------
// Property values

struct SPropValue;

// The members share storage, and nothing in the union says which one is in use. PROP_TYPE of the
// tag beside it does, so the tag must be checked before a member is read. With 8-byte pointers the
// union takes 16 bytes, enough for a count and a pointer.
union PV {
  SHORT i;
  LONG l;
  ULONG ul;
  float flt;
  double dbl;
  // Boolean values are 16 bits wide here, not the four bytes of a BOOL, so the upper bytes of the
  // union say nothing about them.
  USHORT b;
  CURRENCY cur;
  double at;
  FILETIME ft;
  LPSTR lpszA;
  SBinary bin;
  LPWSTR lpszW;
  LPGUID lpguid;
  LARGE_INTEGER li;
  // The MV members hold a count and a pointer, so the elements live in other memory that must last
  // as long as the property value is used.
  SShortArray MVi;
  SLongArray MVl;
  SRealArray MVflt;
  SDoubleArray MVdbl;
  SCurrencyArray MVcur;
  SAppTimeArray MVat;
  SDateTimeArray MVft;
  SBinaryArray MVbin;
  SLPSTRArray MVszA;
  SWStringArray MVszW;
  SGuidArray MVguid;
  SLargeIntegerArray MVli;
  // Filled when the tag's type is PT_ERROR, with MAPI_E_NOT_FOUND for a missing property, for
  // instance.
  SCODE err;
  LONG x;
};

struct SPropValue {
  ULONG ulPropTag;
  // Fills the gap after the 4-byte tag so that Value starts at offset 8, as its 8-byte members
  // need. It carries no information.
  ULONG dwAlignPad;
  PV Value;
};
using LPSPropValue = SPropValue*;

// The one-element array stands for cValues tags that follow the count directly in the same block.
// Allocate it with CbNewSPropTagArray, not with sizeof.
struct SPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[1];
};
using LPSPropTagArray = SPropTagArray*;

// Bytes of a tag array of n tags.
constexpr ULONG CbNewSPropTagArray(ULONG n) {
  // offsetof counts just the 4 bytes in front of the tags, so three tags need 4 + 12 = 16 bytes
  // and none need 4. The result must fit a ULONG, which holds up to 1073741822 tags.
  return static_cast<ULONG>(offsetof(SPropTagArray, aulPropTag) + n * sizeof(ULONG));
}

// A tag array of a fixed size n, laid out as SPropTagArray; pass its address
// cast to LPSPropTagArray:
//   SizedSPropTagArray(2, columns) = {2, {PR_ENTRYID, PR_SUBJECT}};
#define SizedSPropTagArray(n, name) \
  struct SPropTagArray_##name {     \
    ULONG cValues;                  \
    ULONG aulPropTag[n];            \
  } name

// Reports one property that a call could not handle: its position in the array the caller passed,
// its tag and the reason.
struct SPropProblem {
  ULONG ulIndex;
  ULONG ulPropTag;
  SCODE scode;
};

// Lets a call succeed as a whole while single properties failed, so callers that need each
// property to be written must look at the problems as well as the result.
struct SPropProblemArray {
  ULONG cProblem;
  SPropProblem aProblem[1];
};
using LPSPropProblemArray = SPropProblemArray*;

// ---------------------------------------------------------------------------
// Rows, address lists, sort orders

struct SRow {
  // Sits where ADRENTRY has ulReserved1, which gives SRow and ADRENTRY the same layout and lets a
  // row set be used as an address list.
  ULONG ulAdrEntryPad;
  ULONG cValues;
  // FreeProws passes this pointer to MAPIFreeBuffer by itself, so a row's array is normally a
  // first block of its own. A row taken out of the set must leave null here, or it would be freed
  // with the set.
  LPSPropValue lpProps;
};
using LPSRow = SRow*;

// One block with the rows directly behind the count; cRows tells how many of them there really
// are.
struct SRowSet {
  ULONG cRows;
  SRow aRow[1];
};
using LPSRowSet = SRowSet*;

// With 8-byte pointers the rows start at offset 8 and take 16 bytes each, so two rows need 8 + 32
// = 40 bytes.
constexpr ULONG CbNewSRowSet(ULONG rows) { return static_cast<ULONG>(offsetof(SRowSet, aRow) + rows * sizeof(SRow)); }

struct ADRENTRY {
  ULONG ulReserved1;
  ULONG cValues;
  // Freed one by one in FreePadrlist, so an entry's values can be replaced without allocating the
  // list again.
  LPSPropValue rgPropVals;
};
using LPADRENTRY = ADRENTRY*;

// Has the layout of SRowSet under other names: a count, then that many entries in the same block.
struct ADRLIST {
  ULONG cEntries;
  ADRENTRY aEntries[1];
};
using LPADRLIST = ADRLIST*;

constexpr ULONG CbNewADRLIST(ULONG entries) {
  // Gives the same number as CbNewSRowSet for the same count, as the two layouts agree.
  return static_cast<ULONG>(offsetof(ADRLIST, aEntries) + entries * sizeof(ADRENTRY));
}

// The address dialog's parameters; the service shows no dialog.
struct ADRPARM;
using LPADRPARM = ADRPARM*;

// One sort key: the column's tag and one of the TABLE_SORT values.
struct SSortOrder {
  ULONG ulPropTag;
  ULONG ulOrder;
};

// cSorts counts the keys in aSort. The first cCategories of them group the rows, and the first
// cExpanded of those groups start open, so the numbers must satisfy cExpanded <= cCategories <=
// cSorts. A plain sort leaves the last two at zero.
struct SSortOrderSet {
  ULONG cSorts;
  ULONG cCategories;
  ULONG cExpanded;
  SSortOrder aSort[1];
};
using LPSSortOrderSet = SSortOrderSet*;

constexpr ULONG CbNewSSortOrderSet(ULONG sorts) {
  // Three counts take 12 bytes and each key takes 8, so two keys need 28 bytes.
  return static_cast<ULONG>(offsetof(SSortOrderSet, aSort) + sorts * sizeof(SSortOrder));
}

constexpr ULONG TABLE_SORT_ASCEND = 0x00000000u;
constexpr ULONG TABLE_SORT_DESCEND = 0x00000001u;
constexpr ULONG TABLE_SORT_COMBINE = 0x00000002u;

// ---------------------------------------------------------------------------
// Restrictions

struct SRestriction;
using LPSRestriction = SRestriction*;

// lpRes points to cRes restrictions lying one after another, not to an array of pointers.
struct SAndRestriction {
  ULONG cRes;
  LPSRestriction lpRes;
};
struct SOrRestriction {
  ULONG cRes;
  LPSRestriction lpRes;
};
// Negates exactly one restriction, so there is no count, and lpRes must not be read as an array.
struct SNotRestriction {
  ULONG ulReserved;
  LPSRestriction lpRes;
};
// A text match. ulPropTag names the property to look at and lpProp holds the text to look for,
// with a tag of its own whose type tells the width of that text.
struct SContentRestriction {
  ULONG ulFuzzyLevel;
  ULONG ulPropTag;
  LPSPropValue lpProp;
};
// The property stands on the left of the comparison: RELOP_GT holds when the object's value is
// greater than the one in lpProp.
struct SPropertyRestriction {
  ULONG relop;
  ULONG ulPropTag;
  LPSPropValue lpProp;
};
// Compares two properties of the same object, with ulPropTag1 on the left, so no value is carried.
struct SComparePropsRestriction {
  ULONG relop;
  ULONG ulPropTag1;
  ULONG ulPropTag2;
};
// Tests the property ANDed with ulMask against zero. On PR_MESSAGE_FLAGS with mask MSGFLAG_READ,
// BMR_EQZ finds the unread messages.
struct SBitMaskRestriction {
  ULONG relBMR;
  ULONG ulPropTag;
  ULONG ulMask;
};
// Compares the number of bytes a property's value takes, not the value itself.
struct SSizeRestriction {
  ULONG relop;
  ULONG ulPropTag;
  ULONG cb;
};
// Asks whether the object has the property at all. The reserved fields on both sides of the tag
// take no part.
struct SExistRestriction {
  ULONG ulReserved1;
  ULONG ulPropTag;
  ULONG ulReserved2;
};
// Applies lpRes to the rows of a message's sub-table; ulSubObject is PR_MESSAGE_RECIPIENTS or
// PR_MESSAGE_ATTACHMENTS.
struct SSubRestriction {
  ULONG ulSubObject;
  LPSRestriction lpRes;
};
// Only lpRes decides the match. The cValues properties at lpProp are notes that travel with the
// restriction.
struct SCommentRestriction {
  ULONG cValues;
  LPSRestriction lpRes;
  LPSPropValue lpProp;
};

// One node of a condition tree. rt holds a RES_ value and decides which union member may be read;
// the nodes below are reached through pointers, so copying a node does not copy its subtree.
struct SRestriction {
  ULONG rt;
  union {
    SComparePropsRestriction resCompareProps;
    SAndRestriction resAnd;
    SOrRestriction resOr;
    SNotRestriction resNot;
    SContentRestriction resContent;
    SPropertyRestriction resProperty;
    SBitMaskRestriction resBitMask;
    SSizeRestriction resSize;
    SExistRestriction resExist;
    SSubRestriction resSub;
    SCommentRestriction resComment;
  } res;
};

// The numbers do not follow the order of the union members, where resCompareProps comes first, so
// the member has to be picked by name.
constexpr ULONG RES_AND = 0x00;
constexpr ULONG RES_OR = 0x01;
constexpr ULONG RES_NOT = 0x02;
constexpr ULONG RES_CONTENT = 0x03;
constexpr ULONG RES_PROPERTY = 0x04;
constexpr ULONG RES_COMPAREPROPS = 0x05;
constexpr ULONG RES_BITMASK = 0x06;
constexpr ULONG RES_SIZE = 0x07;
constexpr ULONG RES_EXIST = 0x08;
constexpr ULONG RES_SUBRESTRICTION = 0x09;
constexpr ULONG RES_COMMENT = 0x0A;

// Consecutive numbers, not bits, so they cannot be combined: "less or equal" is RELOP_LE of its
// own.
constexpr ULONG RELOP_LT = 0;
constexpr ULONG RELOP_LE = 1;
constexpr ULONG RELOP_GT = 2;
constexpr ULONG RELOP_GE = 3;
constexpr ULONG RELOP_EQ = 4;
constexpr ULONG RELOP_NE = 5;
constexpr ULONG RELOP_RE = 6;

// These two belong in relBMR. They overlap with RELOP_LT and RELOP_LE, so a value from the wrong
// group goes unnoticed.
constexpr ULONG BMR_EQZ = 0;
constexpr ULONG BMR_NEZ = 1;

// Being zero, it cannot be tested with &. A full match is the case where neither FL_SUBSTRING nor
// FL_PREFIX is set.
constexpr ULONG FL_FULLSTRING = 0x00000000u;
constexpr ULONG FL_SUBSTRING = 0x00000001u;
constexpr ULONG FL_PREFIX = 0x00000002u;
// The options in the high half are added to one match kind from the low half: a prefix match
// without regard to case is 0x00010002.
constexpr ULONG FL_IGNORECASE = 0x00010000u;
constexpr ULONG FL_IGNORENONSPACE = 0x00020000u;
constexpr ULONG FL_LOOSE = 0x00040000u;

// ---------------------------------------------------------------------------
// Named properties

constexpr ULONG MNID_ID = 0;
constexpr ULONG MNID_STRING = 1;

// A property name is a GUID plus either a number or a wide string. ulKind says which union member
// counts: MNID_ID for lID, MNID_STRING for lpwstrName. Comparing names therefore means comparing
// the set, the kind and the matching member.
struct MAPINAMEID {
  LPGUID lpguid;
  ULONG ulKind;
  union {
    LONG lID;
    LPWSTR lpwstrName;
  } Kind;
};
using LPMAPINAMEID = MAPINAMEID*;

// inline gives the program one object for each of these sets, so their addresses can be passed
// around between sources. The three differ only in the first field.
inline constexpr GUID PS_MAPI = {0x00020328, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID PS_PUBLIC_STRINGS = {
    0x00020329, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID PS_INTERNET_HEADERS = {
    0x00020386, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---------------------------------------------------------------------------
// Notifications

constexpr ULONG fnevCriticalError = 0x00000001u;
// The event values are single bits, so a caller can ask for several at once: created or deleted
// objects are 0x0000000C. A delivered NOTIFICATION names one event.
constexpr ULONG fnevNewMail = 0x00000002u;
constexpr ULONG fnevObjectCreated = 0x00000004u;
constexpr ULONG fnevObjectDeleted = 0x00000008u;
constexpr ULONG fnevObjectModified = 0x00000010u;
constexpr ULONG fnevObjectMoved = 0x00000020u;
constexpr ULONG fnevObjectCopied = 0x00000040u;
constexpr ULONG fnevSearchComplete = 0x00000080u;
constexpr ULONG fnevTableModified = 0x00000100u;
constexpr ULONG fnevStatusObjectModified = 0x00000200u;
constexpr ULONG fnevExtended = 0x80000000u;

struct ERROR_NOTIFICATION {
  ULONG cbEntryID;
  LPENTRYID lpEntryID;
  SCODE scode;
  ULONG ulFlags;
  // The word struct declares MAPIERROR at this point; its members follow further down.
  struct MAPIERROR* lpMAPIError;
};

// lpszMessageClass is wide text when ulFlags has MAPI_UNICODE, else 8-bit
// text behind the same pointer.
struct NEWMAIL_NOTIFICATION {
  ULONG cbEntryID;
  LPENTRYID lpEntryID;
  ULONG cbParentID;
  LPENTRYID lpParentID;
  ULONG ulFlags;
  LPTSTR lpszMessageClass;
  ULONG ulMessageFlags;
};

// The old IDs tell where an object came from and matter for moves and copies. Each ID has its own
// byte count, and lpPropTagArray is for changes of properties.
struct OBJECT_NOTIFICATION {
  ULONG cbEntryID;
  LPENTRYID lpEntryID;
  ULONG ulObjType;
  ULONG cbParentID;
  LPENTRYID lpParentID;
  ULONG cbOldID;
  LPENTRYID lpOldID;
  ULONG cbOldParentID;
  LPENTRYID lpOldParentID;
  LPSPropTagArray lpPropTagArray;
};

// ulTableEvent is one of the TABLE_ values below and decides what else is filled: propIndex names
// the affected row, propPrior the row in front of it, and row carries the data of an added or
// changed row.
struct TABLE_NOTIFICATION {
  ULONG ulTableEvent;
  HRESULT hResult;
  SPropValue propIndex;
  SPropValue propPrior;
  SRow row;
  ULONG ulPad;
};

struct EXTENDED_NOTIFICATION {
  ULONG ulEvent;
  ULONG cb;
  LPBYTE pbEventParameters;
};

struct STATUS_OBJECT_NOTIFICATION {
  ULONG cbEntryID;
  LPENTRYID lpEntryID;
  ULONG cValues;
  LPSPropValue lpPropVals;
};

// ulEventType selects the union member: newmail for fnevNewMail, obj for the object events and for
// a finished search, tab for fnevTableModified. Reading another member would take one struct's
// bytes for another's.
struct NOTIFICATION {
  ULONG ulEventType;
  // Puts the union at offset 8, where its pointers need to be on a 64-bit build.
  ULONG ulAlignPad;
  union {
    ERROR_NOTIFICATION err;
    NEWMAIL_NOTIFICATION newmail;
    OBJECT_NOTIFICATION obj;
    TABLE_NOTIFICATION tab;
    EXTENDED_NOTIFICATION ext;
    STATUS_OBJECT_NOTIFICATION statobj;
  } info;
};
using LPNOTIFICATION = NOTIFICATION*;

// Says that something changed without saying which row, so a receiver has to read the table again
// instead of patching its copy.
constexpr ULONG TABLE_CHANGED = 1;
constexpr ULONG TABLE_ERROR = 2;
constexpr ULONG TABLE_ROW_ADDED = 3;
constexpr ULONG TABLE_ROW_DELETED = 4;
constexpr ULONG TABLE_ROW_MODIFIED = 5;
constexpr ULONG TABLE_SORT_DONE = 6;
constexpr ULONG TABLE_RESTRICT_DONE = 7;
constexpr ULONG TABLE_SETCOL_DONE = 8;
constexpr ULONG TABLE_RELOAD = 9;

// ---------------------------------------------------------------------------
// Extended error records (GetLastError of the interfaces)

constexpr ULONG MAPI_ERROR_VERSION = 0;

// The two texts have the type LPTSTR but are 8-bit when the record was asked for without
// MAPI_UNICODE; nothing in the record tells which. The texts are chained to the record, so they
// must not be freed by themselves.
struct MAPIERROR {
  ULONG ulVersion;
  LPTSTR lpszError;
  LPTSTR lpszComponent;
  ULONG ulLowLevelError;
  ULONG ulContext;
};
using LPMAPIERROR = MAPIERROR*;

// ---------------------------------------------------------------------------
// Result codes

constexpr HRESULT MAPI_E_CALL_FAILED = static_cast<HRESULT>(0x80004005u);
// This and the neighbouring 0x8000 and 0x8007 codes have the values of general COM results such as
// E_OUTOFMEMORY and E_INVALIDARG, so either name matches in a comparison but both cannot be cases
// of one switch.
constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT MAPI_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT MAPI_E_NO_ACCESS = static_cast<HRESULT>(0x80070005u);
// Codes beginning with 0x8004 belong to the interface that answers them. The same number from
// another COM component can mean something else.
constexpr HRESULT MAPI_E_NO_SUPPORT = static_cast<HRESULT>(0x80040102u);
constexpr HRESULT MAPI_E_BAD_CHARWIDTH = static_cast<HRESULT>(0x80040103u);
constexpr HRESULT MAPI_E_STRING_TOO_LONG = static_cast<HRESULT>(0x80040105u);
constexpr HRESULT MAPI_E_UNKNOWN_FLAGS = static_cast<HRESULT>(0x80040106u);
constexpr HRESULT MAPI_E_INVALID_ENTRYID = static_cast<HRESULT>(0x80040107u);
constexpr HRESULT MAPI_E_INVALID_OBJECT = static_cast<HRESULT>(0x80040108u);
constexpr HRESULT MAPI_E_OBJECT_CHANGED = static_cast<HRESULT>(0x80040109u);
constexpr HRESULT MAPI_E_OBJECT_DELETED = static_cast<HRESULT>(0x8004010Au);
constexpr HRESULT MAPI_E_BUSY = static_cast<HRESULT>(0x8004010Bu);
constexpr HRESULT MAPI_E_NOT_ENOUGH_DISK = static_cast<HRESULT>(0x8004010Du);
constexpr HRESULT MAPI_E_NOT_ENOUGH_RESOURCES = static_cast<HRESULT>(0x8004010Eu);
// Also the usual PT_ERROR value of a single property that an object does not have, where it is not
// a failure of the whole call.
constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010Fu);
constexpr HRESULT MAPI_E_VERSION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT MAPI_E_LOGON_FAILED = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT MAPI_E_SESSION_LIMIT = static_cast<HRESULT>(0x80040112u);
constexpr HRESULT MAPI_E_USER_CANCEL = static_cast<HRESULT>(0x80040113u);
constexpr HRESULT MAPI_E_UNABLE_TO_ABORT = static_cast<HRESULT>(0x80040114u);
constexpr HRESULT MAPI_E_NETWORK_ERROR = static_cast<HRESULT>(0x80040115u);
constexpr HRESULT MAPI_E_DISK_ERROR = static_cast<HRESULT>(0x80040116u);
constexpr HRESULT MAPI_E_TOO_COMPLEX = static_cast<HRESULT>(0x80040117u);
constexpr HRESULT MAPI_E_BAD_COLUMN = static_cast<HRESULT>(0x80040118u);
constexpr HRESULT MAPI_E_EXTENDED_ERROR = static_cast<HRESULT>(0x80040119u);
constexpr HRESULT MAPI_E_COMPUTED = static_cast<HRESULT>(0x8004011Au);
constexpr HRESULT MAPI_E_CORRUPT_DATA = static_cast<HRESULT>(0x8004011Bu);
constexpr HRESULT MAPI_E_UNCONFIGURED = static_cast<HRESULT>(0x8004011Cu);
constexpr HRESULT MAPI_E_FAILONEPROVIDER = static_cast<HRESULT>(0x8004011Du);
constexpr HRESULT MAPI_E_UNKNOWN_CPID = static_cast<HRESULT>(0x8004011Eu);
constexpr HRESULT MAPI_E_UNKNOWN_LCID = static_cast<HRESULT>(0x8004011Fu);
constexpr HRESULT MAPI_E_PASSWORD_CHANGE_REQUIRED = static_cast<HRESULT>(0x80040120u);
constexpr HRESULT MAPI_E_PASSWORD_EXPIRED = static_cast<HRESULT>(0x80040121u);
constexpr HRESULT MAPI_E_INVALID_WORKSTATION_ACCOUNT = static_cast<HRESULT>(0x80040122u);
constexpr HRESULT MAPI_E_INVALID_ACCESS_TIME = static_cast<HRESULT>(0x80040123u);
constexpr HRESULT MAPI_E_ACCOUNT_DISABLED = static_cast<HRESULT>(0x80040124u);
constexpr HRESULT MAPI_E_END_OF_SESSION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT MAPI_E_UNKNOWN_ENTRYID = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT MAPI_E_MISSING_REQUIRED_COLUMN = static_cast<HRESULT>(0x80040202u);
constexpr HRESULT MAPI_E_BAD_VALUE = static_cast<HRESULT>(0x80040301u);
constexpr HRESULT MAPI_E_INVALID_TYPE = static_cast<HRESULT>(0x80040302u);
constexpr HRESULT MAPI_E_TYPE_NO_SUPPORT = static_cast<HRESULT>(0x80040303u);
constexpr HRESULT MAPI_E_UNEXPECTED_TYPE = static_cast<HRESULT>(0x80040304u);
constexpr HRESULT MAPI_E_TOO_BIG = static_cast<HRESULT>(0x80040305u);
constexpr HRESULT MAPI_E_DECLINE_COPY = static_cast<HRESULT>(0x80040306u);
constexpr HRESULT MAPI_E_UNEXPECTED_ID = static_cast<HRESULT>(0x80040307u);
constexpr HRESULT MAPI_E_UNABLE_TO_COMPLETE = static_cast<HRESULT>(0x80040400u);
constexpr HRESULT MAPI_E_TIMEOUT = static_cast<HRESULT>(0x80040401u);
constexpr HRESULT MAPI_E_TABLE_EMPTY = static_cast<HRESULT>(0x80040402u);
constexpr HRESULT MAPI_E_TABLE_TOO_BIG = static_cast<HRESULT>(0x80040403u);
constexpr HRESULT MAPI_E_INVALID_BOOKMARK = static_cast<HRESULT>(0x80040405u);
constexpr HRESULT MAPI_E_WAIT = static_cast<HRESULT>(0x80040500u);
constexpr HRESULT MAPI_E_CANCEL = static_cast<HRESULT>(0x80040501u);
constexpr HRESULT MAPI_E_NOT_ME = static_cast<HRESULT>(0x80040502u);
constexpr HRESULT MAPI_E_CORRUPT_STORE = static_cast<HRESULT>(0x80040600u);
constexpr HRESULT MAPI_E_NOT_IN_QUEUE = static_cast<HRESULT>(0x80040601u);
constexpr HRESULT MAPI_E_NO_SUPPRESS = static_cast<HRESULT>(0x80040602u);
constexpr HRESULT MAPI_E_COLLISION = static_cast<HRESULT>(0x80040604u);
constexpr HRESULT MAPI_E_NOT_INITIALIZED = static_cast<HRESULT>(0x80040605u);
constexpr HRESULT MAPI_E_NON_STANDARD = static_cast<HRESULT>(0x80040606u);
constexpr HRESULT MAPI_E_NO_RECIPIENTS = static_cast<HRESULT>(0x80040607u);
constexpr HRESULT MAPI_E_SUBMITTED = static_cast<HRESULT>(0x80040608u);
constexpr HRESULT MAPI_E_HAS_FOLDERS = static_cast<HRESULT>(0x80040609u);
constexpr HRESULT MAPI_E_HAS_MESSAGES = static_cast<HRESULT>(0x8004060Au);
constexpr HRESULT MAPI_E_FOLDER_CYCLE = static_cast<HRESULT>(0x8004060Bu);
constexpr HRESULT MAPI_E_STORE_FULL = static_cast<HRESULT>(0x8004060Cu);
constexpr HRESULT MAPI_E_AMBIGUOUS_RECIP = static_cast<HRESULT>(0x80040700u);

// Warnings: success codes that tell the caller to look closer.
constexpr HRESULT MAPI_W_NO_SERVICE = static_cast<HRESULT>(0x00040203u);
// The high bit is clear, so SUCCEEDED is true for these warnings while a comparison with S_OK is
// false. After this one, look for PT_ERROR among the returned properties.
constexpr HRESULT MAPI_W_ERRORS_RETURNED = static_cast<HRESULT>(0x00040380u);
constexpr HRESULT MAPI_W_POSITION_CHANGED = static_cast<HRESULT>(0x00040481u);
constexpr HRESULT MAPI_W_APPROX_COUNT = static_cast<HRESULT>(0x00040482u);
constexpr HRESULT MAPI_W_CANCEL_MESSAGE = static_cast<HRESULT>(0x00040580u);
// Part of the items of a bulk call was not handled, so the caller cannot assume that all of them
// were moved, copied or deleted.
constexpr HRESULT MAPI_W_PARTIAL_COMPLETION = static_cast<HRESULT>(0x00040680u);

// ---------------------------------------------------------------------------
// Flags

// Shared by many calls.
constexpr ULONG MAPI_UNICODE = 0x80000000u;
// Many flags here share a bit: MAPI_MODIFY, MAPI_MOVE and MAPI_NO_STRINGS are all 1. What a bit
// means depends on the call it goes to, so a flag meant for another call is not noticed.
constexpr ULONG MAPI_MODIFY = 0x00000001u;
constexpr ULONG MAPI_CREATE = 0x00000002u;
// Allows an open call to report success before the object was really reached, so that a later call
// on the object may be the one that fails.
constexpr ULONG MAPI_DEFERRED_ERRORS = 0x00000008u;
constexpr ULONG MAPI_BEST_ACCESS = 0x00000010u;
constexpr ULONG MAPI_ASSOCIATED = 0x00000040u;
constexpr ULONG MAPI_NO_CACHE = 0x00000200u;
// The same bit as MAPI_DEFERRED_ERRORS, for calls that could show a dialog.
constexpr ULONG MAPI_DIALOG = 0x00000008u;
constexpr ULONG MAPI_MOVE = 0x00000001u;
constexpr ULONG MAPI_NOREPLACE = 0x00000002u;
constexpr ULONG MAPI_DECLINE_OK = 0x00000004u;
// Leaves out names of the string kind, and MAPI_NO_IDS those of the number kind.
constexpr ULONG MAPI_NO_STRINGS = 0x00000001u;
constexpr ULONG MAPI_NO_IDS = 0x00000002u;

// MAPILogonEx (MAPI_LOGON_UI, MAPI_NEW_SESSION, MAPI_EXTENDED and
// MAPI_NT_SERVICE are in mapi.h with the initialisation record).
constexpr ULONG MAPI_ALLOW_OTHERS = 0x00000008u;
// The same bit as MAPI_BEST_ACCESS, which belongs to open calls and not to logon.
constexpr ULONG MAPI_EXPLICIT_PROFILE = 0x00000010u;
constexpr ULONG MAPI_USE_DEFAULT = 0x00000040u;
constexpr ULONG MAPI_SERVICE_UI_ALWAYS = 0x00002000u;
constexpr ULONG MAPI_NO_MAIL = 0x00008000u;
constexpr ULONG MAPI_PASSWORD_UI = 0x00020000u;
constexpr ULONG MAPI_TIMEOUT_SHORT = 0x00100000u;

// OpenAddressBook.
constexpr ULONG AB_NO_DIALOG = 0x00000001u;

// ResolveName.
constexpr ULONG MAPI_AMBIGUOUS = 0x00000010u;
// Equal to AB_NO_DIALOG; this one is for resolving names, the other for opening the address book.
constexpr ULONG EMS_AB_ADDRESS_LOOKUP = 0x00000001u;

// OpenMsgStore.
constexpr ULONG MDB_NO_DIALOG = 0x00000001u;
// Write access to a store is bit 4 and not MAPI_MODIFY, whose value 1 means MDB_NO_DIALOG in this
// call.
constexpr ULONG MDB_WRITE = 0x00000004u;
constexpr ULONG MDB_TEMPORARY = 0x00000020u;
constexpr ULONG MDB_NO_MAIL = 0x00000080u;
constexpr ULONG MDB_ONLINE = 0x00000100u;

// IExchangeManageStore::CreateStoreEntryID.
constexpr ULONG OPENSTORE_USE_ADMIN_PRIVILEGE = 0x00000001u;
// These bits are a group of their own: 0x2 picks the public store here and has nothing to do with
// MAPI_CREATE.
constexpr ULONG OPENSTORE_PUBLIC = 0x00000002u;
constexpr ULONG OPENSTORE_HOME_LOGON = 0x00000004u;
constexpr ULONG OPENSTORE_TAKE_OWNERSHIP = 0x00000008u;

// SaveChanges.
constexpr ULONG KEEP_OPEN_READONLY = 0x00000001u;
// Says in what state the object stays usable after saving; give this or KEEP_OPEN_READONLY, not
// both.
constexpr ULONG KEEP_OPEN_READWRITE = 0x00000002u;
// Asks for the save to go through even if someone else changed the object in between, the case
// reported as MAPI_E_OBJECT_CHANGED.
constexpr ULONG FORCE_SAVE = 0x00000004u;

// Object types (the ulObjType of OpenEntry, PR_OBJECT_TYPE).
constexpr ULONG MAPI_STORE = 0x00000001u;
// Object types count upwards and are not bits: 3 is a folder, not a store combined with an address
// book. Compare them with ==.
constexpr ULONG MAPI_ADDRBOOK = 0x00000002u;
constexpr ULONG MAPI_FOLDER = 0x00000003u;
constexpr ULONG MAPI_ABCONT = 0x00000004u;
constexpr ULONG MAPI_MESSAGE = 0x00000005u;
constexpr ULONG MAPI_MAILUSER = 0x00000006u;
constexpr ULONG MAPI_ATTACH = 0x00000007u;
constexpr ULONG MAPI_DISTLIST = 0x00000008u;
constexpr ULONG MAPI_PROFSECT = 0x00000009u;
constexpr ULONG MAPI_STATUS = 0x0000000Au;
constexpr ULONG MAPI_SESSION = 0x0000000Bu;

// Folders.
constexpr ULONG FOLDER_ROOT = 0x00000000u;
// Folder types are plain numbers, whereas the flags that follow are bits for the folder calls.
constexpr ULONG FOLDER_GENERIC = 0x00000001u;
constexpr ULONG FOLDER_SEARCH = 0x00000002u;
constexpr ULONG OPEN_IF_EXISTS = 0x00000001u;
constexpr ULONG FOLDER_MOVE = 0x00000001u;
constexpr ULONG FOLDER_DIALOG = 0x00000002u;
constexpr ULONG MESSAGE_MOVE = 0x00000001u;
constexpr ULONG MESSAGE_DIALOG = 0x00000002u;
constexpr ULONG DEL_MESSAGES = 0x00000001u;
// Skips the value 2, so the delete flags have to be used by name. Deleting a folder together with
// its messages and subfolders takes DEL_MESSAGES | DEL_FOLDERS, which is 5.
constexpr ULONG DEL_FOLDERS = 0x00000004u;
constexpr ULONG DEL_ASSOCIATED = 0x00000008u;
constexpr ULONG FOLDER_VALID = 0x00000001u;

// Access rights (PR_ACCESS).
constexpr ULONG MAPI_ACCESS_MODIFY = 0x00000001u;
// The rights are bits and add up: modify, read and delete together are 0x07. The three create
// rights concern containers.
constexpr ULONG MAPI_ACCESS_READ = 0x00000002u;
constexpr ULONG MAPI_ACCESS_DELETE = 0x00000004u;
constexpr ULONG MAPI_ACCESS_CREATE_HIERARCHY = 0x00000008u;
constexpr ULONG MAPI_ACCESS_CREATE_CONTENTS = 0x00000010u;
constexpr ULONG MAPI_ACCESS_CREATE_ASSOCIATED = 0x00000020u;

// Messages: PR_MESSAGE_FLAGS.
constexpr ULONG MSGFLAG_READ = 0x00000001u;
// Single bits in one property, so test them with &: a read message with an attachment has at least
// 0x11.
constexpr ULONG MSGFLAG_UNMODIFIED = 0x00000002u;
constexpr ULONG MSGFLAG_SUBMIT = 0x00000004u;
constexpr ULONG MSGFLAG_UNSENT = 0x00000008u;
constexpr ULONG MSGFLAG_HASATTACH = 0x00000010u;
constexpr ULONG MSGFLAG_FROMME = 0x00000020u;
constexpr ULONG MSGFLAG_ASSOCIATED = 0x00000040u;
constexpr ULONG MSGFLAG_RESEND = 0x00000080u;

// Messages: PR_MSG_STATUS.
constexpr ULONG MSGSTATUS_HIGHLIGHTED = 0x00000001u;
// Status bits look like message flags but live in PR_MSG_STATUS; 0x2 is a tag mark here and
// MSGFLAG_UNMODIFIED there.
constexpr ULONG MSGSTATUS_TAGGED = 0x00000002u;
constexpr ULONG MSGSTATUS_HIDDEN = 0x00000004u;
constexpr ULONG MSGSTATUS_DELMARKED = 0x00000008u;

// CreateMessage.
constexpr ULONG MAPI_POST_MESSAGE = 0x00000001u;
constexpr ULONG MAPI_NEW_MESSAGE = 0x00000002u;

// SetReadFlag, SetReadFlags.
constexpr ULONG SUPPRESS_RECEIPT = 0x00000001u;
// Turns the call round: with it the message becomes unread, without it read.
constexpr ULONG CLEAR_READ_FLAG = 0x00000004u;
constexpr ULONG GENERATE_RECEIPT_ONLY = 0x00000010u;
constexpr ULONG CLEAR_RN_PENDING = 0x00000020u;
constexpr ULONG CLEAR_NRN_PENDING = 0x00000040u;

// SubmitMessage.
constexpr ULONG FORCE_SUBMIT = 0x00000001u;

// Recipients: PR_RECIPIENT_TYPE.
constexpr ULONG MAPI_ORIG = 0;
// The low values count the kinds, while MAPI_P1 and MAPI_SUBMITTED are bits laid over them. A To
// recipient already handled is 0x80000001, so mask those bits off before comparing with MAPI_TO.
constexpr ULONG MAPI_TO = 1;
constexpr ULONG MAPI_CC = 2;
constexpr ULONG MAPI_BCC = 3;
constexpr ULONG MAPI_P1 = 0x10000000u;
constexpr ULONG MAPI_SUBMITTED = 0x80000000u;

// ModifyRecipients.
constexpr ULONG MODRECIP_ADD = 0x00000002u;
// The numbers start at 2, so a value of 1 is none of the three.
constexpr ULONG MODRECIP_MODIFY = 0x00000004u;
constexpr ULONG MODRECIP_REMOVE = 0x00000008u;

// Attachments: PR_ATTACH_METHOD.
constexpr ULONG NO_ATTACHMENT = 0;
// Says where the content is: by value means the bytes are in PR_ATTACH_DATA_BIN, while an embedded
// message is opened through PR_ATTACH_DATA_OBJ.
constexpr ULONG ATTACH_BY_VALUE = 1;
constexpr ULONG ATTACH_BY_REFERENCE = 2;
constexpr ULONG ATTACH_BY_REF_RESOLVE = 3;
constexpr ULONG ATTACH_BY_REF_ONLY = 4;
constexpr ULONG ATTACH_EMBEDDED_MSG = 5;
constexpr ULONG ATTACH_OLE = 6;

// PR_IMPORTANCE, PR_SENSITIVITY.
constexpr ULONG IMPORTANCE_LOW = 0;
// Normal is 1 and low is 0, so a variable left at zero means low importance. For sensitivity it is
// the other way: zero is the ordinary case.
constexpr ULONG IMPORTANCE_NORMAL = 1;
constexpr ULONG IMPORTANCE_HIGH = 2;
constexpr ULONG SENSITIVITY_NONE = 0;
constexpr ULONG SENSITIVITY_PERSONAL = 1;
constexpr ULONG SENSITIVITY_PRIVATE = 2;
constexpr ULONG SENSITIVITY_COMPANY_CONFIDENTIAL = 3;

// Tables.
constexpr ULONG TBL_ASYNC = 0x00000001u;
// The table flags belong to different calls and reuse the same bit: TBL_ASYNC, TBL_NOADVANCE,
// TBL_NOWAIT and DIR_BACKWARD are all 1.
constexpr ULONG TBL_BATCH = 0x00000002u;
constexpr ULONG TBL_NOADVANCE = 0x00000001u;
constexpr ULONG TBL_NOWAIT = 0x00000001u;
constexpr ULONG DIR_BACKWARD = 0x00000001u;
// The values 0 to 2 are fixed positions that exist without being created, so they need no freeing.
// Other values come from the table that made the bookmark.
constexpr BOOKMARK BOOKMARK_BEGINNING = 0;
constexpr BOOKMARK BOOKMARK_CURRENT = 1;
constexpr BOOKMARK BOOKMARK_END = 2;
constexpr ULONG TBLSTAT_COMPLETE = 0;
constexpr ULONG TBLTYPE_SNAPSHOT = 0;
constexpr ULONG TBLTYPE_KEYSET = 1;
constexpr ULONG TBLTYPE_DYNAMIC = 2;

// Store support mask (PR_STORE_SUPPORT_MASK); STORE_UNCOMPRESSED_RTF is also
// the WrapCompressedRTFStream flag.
constexpr ULONG STORE_ENTRYID_UNIQUE = 0x00000001u;
// The one bit of the mask that takes something away; the _OK bits say what a store can do.
constexpr ULONG STORE_READONLY = 0x00000002u;
constexpr ULONG STORE_SEARCH_OK = 0x00000004u;
constexpr ULONG STORE_MODIFY_OK = 0x00000008u;
constexpr ULONG STORE_CREATE_OK = 0x00000010u;
constexpr ULONG STORE_ATTACH_OK = 0x00000020u;
constexpr ULONG STORE_OLE_OK = 0x00000040u;
constexpr ULONG STORE_SUBMIT_OK = 0x00000080u;
constexpr ULONG STORE_NOTIFY_OK = 0x00000100u;
constexpr ULONG STORE_MV_PROPS_OK = 0x00000200u;
constexpr ULONG STORE_CATEGORIZE_OK = 0x00000400u;
constexpr ULONG STORE_RTF_OK = 0x00000800u;
constexpr ULONG STORE_RESTRICTION_OK = 0x00001000u;
constexpr ULONG STORE_SORT_OK = 0x00002000u;
constexpr ULONG STORE_PUBLIC_FOLDERS = 0x00004000u;
constexpr ULONG STORE_UNCOMPRESSED_RTF = 0x00008000u;
constexpr ULONG STORE_HTML_OK = 0x00010000u;
constexpr ULONG STORE_ANSI_OK = 0x00020000u;
// Says that the store can answer wide text. The mask is a PT_LONG property, so the bits pass
// through a signed number.
constexpr ULONG STORE_UNICODE_OK = 0x00040000u;

// RTFSync.
constexpr ULONG RTF_SYNC_RTF_CHANGED = 0x00000001u;
// May be combined with RTF_SYNC_RTF_CHANGED; RTFSync refuses other bits with MAPI_E_UNKNOWN_FLAGS.
constexpr ULONG RTF_SYNC_BODY_CHANGED = 0x00000002u;

// Resource types (PR_RESOURCE_TYPE).
constexpr ULONG MAPI_STORE_PROVIDER = 33;
// Resource types are consecutive numbers starting at 33, not flags.
constexpr ULONG MAPI_AB = 34;
constexpr ULONG MAPI_AB_PROVIDER = 35;
constexpr ULONG MAPI_TRANSPORT_PROVIDER = 36;
constexpr ULONG MAPI_SPOOLER = 37;
constexpr ULONG MAPI_PROFILE_PROVIDER = 38;
constexpr ULONG MAPI_SUBSYSTEM = 39;
constexpr ULONG MAPI_HOOK_PROVIDER = 40;

// Resource flags (PR_RESOURCE_FLAGS) of services, providers and stores.
constexpr ULONG SERVICE_DEFAULT_STORE = 0x00000001u;
constexpr ULONG SERVICE_SINGLE_COPY = 0x00000002u;
constexpr ULONG SERVICE_CREATE_WITH_STORE = 0x00000004u;
constexpr ULONG SERVICE_PRIMARY_IDENTITY = 0x00000008u;
constexpr ULONG SERVICE_NO_PRIMARY_IDENTITY = 0x00000020u;
constexpr ULONG STATUS_DEFAULT_OUTBOUND = 0x00000001u;
// The STATUS and SERVICE flags answer through the same property but differ in value: the default
// store is 0x2 here and 0x1 as SERVICE_DEFAULT_STORE, and 0x1 here means default outbound. Which
// group applies depends on whether the row describes a provider or a service.
constexpr ULONG STATUS_DEFAULT_STORE = 0x00000002u;
constexpr ULONG STATUS_PRIMARY_IDENTITY = 0x00000004u;
constexpr ULONG STATUS_SIMPLE_STORE = 0x00000008u;
constexpr ULONG STATUS_XP_PREFER_LAST = 0x00000010u;
constexpr ULONG STATUS_NO_PRIMARY_IDENTITY = 0x00000020u;
constexpr ULONG STATUS_NO_DEFAULT_STORE = 0x00000040u;
constexpr ULONG STATUS_TEMP_SECTION = 0x00000080u;
constexpr ULONG STATUS_OWN_STORE = 0x00000100u;
constexpr ULONG STATUS_NEED_IPM_TREE = 0x00000800u;
constexpr ULONG STATUS_PRIMARY_STORE = 0x00001000u;
constexpr ULONG STATUS_SECONDARY_STORE = 0x00002000u;

// Message-service configuration.
constexpr ULONG SERVICE_UI_ALWAYS = 0x00000002u;
// Permits a dialog when the settings are not enough, where SERVICE_UI_ALWAYS asks for it in any
// case.
constexpr ULONG SERVICE_UI_ALLOWED = 0x00000010u;
constexpr ULONG MSG_SERVICE_UI_READ_ONLY = 0x00000008u;

// Profiles.
constexpr ULONG MAPI_DEFAULT_SERVICES = 0x00000001u;
