// The storage under the mail objects: one interface over the two kinds of
// store the mail library opens.
//
// - Maildir stores: one Maildir++ tree per mailbox (under the machine root,
//   mail/<server>/<mailbox>/) and one per organisation's public folders
//   (mail/@public/<organisation>/). Messages are MIME files in cur/ and new/,
//   written through tmp/; subfolders are the root's ".Name.Sub" folders.
//   What a message file cannot hold (side properties, folder and store
//   properties, named-property ids, folder ids) lives in one SQLite file in
//   the store's root, keyed by the message's unique name.
// - Archive stores: one SQLite file per archive (".pst") path with the same
//   model; messages are kept as MIME bytes with their side properties.
//
// Folders are known by a FolderId that stays the same for the folder's life
// (renames included). Messages are known by their folder and unique name
// (the Maildir base name without its ":2," flags), which a replacement keeps.
// The unique name is plain ASCII without "/" or ":".
//
// Every operation answers an HRESULT: S_OK, or the mail library's error
// codes (MAPI_E_NOT_FOUND for a missing folder or message, MAPI_E_COLLISION
// for a folder name already taken, MAPI_E_CORRUPT_DATA for bytes that cannot
// be read as what they must be, MAPI_E_CORRUPT_STORE for a store file that is
// not one, MAPI_E_DISK_ERROR for a failed file or database write,
// MAPI_E_INVALID_PARAMETER for a bad name or argument, MAPI_E_HAS_FOLDERS and
// MAPI_E_HAS_MESSAGES for a delete that would take contents the caller did
// not give up, MAPI_E_NO_SUPPORT for what a store kind cannot do). A failed
// operation changes nothing. Nothing throws.
//
// A backend is safe to call from several threads at once (one lock per
// store). Watch callbacks run on the store layer's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ole/guid.h"
#include "platform/win32/types.h"

namespace platform {

enum class StoreKind {
  kMailbox,        // a user's mailbox (Maildir++)
  kPublicFolders,  // an organisation's public folders (Maildir++)
  kArchive,        // an archive file (SQLite)
};

using FolderId = std::uint32_t;
// Never a folder's id.
constexpr FolderId kNoFolder = 0;

struct FolderInfo {
  FolderId id = kNoFolder;
  FolderId parent = kNoFolder;  // kNoFolder for the store's top folder
  std::u16string name;
  std::uint64_t message_count = 0;
  std::uint64_t unread_count = 0;  // messages without the seen flag ('S')
  std::uint32_t subfolder_count = 0;
};

// A message file as the walk cache checks it: its name in the Maildir
// ("cur/<unique name>:2,<flags>" or "new/<unique name>"), size,
// modification time (100-ns ticks since 1601), inode and change time
// (nanoseconds since 1970). The inode tells a file put in the place of
// another; the change time, which no caller can set, tells bytes written
// in place with the modification time set back.
struct WalkStamp {
  std::string file;
  std::uint64_t size = 0;
  ULONGLONG mtime = 0;
  std::uint64_t inode = 0;
  std::int64_t ctime = 0;

  bool operator==(const WalkStamp&) const = default;
};

struct MessageInfo {
  std::string unique_name;
  std::uint64_t size = 0;  // bytes of the MIME message
  // The Maildir flags in ASCII order ("FRS"): D draft, F flagged, P passed,
  // R replied, S seen, T trashed. Empty for a message still in new/.
  std::string flags;
  bool is_new = false;              // still in new/ (delivered, not yet looked at)
  ULONGLONG created_filetime = 0;   // when the message came into the store
  ULONGLONG modified_filetime = 0;  // its last write
  // The file as the listing found it, for the walk cache to check against
  // (`file` empty when the listing read no status of the file).
  WalkStamp listed;
};

// A property the store keeps beside a message, a folder or the store itself.
// `tag` is the property tag (type in the low 16 bits, id in the high 16; ids
// from 0x8000 are named-property ids of this store). `value` holds the bytes
// in the caller's encoding of that type; the store keeps them as they are.
struct SideProperty {
  ULONG tag = 0;
  std::string value;
};

// A named property: a property set GUID and either a number or a name.
struct PropertyName {
  GUID set = GUID_NULL;
  bool is_string = false;
  LONG id = 0;          // when !is_string
  std::u16string name;  // when is_string
};

// What a contents-table walk needs of one message beside its MIME bytes.
struct WalkRow {
  bool present = false;            // the message file is there now
  std::vector<SideProperty> side;  // its side properties
  WalkStamp stamp;                 // the file as found, before any read of its bytes
  std::string flags;               // the file's Maildir flags (empty in new/)
  ULONGLONG created = 0;           // when the message came into the store
  bool cached = false;             // `columns` was stored for the file exactly as it is now
  std::string columns;             // the stored columns (the caller's encoding)
};

// Columns to keep for a message, under the stamp its file had before the
// bytes they come from were read.
struct WalkColumns {
  std::string unique_name;
  WalkStamp stamp;
  std::string columns;
};

// Whose side properties: the store, a folder, or a message of a folder.
struct PropertyOwner {
  FolderId folder = kNoFolder;  // kNoFolder: the store
  std::string unique_name;      // empty: the folder (or the store)
};

// Called on the store layer's thread with the folder and unique name of a
// message that arrived in the folder's new/.
using NewMailCallback = std::function<void(FolderId folder, const std::string& unique_name)>;

class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  StoreBackend(const StoreBackend&) = delete;
  StoreBackend& operator=(const StoreBackend&) = delete;

  // The store's GUID: made once when the store is first opened, kept in its
  // side file, the same for every later open.
  virtual GUID StoreGuid() const = 0;
  virtual StoreKind Kind() const = 0;
  // The top of the folder tree (its name is empty). For a mailbox it holds
  // no messages of its
  // own (MAPI_E_NO_SUPPORT for a write there); the mailbox's Inbox (the
  // Maildir's root) is its child, see InboxFolder().
  virtual FolderId TopFolder() const = 0;
  // The folder new mail is delivered into: the Inbox of a mailbox; the top
  // folder for the other kinds.
  virtual FolderId InboxFolder() const = 0;

  // --- Folders
  virtual HRESULT GetFolder(FolderId folder, FolderInfo* info) = 0;
  // The folder's direct subfolders in name order.
  virtual HRESULT ListFolders(FolderId parent, std::vector<FolderInfo>* folders) = 0;
  // The subfolder of `parent` named `name` (ASCII case ignored).
  virtual HRESULT FindFolder(FolderId parent, std::u16string_view name, FolderId* folder) = 0;
  // A new, empty subfolder. MAPI_E_COLLISION (and *folder set to the
  // existing one) when the name is taken, ignoring ASCII case.
  // MAPI_E_INVALID_PARAMETER for an empty name or one with a control
  // character.
  virtual HRESULT CreateFolder(FolderId parent, std::u16string_view name, FolderId* folder) = 0;
  // Gives the folder a new name and/or parent (kNoFolder keeps the parent);
  // its id, subfolders and messages stay. A folder cannot move below itself
  // (MAPI_E_FOLDER_CYCLE) and the top folder and Inbox cannot move.
  virtual HRESULT RenameFolder(FolderId folder, FolderId new_parent, std::u16string_view new_name) = 0;
  // Removes the folder; with `recursive`, its messages and subfolders too,
  // else MAPI_E_HAS_FOLDERS / MAPI_E_HAS_MESSAGES when it is not empty. The
  // top folder and the Inbox cannot be removed.
  virtual HRESULT DeleteFolder(FolderId folder, bool recursive) = 0;

  // --- Messages
  // The folder's messages in the order they came (creation time, then
  // unique name).
  virtual HRESULT ListMessages(FolderId folder, std::vector<MessageInfo>* messages) = 0;
  virtual HRESULT GetMessageInfo(FolderId folder, std::string_view unique_name, MessageInfo* info) = 0;
  virtual HRESULT ReadMessage(FolderId folder, std::string_view unique_name, std::string* bytes) = 0;
  // Writes a whole message. With `replace` empty, a new message with a new
  // unique name (answered in *unique_name). With `replace` the name of a
  // message of the folder, its bytes are replaced whole and it keeps its
  // unique name, side properties and creation time; its flags become
  // `flags`. Either way the message is there complete or not at all (tmp/,
  // flush, rename into cur/). `flags` as in MessageInfo: the letters
  // "DFPRST" and the keyword letters "a" to "z" (others are refused).
  virtual HRESULT WriteMessage(FolderId folder, std::string_view bytes, std::string_view flags,
                               std::string_view replace, std::string* unique_name) = 0;
  // Sets the message's Maildir flags (and takes it out of new/).
  virtual HRESULT SetFlags(FolderId folder, std::string_view unique_name, std::string_view flags) = 0;
  // Removes the message and its side properties.
  virtual HRESULT DeleteMessage(FolderId folder, std::string_view unique_name) = 0;

  // --- Side properties (see SideProperty). Setting a tag replaces its value.
  virtual HRESULT GetProperties(const PropertyOwner& owner, std::vector<SideProperty>* properties) = 0;
  virtual HRESULT SetProperties(const PropertyOwner& owner, const std::vector<SideProperty>& properties) = 0;
  // Tags that are not there are ignored.
  virtual HRESULT DeleteProperties(const PropertyOwner& owner, const std::vector<ULONG>& tags) = 0;

  // The store's id (0x8000 and up) for a named property. With `create`, an
  // unknown name gets the next free id (MAPI_E_NOT_ENOUGH_MEMORY when the
  // ids are used up); without, MAPI_E_NOT_FOUND.
  virtual HRESULT NamedPropertyId(const PropertyName& name, bool create, USHORT* id) = 0;
  virtual HRESULT NamedPropertyName(USHORT id, PropertyName* name) = 0;

  // --- New mail
  // Calls `callback` on the store layer's thread for each message that
  // arrives in the folder's new/ from now on. *connection (never 0) is
  // handed to Unwatch. An archive store accepts the watch and never calls.
  virtual HRESULT Watch(FolderId folder, NewMailCallback callback, ULONG* connection) = 0;
  // After Unwatch returns the callback is not running and is not called
  // again (from inside the callback itself, it is not called again).
  virtual HRESULT Unwatch(ULONG connection) = 0;

  // --- The walk cache: the columns a contents-table walk reads from the
  // message files, kept in the side database and checked against each
  // file's name, size and modification time. MAPI_E_NO_SUPPORT from a store
  // that keeps none (the walk then reads every file).
  // The rows of the folder's messages named, in their order. A stored row
  // whose file is gone is removed; one whose file differs is not answered.
  // `listed` is empty or holds, for each name, the file as the listing of
  // this walk found it (MessageInfo::listed): where that is the very file
  // the store finds under the name now, the row is checked against it
  // instead of reading the file's status again.
  virtual HRESULT ReadWalkRows(FolderId folder, const std::vector<std::string>& unique_names,
                               const std::vector<WalkStamp>& listed, std::vector<WalkRow>* rows);
  // Stores the columns (each replacing the message's row) in one
  // transaction: all of them or none.
  virtual HRESULT WriteWalkColumns(FolderId folder, const std::vector<WalkColumns>& columns);
  // Removes the folder's rows of messages that are not in `messages`.
  virtual HRESULT PruneWalkColumns(FolderId folder, const std::vector<MessageInfo>& messages);

  // --- Moves (MAPI_E_NO_SUPPORT from a store that cannot take part; a move
  // then falls back to a copy and a delete)
  // Where the store is: the Linux path of its Maildir or archive file.
  virtual std::string Location() const;
  // Writes a message whole under `unique_name` (a message moved in from
  // another store keeps its name) with its flags and side properties: there
  // complete, properties included, or not at all. MAPI_E_COLLISION when the
  // folder has a message of that name; MAPI_E_INVALID_PARAMETER for a name
  // that is not a valid unique name.
  virtual HRESULT ImportMessage(FolderId folder, std::string_view unique_name, std::string_view bytes,
                                std::string_view flags, const std::vector<SideProperty>& properties);
  // Moves a message to a folder of this store or of `target`. Within one
  // store the message keeps its unique name and is in exactly one of the two
  // folders at every moment (one rename, its side records moved in the same
  // transaction). Into another store it is written whole there, under its
  // own name where that is free, and then removed here; an intent record
  // kept here from before the write to after the removal lets the next open
  // of this store finish the move (the copy is there whole) or undo it (it
  // is not), so a killed move never leaves the message twice or nowhere.
  // *target_unique_name is its name in the target folder.
  virtual HRESULT MoveMessage(FolderId folder, std::string_view unique_name, StoreBackend& target,
                              FolderId target_folder, std::string* target_unique_name);

 protected:
  StoreBackend() = default;
};

// Copies (or with `move`, moves) a message to a folder of the same or
// another store: the target is written whole first (bytes, flags, side
// properties, named properties mapped to the target's ids), and only then is
// the source removed; a move goes through StoreBackend::MoveMessage where
// the stores offer it. *target_unique_name is the message's name in the
// target. A failure leaves the source as it was and no part of the message
// in the target.
HRESULT CopyStoreMessage(StoreBackend& source, FolderId source_folder, std::string_view unique_name,
                         StoreBackend& target, FolderId target_folder, bool move, std::string* target_unique_name);

// --- Opening stores

// The Linux folder of a mailbox's Maildir: <machine root>/mail/<server>/
// <mailbox>. Empty when a name is empty, dot-only, or holds a separator or a
// control character (the names come from outside).
std::string MailboxStoreFolder(std::u16string_view server, std::u16string_view mailbox);
// The Linux folder of an organisation's public folders:
// <machine root>/mail/@public/<organisation>; empty for a bad name.
std::string PublicFolderStoreFolder(std::u16string_view organisation);

// Opens the Maildir++ tree in `folder` (a Linux path); with `create`, makes
// the tree (cur/ new/ tmp/ and the side file) when it is not there, else
// MAPI_E_NOT_FOUND. `kind` is kMailbox or kPublicFolders.
HRESULT OpenMaildirStore(const std::string& folder, StoreKind kind, bool create, std::unique_ptr<StoreBackend>* store);

// Opens the archive file at `path` (a Linux path); with `create`, makes it
// when it is not there, else MAPI_E_NOT_FOUND. A file that is not an intact
// archive answers MAPI_E_CORRUPT_STORE.
HRESULT OpenArchiveStore(const std::string& path, bool create, std::unique_ptr<StoreBackend>* store);

// Checks a logon's password against the archive at `path` (a Linux path;
// with `create` the archive is made when missing). An archive made now with
// a password keeps a hash of it; an archive that keeps one opens only with
// that password (else MAPI_E_LOGON_FAILED); one without opens with any.
HRESULT CheckArchivePassword(const std::string& path, bool create, const std::u16string& password);

}  // namespace platform

namespace platform {

// --- The transport
//
// Mail between the mailboxes of the mail hosts this machine reaches: its own
// (the Maildirs under <machine root>/mail/<server>/<mailbox>) and those of
// the computers listed in its configuration (the same tree under each one's
// machine root). A submitted message is delivered whole into each
// recipient's Inbox, as a mail server's delivery agent delivers (tmp/,
// flush, rename into new/), where the new-mail watch of the recipient's
// store sees it.
//
// An Internet address names a mailbox by its local part, as the suite's
// accounts are addressed ("<account>@<domain>"). The mailboxes of that name
// whose server folder the domain names, or whose computer the domain (or
// its first label) names, are taken first; else every mailbox of that name.
// Of those, this machine's come first: the one of them, else the one on
// the listed computers. MAPI_E_NOT_FOUND when no mailbox fits (or the local
// part cannot be a folder name), MAPI_E_AMBIGUOUS_RECIP when several do and
// the domain does not tell.
HRESULT FindMailboxOfAddress(std::u16string_view address, std::string* folder);
// Delivers the message bytes into the Maildir's new/ under a new unique
// name; nothing of the message is there when it fails.
HRESULT DeliverToMaildir(const std::string& folder, std::string_view bytes);
// The address the transport gives a message sent from the mailbox:
// "<mailbox>@<server>", which FindMailboxOfAddress takes back to it.
std::u16string MailboxTransportAddress(std::u16string_view server, std::u16string_view mailbox);

// --- Mail to outside addresses
//
// An address with a local part and a domain that names none of the mail
// hosts above (not this machine, no listed computer, no server folder of
// their mail trees, neither by the whole domain nor by its first label) and
// no mailbox of theirs is an outside address: the message goes to the local
// mail transfer agent through its sendmail(8) interface, started without a
// shell as
//   <SendmailPath> -i -f <sender> -- <recipient>...
// with the message's bytes on its standard input ("-i": a line holding one
// dot does not end the message; the recipients after "--": none is read as
// an option). A Bcc header is left out of the bytes handed over; the
// recipients it names are among the envelope's. Where the program lies and
// how long it may take are this machine's registry values
//   HKEY_LOCAL_MACHINE\SOFTWARE\Linux\Mail  "SendmailPath" (REG_SZ, an
//   absolute Linux path; default /usr/sbin/sendmail) and "SendmailTimeoutMs"
//   (REG_DWORD, 1 to 3600000; default 60000).
// A hand-over that fails (the program missing or not startable, an exit
// status other than 0, a signal, the time running out: the program is then
// killed) fails the send, and its reason is written to standard error (the
// journal under systemd).
constexpr const char16_t* kMailSettingsKey = u"SOFTWARE\\Linux\\Mail";
constexpr const char16_t* kSendmailPathValue = u"SendmailPath";
constexpr const char16_t* kSendmailTimeoutValue = u"SendmailTimeoutMs";
// The mail domain that qualifies the envelope sender of outside mail when
// the sender's own address names only the mail server ("user001@MAIL01"):
// the organisation's domain, as its directory names it ("example.org").
constexpr const char16_t* kSenderDomainValue = u"SenderDomain";
constexpr const char* kDefaultSendmailPath = "/usr/sbin/sendmail";
constexpr DWORD kDefaultSendmailTimeoutMs = 60000;

// Whether the address is an outside address (FindMailboxOfAddress having
// found no mailbox for it).
bool IsOutsideAddress(std::u16string_view address);
// S_OK for an address that can be handed over as one argument and is one
// bare address (local@domain); MAPI_E_INVALID_PARAMETER for an empty one,
// one that holds a control character (a line break among them), is no
// valid UTF-16, or is a list, a name with an address, a group, a quoted
// local part or holds a comment (the transfer agent would take more than
// one recipient, or another one, out of it).
HRESULT CheckOutsideAddress(std::u16string_view address);
// Hands the message to the mail transfer agent for the recipients, with the
// sender as the envelope's. MAPI_E_INVALID_PARAMETER (nothing started) for
// an address CheckOutsideAddress refuses, MAPI_E_TIMEOUT when the program
// ran out of time, MAPI_E_NETWORK_ERROR for any other failure; a failure's
// reason, as it was logged, in failure (when given).
HRESULT SendToOutsideAddresses(std::u16string_view sender, const std::vector<std::u16string>& recipients,
                               std::string_view bytes, std::string* failure = nullptr);

}  // namespace platform
