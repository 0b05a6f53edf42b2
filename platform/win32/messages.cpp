// Message tables: FormatMessageW over the texts of the Windows, network and
// internet codes the stand-ins produce (Win32 codes, the same as 0x8007xxxx
// results, common COM results, and the network and internet tables). A code
// without a text fails with ERROR_MR_MID_NOT_FOUND, and the caller shows its
// own fall-back text.
#include "platform/win32/messages.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/memory.h"

namespace {

// Finds the text for an error code in fixed tables or in a loaded module's own table, and copies
// it out with a line end. FormatMessageW checks the request, searches the module given as source,
// turns to the system tables if asked to, and hands the text to CopyMessage, which checks the
// language and the inserts before it fills the caller's buffer or a newly allocated one.
// GetMessageModule supplies the handles of the built-in modules: each is the address of an entry
// in kModules, which ModuleOfHandle recognizes later. The tables here are constant, so searching
// them needs no lock.
struct Message {
  DWORD code;
  const char16_t* text;
};

// The system table: Win32 error codes.
constexpr Message kSystemMessages[] = {
    {0, u"The operation completed successfully."},
    {1, u"Incorrect function."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {4, u"The system cannot open the file."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough memory resources are available to process this command."},
    {13, u"The data is invalid."},
    {14, u"Not enough memory resources are available to complete this operation."},
    {15, u"The system cannot find the drive specified."},
    {17, u"The system cannot move the file to a different disk drive."},
    {18, u"There are no more files."},
    {19, u"The media is write protected."},
    {21, u"The device is not ready."},
    {32, u"The process cannot access the file because it is being used by another process."},
    {33, u"The process cannot access the file because another process has locked a portion of the file."},
    {38, u"Reached the end of the file."},
    {50, u"The request is not supported."},
    {51,
     u"Windows cannot find the network path. Verify that the network path is correct and the destination "
     u"computer is not busy or turned off. If Windows still cannot find the network path, contact your "
     u"network administrator."},
    {53, u"The network path was not found."},
    {59, u"An unexpected network error occurred."},
    {64, u"The specified network name is no longer available."},
    {65, u"Network access is denied."},
    {67, u"The network name cannot be found."},
    {80, u"The file exists."},
    {87, u"The parameter is incorrect."},
    {109, u"The pipe has been ended."},
    {112, u"There is not enough space on the disk."},
    {120, u"This function is not supported on this system."},
    {122, u"The data area passed to a system call is too small."},
    {123, u"The filename, directory name, or volume label syntax is incorrect."},
    {126, u"The specified module could not be found."},
    {127, u"The specified procedure could not be found."},
    {145, u"The directory is not empty."},
    {161, u"The specified path is invalid."},
    {170, u"The requested resource is in use."},
    {183, u"Cannot create a file when that file already exists."},
    {206, u"The filename or extension is too long."},
    {234, u"More data is available."},
    {258, u"The wait operation timed out."},
    {259, u"No more data is available."},
    {267, u"The directory name is invalid."},
    {317, u"The system cannot find message text for message number 0x%1 in the message file for %2."},
    {998, u"Invalid access to memory location."},
    {1004, u"Invalid flags."},
    {1009, u"The configuration registry database is corrupt."},
    {1056, u"An instance of the service is already running."},
    {1060, u"The specified service does not exist as an installed service."},
    {1062, u"The service has not been started."},
    {1113, u"No mapping for the Unicode character exists in the target multi-byte code page."},
    {1168, u"Element not found."},
    {1219,
     u"Multiple connections to a server or shared resource by the same user, using more than one user "
     u"name, are not allowed. Disconnect all previous connections to the server or shared resource and "
     u"try again."},
    {1223, u"The operation was canceled by the user."},
    {1326, u"The user name or password is incorrect."},
    {1332, u"No mapping between account names and security IDs was done."},
    {1337, u"The security ID structure is invalid."},
    {1355, u"The specified domain either does not exist or could not be contacted."},
    {1376, u"The specified local group does not exist."},
    {1377, u"The specified account name is not a member of the group."},
    {1378, u"The specified account name is already a member of the group."},
    {1460, u"This operation returned because the timeout period expired."},
    {1722, u"The RPC server is unavailable."},
    {1812, u"The specified image file did not contain a resource section."},
    {1813, u"The specified resource type cannot be found in the image file."},
    {1815, u"The specified resource language ID cannot be found in the image file."},
    {8250, u"The server is not operational."},
};

// The system table: COM results of facilities other than Win32.
constexpr Message kResultMessages[] = {
    {0x80004001u, u"Not implemented"},      {0x80004002u, u"No such interface supported"},
    {0x80004003u, u"Invalid pointer"},      {0x80004004u, u"Operation aborted"},
    {0x80004005u, u"Unspecified error"},    {0x8000FFFFu, u"Catastrophic failure"},
    {0x80040154u, u"Class not registered"}, {0x800401F0u, u"CoInitialize has not been called."},
};

// "netmsg.dll": the network messages, codes 2100 to 2999.
constexpr Message kNetworkMessages[] = {
    {2102, u"The workstation driver is not installed."},
    {2106, u"This operation is supported only on the server."},
    {2114, u"The Server service is not started."},
    {2123, u"The API return buffer is too small."},
    {2138, u"The Workstation service has not been started."},
    {2202, u"The specified username is invalid."},
    {2220, u"The group name could not be found."},
    {2221, u"The user name could not be found."},
    {2222, u"The resource name could not be found."},
    {2223, u"The group already exists."},
    {2224, u"The account already exists."},
    {2226, u"This operation is only allowed on the primary domain controller of the domain."},
    {2245,
     u"The password does not meet the password policy requirements. Check the minimum password length, "
     u"password complexity and password history requirements."},
    {2250, u"This network connection does not exist."},
    {2310, u"This shared resource does not exist."},
    {2453, u"Could not find domain controller for this domain."},
};

// "winhttp.dll": the internet messages, codes 12000 to 12184.
constexpr Message kInternetMessages[] = {
    {12001, u"No more handles could be generated at this time."},
    {12002, u"The operation timed out"},
    {12004, u"An internal error occurred in the Microsoft Windows HTTP Services."},
    {12005, u"The URL is invalid."},
    {12006, u"The URL does not use a recognized protocol"},
    {12007, u"The server name or address could not be resolved"},
    {12012, u"The Microsoft Windows HTTP Services are shutting down."},
    {12015, u"The login attempt failed."},
    {12017, u"The operation has been canceled"},
    {12018, u"The supplied handle is the wrong type for the requested operation."},
    {12019, u"The handle is in the wrong state for the requested operation."},
    {12029, u"A connection with the server could not be established"},
    {12030, u"The connection with the server was terminated abnormally"},
    {12031, u"The connection with the server was reset"},
    {12044, u"The server requires a client certificate."},
    {12150, u"The requested header was not found"},
    {12152, u"The server returned an invalid or unrecognized response"},
    {12156, u"The HTTP redirect request failed"},
    {12157, u"An error occurred in the secure channel support"},
    {12175, u"A security error occurred"},
};

// The handles of the message modules: addresses of these markers.
struct MessageModule {
  // Held without a folder, because GetMessageModule strips the folder from the name it is asked
  // for before comparing.
  const char16_t* fileName;
  const Message* messages;
  // The number of entries, kept here because the pointer above no longer carries the array's size.
  size_t count;
};

// The address of an entry serves as its module's handle, so the entries need static storage: a
// handle given out once must still match on later calls.
const MessageModule kModules[] = {
    {u"winhttp.dll", kInternetMessages, sizeof(kInternetMessages) / sizeof(kInternetMessages[0])},
    {u"netmsg.dll", kNetworkMessages, sizeof(kNetworkMessages) / sizeof(kNetworkMessages[0])},
};

// A plain scan, so the tables need not be sorted for it to work. If a code were listed twice, the
// first entry would win; null means the table has no text for the code.
const char16_t* FindIn(const Message* messages, size_t count, DWORD code) {
  for (size_t i = 0; i < count; ++i) {
    if (messages[i].code == code) return messages[i].text;
  }
  return nullptr;
}

// For 0x80070005 the upper half matches, and the lower half, 5, finds "Access is denied." A code
// of that facility without an entry answers null at once and does not go on to the COM results.
const char16_t* FindSystemMessage(DWORD code) {
  // A Win32 code carried as a result of the Win32 facility reads as the code.
  if ((code & 0xFFFF0000u) == 0x80070000u) return FindIn(kSystemMessages, std::size(kSystemMessages), code & 0xFFFFu);
  // Tries the code as a plain Win32 code first; 0x80004005 is not in that table and is found among
  // the COM results below.
  if (const char16_t* text = FindIn(kSystemMessages, std::size(kSystemMessages), code)) return text;
  return FindIn(kResultMessages, std::size(kResultMessages), code);
}

// Compares addresses and never reads through the handle, so null or a handle of another kind can
// be passed in and simply gives null.
const MessageModule* ModuleOfHandle(LPCVOID handle) {
  for (const MessageModule& module : kModules) {
    if (handle == static_cast<const void*>(&module)) return &module;
  }
  return nullptr;
}

bool IsKnownLanguage(DWORD languageId) {
  if (languageId == 0 || languageId == LANG_USER_DEFAULT) return true;
  // The low ten bits hold the primary language and the sublanguage is ignored: 0x0409 and 0x0809
  // both reduce to 9, English, while 0x0407 reduces to 7 and is refused.
  return PrimaryLangId(languageId) == LANG_ENGLISH || PrimaryLangId(languageId) == LANG_NEUTRAL;
}

// Looks for "%1" to "%9", as in the text of code 317; a "%" before any other character does not
// count.
bool HasInserts(std::u16string_view text) {
  // Written as i + 1 < size so that an empty text does not wrap around and a "%" at the very end
  // is not read past.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'%' && text[i + 1] >= u'1' && text[i + 1] <= u'9') return true;
  }
  return false;
}

}  // namespace

HMODULE GetMessageModule(LPCWSTR fileName) {
  // A string view must not be built from a null pointer. No last error is set here or for an
  // unknown name, so callers have just the null to go by.
  if (fileName == nullptr) return nullptr;
  std::u16string_view name(fileName);
  const size_t slash = name.find_last_of(u"\\/");
  // "C:\Windows\netmsg.dll" becomes "netmsg.dll". A path that ends in a separator leaves an empty
  // name, which matches no module.
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  for (const MessageModule& module : kModules) {
    // The const is cast away just to fit the handle type; the entry is constant and must not be
    // written through the handle.
    if (platform::EqualsNoCaseAscii(name, module.fileName)) return const_cast<MessageModule*>(&module);
  }
  return nullptr;
}

namespace {
// Declared ahead because FormatMessageW calls it before its definition. Unnamed namespaces in one
// source file are the same namespace, so the definition further down is this function.
DWORD CopyMessage(DWORD flags, const char16_t* text, DWORD languageId, LPWSTR buffer, DWORD size);
}  // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     void* arguments) {
  // A null buffer is refused with FORMAT_MESSAGE_ALLOCATE_BUFFER too, since the address of the new
  // block is then stored through it.
  if ((flags & FORMAT_MESSAGE_FROM_STRING) != 0 || arguments != nullptr || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = nullptr;
  // The error to report if no text turns up; the searches below change it to fit the last place
  // they looked.
  DWORD failure = ERROR_MR_MID_NOT_FOUND;
  if ((flags & FORMAT_MESSAGE_FROM_HMODULE) != 0) {
    const MessageModule* module = ModuleOfHandle(source);
    // The built-in modules are tried first, so the handle table is asked just about values that
    // are not addresses in kModules.
    std::shared_ptr<platform::HandleObject> loaded;
    if (module != nullptr) {
      // No text here is not yet a failure: with FORMAT_MESSAGE_FROM_SYSTEM the search goes on in
      // the system tables.
      text = FindIn(module->messages, module->count, messageId);
    } else if ((loaded = platform::ReferenceHandle(const_cast<void*>(source))) != nullptr && loaded->IsModule()) {
      // A loaded module's own table; the object stays alive while its text is copied.
      text = loaded->FindMessage(messageId);
      // Copies from inside this block because loaded ends with it. Falling through to the shared
      // call at the end would use the text after this reference to its module was given up.
      if (text != nullptr) return CopyMessage(flags, text, languageId, buffer, size);
    } else {
      // The source is neither a built-in module nor a loaded one. This error reaches the caller
      // unless the system tables are searched as well.
      failure = ERROR_RESOURCE_TYPE_NOT_FOUND;
    }
  }
  if (text == nullptr && (flags & FORMAT_MESSAGE_FROM_SYSTEM) != 0) {
    text = FindSystemMessage(messageId);
    // Once the system tables have been searched too, a bad module handle no longer decides the
    // error; the caller learns that the message was not found.
    failure = ERROR_MR_MID_NOT_FOUND;
  }
  // Also reached when neither source flag is given: nothing was searched, and the error is
  // ERROR_MR_MID_NOT_FOUND.
  if (text == nullptr) {
    SetLastError(failure);
    return 0;
  }
  return CopyMessage(flags, text, languageId, buffer, size);
}

namespace {

DWORD CopyMessage(DWORD flags, const char16_t* text, DWORD languageId, LPWSTR buffer, DWORD size) {
  // Checked after the text was found, so an unknown code asked for in an unsupported language
  // reports the missing message and not the language.
  if (!IsKnownLanguage(languageId)) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  std::u16string_view body(text);
  // Code 317 fails here without FORMAT_MESSAGE_IGNORE_INSERTS; with the flag its "%1" and "%2" are
  // copied as they stand.
  if ((flags & FORMAT_MESSAGE_IGNORE_INSERTS) == 0 && HasInserts(body)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // "Access is denied." has 17 characters, so length is 19. With the terminating zero the buffer
  // needs 20, and the answer is 19.
  const size_t length = body.size() + 2;  // the text and "\r\n"
  char16_t* target = buffer;
  if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
    // When allocating, size is a minimum and not a limit. With a length of 19, a size of 0 gives
    // 20 characters (40 bytes) and a size of 256 gives 256. The caller's pointer is stored after
    // the allocation succeeded, so a failure leaves it as it was.
    const size_t capacity = length + 1 > size ? length + 1 : size;
    target = static_cast<char16_t*>(LocalAlloc(LMEM_ZEROINIT, capacity * sizeof(char16_t)));
    if (target == nullptr) return 0;  // LocalAlloc set the last error
    *reinterpret_cast<LPWSTR*>(buffer) = target;
  } else if (length + 1 > size) {
    // Found out before anything is copied, so a buffer that is too small stays untouched and no
    // shortened text is given. A buffer of exactly length + 1 characters still fits.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // memcpy counts bytes, hence the factor for two-byte characters. The view leaves out the
  // source's terminating zero, so the line end and a new zero are written after the text.
  std::memcpy(target, body.data(), body.size() * sizeof(char16_t));
  target[body.size()] = u'\r';
  target[body.size() + 1] = u'\n';
  target[length] = u'\0';
  return static_cast<DWORD>(length);
}

}  // namespace

// The linker marks the start of the executable's image; for a position
// independent executable that is its load address.
extern "C" char __executable_start;  // NOLINT: linker-provided symbol

// Just the symbol's address has a meaning; the char it is declared as is never read.
const void* GetExecutableLoadAddress() { return &__executable_start; }
