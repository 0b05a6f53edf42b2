// The mail library's interfaces: sessions, stores, folders, messages,
// attachments, tables, the address book, profile and message-service
// administration, advise sinks and progress, on platform/com's IUnknown.
//
// Every operation answers an HRESULT (S_OK, a MAPI_W_* warning or a
// MAPI_E_* error, mapi_types.h). Out pointers are set to null on failure.
// Memory handed out (property arrays, tag arrays, rows, entry IDs, error
// records) belongs to the caller, who gives it back with MAPIFreeBuffer (rows
// with FreeProws); interfaces handed out carry one reference for the caller.
//
// Text parameters typed LPTSTR are wide (char16_t) text when the call's flags
// hold MAPI_UNICODE and 8-bit text behind the same pointer otherwise; a call
// that takes only one width answers MAPI_E_BAD_CHARWIDTH for the other.
#pragma once

#include "platform/com/stream.h"
#include "platform/com/unknown.h"
#include "platform/mapi/mapi_types.h"

// Declares the contracts through which the mail library and its callers talk, with no behaviour of
// its own: apart from the ID builder and the defaulted destructors, the operations are pure
// virtual. A caller starts at a session, opens a store or the address book, goes on to folders,
// messages and attachments by entry ID or number, and reads listings through tables. Objects with
// properties share one base, so reading, writing, copying and saving work alike on them. Profile
// administration is a second path, from profiles to services to providers. The forward
// declarations let the pointer aliases, and signatures that refer to later interfaces, compile in
// this order.
struct IMAPIAdviseSink;
struct IMAPIProgress;
struct IMAPITable;
struct IMAPIProp;
struct IProfSect;
struct IMAPIContainer;
struct IMAPIFolder;
struct IMessage;
struct IAttach;
struct IMsgStore;
struct IAddrBook;
struct IMailUser;
struct IABContainer;
struct IDistList;
struct IMAPISession;
struct IProfAdmin;
struct IMsgServiceAdmin;
struct IProviderAdmin;
struct IExchangeManageStore;

using LPMAPIADVISESINK = IMAPIAdviseSink*;
using LPMAPIPROGRESS = IMAPIProgress*;
using LPMAPITABLE = IMAPITable*;
using LPMAPIPROP = IMAPIProp*;
using LPPROFSECT = IProfSect*;
using LPMAPICONTAINER = IMAPIContainer*;
using LPMAPIFOLDER = IMAPIFolder*;
using LPMESSAGE = IMessage*;
using LPATTACH = IAttach*;
using LPMDB = IMsgStore*;
using LPADRBOOK = IAddrBook*;
using LPMAILUSER = IMailUser*;
using LPABCONT = IABContainer*;
using LPDISTLIST = IDistList*;
using LPMAPISESSION = IMAPISession*;
using LPPROFADMIN = IProfAdmin*;
using LPSERVICEADMIN = IMsgServiceAdmin*;
using LPPROVIDERADMIN = IProviderAdmin*;
using LPEXCHANGEMANAGESTORE = IExchangeManageStore*;
using LPSTREAM = IStream*;

// The IDs share the form {000203xx-0000-0000-C000-000000000046}.
constexpr IID MakeMapiIID(DWORD data1) {
  // Only the first field varies: MakeMapiIID(0x00020303) yields
  // {00020303-0000-0000-C000-000000000046}. The function is constexpr and defined ahead of the
  // interfaces because their kIID members are initialised from it at compile time. The argument is
  // not checked, so a wrong or repeated number compiles and gives two interfaces the same
  // identity.
  return IID{data1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

// ---------------------------------------------------------------------------

// Receives notifications registered with Advise. OnNotify answers 0.
struct IMAPIAdviseSink : IUnknown {
  // An interface must declare its own kIID and BaseInterface. If a derived one left them out, the
  // names would still resolve to those inherited from its parent, and it would silently pass for
  // that parent.
  static constexpr IID kIID = MakeMapiIID(0x00020302);
  using BaseInterface = IUnknown;
  // The notification array is lent for the duration of the call. A sink that needs the data later
  // has to copy it, including whatever the entries point to, and must not free it.
  virtual ULONG OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) = 0;

 protected:
  // Protected, so deleting through an interface pointer does not compile. Callers give the object
  // up with Release, and the implementing class alone decides when it is destroyed. The other
  // interfaces here follow the same rule.
  ~IMAPIAdviseSink() = default;
};

// Progress of a long operation (copies, deletions).
struct IMAPIProgress : IUnknown {
  static constexpr IID kIID = MakeMapiIID(0x0002031F);
  using BaseInterface = IUnknown;
  // ulValue is measured on the scale between the minimum and maximum, while ulCount of ulTotal
  // numbers the items. With limits 0 and 1000, finishing item 5 of 20 would be reported as value
  // 250, count 5, total 20.
  virtual HRESULT Progress(ULONG ulValue, ULONG ulCount, ULONG ulTotal) = 0;
  virtual HRESULT GetFlags(ULONG* lpulFlags) = 0;
  virtual HRESULT GetMax(ULONG* lpulMax) = 0;
  virtual HRESULT GetMin(ULONG* lpulMin) = 0;
  // The parameters are pointers so that a limit can be left alone: a null pointer means that value
  // is not changed. A caller that splits its work narrows the limits before passing the object on,
  // so that the inner operation fills only its own share of the scale.
  virtual HRESULT SetLimits(ULONG* lpulMin, ULONG* lpulMax, ULONG* lpulFlags) = 0;

 protected:
  ~IMAPIProgress() = default;
};

// A table of rows of property values, read forward from a cursor.
struct IMAPITable : IUnknown {
  static constexpr IID kIID = MakeMapiIID(0x00020301);
  using BaseInterface = IUnknown;
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  // The value stored through lpulConnection is the only handle to this registration. It is
  // pointer-sized, so keep it in a ULONG_PTR; storing it in a ULONG could cut it short on a 64-bit
  // build and make the later Unadvise miss.
  virtual HRESULT Advise(ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink, ULONG_PTR* lpulConnection) = 0;
  virtual HRESULT Unadvise(ULONG_PTR ulConnection) = 0;
  virtual HRESULT GetStatus(ULONG* lpulTableStatus, ULONG* lpulTableType) = 0;
  // The columns chosen here decide which values later rows carry and in what order, so code that
  // indexes a row's values by position depends on this call having succeeded with the same tag
  // array.
  virtual HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) = 0;
  virtual HRESULT QueryColumns(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) = 0;
  virtual HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) = 0;
  // The move is relative to bkOrigin and signed, so a negative count goes towards the start. It
  // can stop early at either end: asking for 10 rows with 4 left moves 4, and lplRowsSought is
  // where the caller learns that.
  virtual HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) = 0;
  // Positions by fraction: 1 over 4 in a table of 200 rows lands near row 50. The denominator must
  // not be zero. The result is approximate, so use a bookmark to return to an exact row.
  virtual HRESULT SeekRowApprox(ULONG ulNumerator, ULONG ulDenominator) = 0;
  virtual HRESULT QueryPosition(ULONG* lpulRow, ULONG* lpulNumerator, ULONG* lpulDenominator) = 0;
  // On a match the cursor is left on the matching row, so the next QueryRows returns that row
  // first. To find a further match, move past it before searching from the current position, or
  // the same row is found again.
  virtual HRESULT FindRow(LPSRestriction lpRestriction, BOOKMARK bkOrigin, ULONG ulFlags) = 0;
  // A null restriction removes the current one. Changing the restriction changes which rows exist
  // for the cursor, so positions and bookmarks taken before should not be relied on afterwards.
  virtual HRESULT Restrict(LPSRestriction lpRestriction, ULONG ulFlags) = 0;
  // A bookmark holds resources in the table until it is given to FreeBookmark. The predefined
  // origins such as BOOKMARK_BEGINNING are not created here and need no freeing.
  virtual HRESULT CreateBookmark(BOOKMARK* lpbkPosition) = 0;
  virtual HRESULT FreeBookmark(BOOKMARK bkPosition) = 0;
  virtual HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) = 0;
  virtual HRESULT QuerySortOrder(LPSSortOrderSet* lppSortCriteria) = 0;
  // lRowCount is an upper limit, and fewer rows may come back before the end is reached. The end
  // shows as a successful call whose row set has zero rows. That empty set is still an allocation
  // to free, so a read loop must free before it breaks.
  virtual HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) = 0;
  virtual HRESULT Abort() = 0;
  // The instance key identifies a category row in a sorted, grouped table and comes from that
  // row's own properties. ulRowCount limits the rows returned, while lpulMoreRows tells how many
  // expanded rows were not returned.
  virtual HRESULT ExpandRow(ULONG cbInstanceKey, LPBYTE pbInstanceKey, ULONG ulRowCount, ULONG ulFlags,
                            LPSRowSet* lppRows, ULONG* lpulMoreRows) = 0;
  virtual HRESULT CollapseRow(ULONG cbInstanceKey, LPBYTE pbInstanceKey, ULONG ulFlags, ULONG* lpulRowCount) = 0;
  virtual HRESULT WaitForCompletion(ULONG ulFlags, ULONG ulTimeout, ULONG* lpulTableStatus) = 0;
  // The state is an opaque block whose size comes back separately. Keep both together, because
  // SetCollapseState needs the exact byte count along with the pointer.
  virtual HRESULT GetCollapseState(ULONG ulFlags, ULONG cbInstanceKey, LPBYTE lpbInstanceKey, ULONG* lpcbCollapseState,
                                   LPBYTE* lppbCollapseState) = 0;
  virtual HRESULT SetCollapseState(ULONG ulFlags, ULONG cbCollapseState, LPBYTE pbCollapseState,
                                   BOOKMARK* lpbkLocation) = 0;

 protected:
  ~IMAPITable() = default;
};

// An object with properties. GetProps answers MAPI_W_ERRORS_RETURNED when a
// requested property is missing; its value is then PT_ERROR with
// MAPI_E_NOT_FOUND. Changes are kept until SaveChanges.
struct IMAPIProp : IUnknown {
  static constexpr IID kIID = MakeMapiIID(0x00020303);
  using BaseInterface = IUnknown;
  // The first operation after those of IUnknown. Implementations and callers must agree on the
  // order of the virtual methods, and derived interfaces continue after this list, so inserting or
  // moving one here also shifts the methods of folders, messages, stores and the address book.
  // Rebuild everything that uses them together.
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  virtual HRESULT SaveChanges(ULONG ulFlags) = 0;
  // A null tag array asks for all properties. With an explicit array the values come back in the
  // order of the tags, one per tag. MAPI_W_ERRORS_RETURNED is a success code, so a FAILED test
  // does not catch it: check the type in each value's tag before reading its union.
  virtual HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                           LPSPropValue* lppPropArray) = 0;
  virtual HRESULT GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) = 0;
  // The way to reach values too large for GetProps, typically as a stream, and embedded objects.
  // What lppUnk really points to is settled by lpiid, so the caller must cast to exactly the
  // interface it asked for.
  virtual HRESULT OpenProperty(ULONG ulPropTag, LPCIID lpiid, ULONG ulInterfaceOptions, ULONG ulFlags,
                               LPUNKNOWN* lppUnk) = 0;
  // The call can succeed while single properties were refused; those are listed in the problem
  // array. Passing null for lppProblems gives up that detail, so a caller that must know a value
  // was stored should ask for it and free it.
  virtual HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray, LPSPropProblemArray* lppProblems) = 0;
  virtual HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) = 0;
  // Copies everything except what is excluded, whereas CopyProps copies only what is listed. Use
  // this one when properties unknown to the caller must survive the copy. lpDestObj is untyped:
  // lpInterface states what it is, and the compiler cannot check that the two agree.
  virtual HRESULT CopyTo(ULONG ciidExclude, LPCIID rgiidExclude, LPSPropTagArray lpExcludeProps, ULONG_PTR ulUIParam,
                         LPMAPIPROGRESS lpProgress, LPCIID lpInterface, LPVOID lpDestObj, ULONG ulFlags,
                         LPSPropProblemArray* lppProblems) = 0;
  virtual HRESULT CopyProps(LPSPropTagArray lpIncludeProps, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                            LPCIID lpInterface, LPVOID lpDestObj, ULONG ulFlags, LPSPropProblemArray* lppProblems) = 0;
  // lppPropTags is read as well as written: it points to the caller's tag array when specific IDs
  // are wanted. The names come back as an array of pointers that belongs to one allocation, so the
  // array is freed once and not name by name.
  virtual HRESULT GetNamesFromIDs(LPSPropTagArray* lppPropTags, LPGUID lpPropSetGuid, ULONG ulFlags,
                                  ULONG* lpcPropNames, LPMAPINAMEID** lpppPropNames) = 0;
  // Named properties get their numeric IDs per store, so an ID found in one store must not be
  // reused in another. The returned tags carry no property type (PT_UNSPECIFIED); the caller
  // combines each ID with the type it needs before using it in SetProps.
  virtual HRESULT GetIDsFromNames(ULONG cPropNames, LPMAPINAMEID* lppPropNames, ULONG ulFlags,
                                  LPSPropTagArray* lppPropTags) = 0;

 protected:
  ~IMAPIProp() = default;
};

// A section of a profile.
struct IProfSect : IMAPIProp {
  // Adds no operations to IMAPIProp, so the ID is the only thing that tells a profile section from
  // another property object when an interface is requested.
  static constexpr IID kIID = MakeMapiIID(0x00020304);
  using BaseInterface = IMAPIProp;

 protected:
  ~IProfSect() = default;
};

// An object that holds others: folders, address-book containers.
struct IMAPIContainer : IMAPIProp {
  static constexpr IID kIID = MakeMapiIID(0x0002030B);
  using BaseInterface = IMAPIProp;
  virtual HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  // The object comes back as IUnknown because the entry ID alone decides its kind. Check
  // lpulObjType before casting to a folder or a message; a wrong cast compiles and then calls the
  // wrong virtual method.
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                            LPUNKNOWN* lppUnk) = 0;
  // The search runs apart from this call, so success means the criteria were accepted and not that
  // the results are complete. The state reported by GetSearchCriteria tells whether the search is
  // still working.
  virtual HRESULT SetSearchCriteria(LPSRestriction lpRestriction, LPENTRYLIST lpContainerList, ULONG ulSearchFlags) = 0;
  virtual HRESULT GetSearchCriteria(ULONG ulFlags, LPSRestriction* lppRestriction, LPENTRYLIST* lppContainerList,
                                    ULONG* lpulSearchState) = 0;

 protected:
  ~IMAPIContainer() = default;
};

// A folder of a message store. CopyMessages with MESSAGE_MOVE writes every
// target before it removes a source.
struct IMAPIFolder : IMAPIContainer {
  static constexpr IID kIID = MakeMapiIID(0x0002030C);
  using BaseInterface = IMAPIContainer;
  // The new message becomes part of the folder only after its own SaveChanges; releasing it before
  // that discards it. Its entry ID may likewise be unavailable until the first save.
  virtual HRESULT CreateMessage(LPCIID lpInterface, ULONG ulFlags, LPMESSAGE* lppMessage) = 0;
  // lpDestFolder is untyped and must match lpInterface. Some messages may be copied and others
  // not, which is reported as MAPI_W_PARTIAL_COMPLETION. That is a success code, so a caller that
  // needs all of them must compare for it explicitly.
  virtual HRESULT CopyMessages(LPENTRYLIST lpMsgList, LPCIID lpInterface, LPVOID lpDestFolder, ULONG_PTR ulUIParam,
                               LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
  virtual HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                                 ULONG ulFlags) = 0;
  virtual HRESULT CreateFolder(ULONG ulFolderType, LPTSTR lpszFolderName, LPTSTR lpszFolderComment, LPCIID lpInterface,
                               ULONG ulFlags, LPMAPIFOLDER* lppFolder) = 0;
  // A null lpszNewFolderName keeps the present name. The entry ID names the folder to copy, which
  // is a child of this one, and lpDestFolder is the new parent.
  virtual HRESULT CopyFolder(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, LPVOID lpDestFolder,
                             LPTSTR lpszNewFolderName, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                             ULONG ulFlags) = 0;
  virtual HRESULT DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                               ULONG ulFlags) = 0;
  // A null message list addresses all messages of the folder, so a caller with nothing selected
  // must skip the call and not pass null.
  virtual HRESULT SetReadFlags(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                               ULONG ulFlags) = 0;
  virtual HRESULT GetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulFlags, ULONG* lpulMessageStatus) = 0;
  // Only bits set in the mask change: new = (old & ~mask) | (status & mask). With old 0x5, mask
  // 0x4 and status 0 the result is 0x1, while lpulOldStatus receives 0x5. A caller can use the old
  // value to see whether it was the one who set a bit.
  virtual HRESULT SetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulNewStatus, ULONG ulNewStatusMask,
                                   ULONG* lpulOldStatus) = 0;
  virtual HRESULT SaveContentsSort(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) = 0;
  virtual HRESULT EmptyFolder(ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;

 protected:
  ~IMAPIFolder() = default;
};

// A message: its properties, recipients and attachments.
struct IMessage : IMAPIProp {
  static constexpr IID kIID = MakeMapiIID(0x00020307);
  using BaseInterface = IMAPIProp;
  virtual HRESULT GetAttachmentTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  // The number is the one CreateAttach handed out, also found in the attachment table as
  // PR_ATTACH_NUM. It is not a row position: after a deletion the remaining numbers can have gaps,
  // so read it from the row.
  virtual HRESULT OpenAttach(ULONG ulAttachmentNum, LPCIID lpInterface, ULONG ulFlags, LPATTACH* lppAttach) = 0;
  // Two saves are needed, in this order: first SaveChanges on the attachment, then on the message.
  // Without the first the attachment is missing from the message; without the second neither is
  // stored.
  virtual HRESULT CreateAttach(LPCIID lpInterface, ULONG ulFlags, ULONG* lpulAttachmentNum, LPATTACH* lppAttach) = 0;
  virtual HRESULT DeleteAttach(ULONG ulAttachmentNum, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                               ULONG ulFlags) = 0;
  virtual HRESULT GetRecipientTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  // The flags choose between adding, changing and removing recipients. With flags of 0 the given
  // list replaces the whole recipient list, so adding one person that way drops the others.
  // Changes and removals find their recipient by PR_ROWID.
  virtual HRESULT ModifyRecipients(ULONG ulFlags, LPADRLIST lpMods) = 0;
  virtual HRESULT SubmitMessage(ULONG ulFlags) = 0;
  virtual HRESULT SetReadFlag(ULONG ulFlags) = 0;

 protected:
  ~IMessage() = default;
};

// An attachment of a message.
struct IAttach : IMAPIProp {
  static constexpr IID kIID = MakeMapiIID(0x00020308);
  using BaseInterface = IMAPIProp;

 protected:
  ~IAttach() = default;
};
// Named after the attachment object and not after the struct, which is why it stands here and not
// in the list at the end. It is copied from kIID, so both stay equal.
inline constexpr IID IID_IAttachment = IAttach::kIID;

// A message store: a mailbox, a public-folder tree or an archive file.
struct IMsgStore : IMAPIProp {
  // A store derives from IMAPIProp and not from IMAPIContainer: it has no hierarchy or contents
  // table of its own. To list folders, open one with OpenEntry and ask that folder.
  static constexpr IID kIID = MakeMapiIID(0x00020306);
  using BaseInterface = IMAPIProp;
  virtual HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                         ULONG_PTR* lpulConnection) = 0;
  virtual HRESULT Unadvise(ULONG_PTR ulConnection) = 0;
  // Two entry IDs with different bytes can name the same object, so comparing them with memcmp can
  // wrongly say they differ. The answer is in lpulResult; the HRESULT tells only whether the
  // comparison could be made.
  virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                                  ULONG ulFlags, ULONG* lpulResult) = 0;
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                            LPUNKNOWN* lppUnk) = 0;
  virtual HRESULT SetReceiveFolder(LPTSTR lpszMessageClass, ULONG ulFlags, ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
  // The class is matched by its longest registered prefix. If only IPM.Note is registered, asking
  // for IPM.Note.Custom answers that folder, and lppszExplicitClass receives IPM.Note, which shows
  // which entry matched.
  virtual HRESULT GetReceiveFolder(LPTSTR lpszMessageClass, ULONG ulFlags, ULONG* lpcbEntryID, LPENTRYID* lppEntryID,
                                   LPTSTR* lppszExplicitClass) = 0;
  virtual HRESULT GetReceiveFolderTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  // lpulFlags is used in both directions: the caller sets how outgoing mail is to be treated and
  // reads back what state the store was left in. Initialise it before the call.
  virtual HRESULT StoreLogoff(ULONG* lpulFlags) = 0;
  virtual HRESULT AbortSubmit(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulFlags) = 0;
  virtual HRESULT GetOutgoingQueue(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT SetLockState(LPMESSAGE lpMessage, ULONG ulLockState) = 0;
  virtual HRESULT FinishedMsg(ULONG ulFlags, ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
  virtual HRESULT NotifyNewMail(LPNOTIFICATION lpNotification) = 0;

 protected:
  ~IMsgStore() = default;
};

// The administration of a mail server's stores: entry IDs of other users'
// mailboxes.
struct IExchangeManageStore : IUnknown {
  // This ID lies outside the shared family, so it is written out in full and cannot come from
  // MakeMapiIID.
  static constexpr IID kIID = {0x559D10B0, 0xA772, 0x11CD, {0x9B, 0xC8, 0x00, 0xAA, 0x00, 0x2F, 0xC4, 0x5A}};
  using BaseInterface = IUnknown;
  virtual HRESULT CreateStoreEntryID(LPSTR lpszMsgStoreDN, LPSTR lpszMailboxDN, ULONG ulFlags, ULONG* lpcbEntryID,
                                     LPENTRYID* lppEntryID) = 0;
  // A message key size of 0 asks for the entry ID of the folder itself; otherwise both keys are
  // needed, since the message is identified within its folder.
  virtual HRESULT EntryIDFromSourceKey(ULONG cFolderKeySize, BYTE* lpFolderSourceKey, ULONG cMessageKeySize,
                                       BYTE* lpMessageSourceKey, ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  virtual HRESULT GetRights(ULONG cbUserEntryID, LPENTRYID lpUserEntryID, ULONG cbEntryID, LPENTRYID lpEntryID,
                            ULONG* lpulRights) = 0;
  // The flags come after the out pointer here, unlike in the table calls of the other interfaces.
  // The server name is 8-bit by type, so wide text must be converted first.
  virtual HRESULT GetMailboxTable(LPSTR lpszServerName, LPMAPITABLE* lppTable, ULONG ulFlags) = 0;
  virtual HRESULT GetPublicFolderTable(LPSTR lpszServerName, LPMAPITABLE* lppTable, ULONG ulFlags) = 0;

 protected:
  ~IExchangeManageStore() = default;
};

// ---------------------------------------------------------------------------
// The address book

struct IMailUser : IMAPIProp {
  static constexpr IID kIID = MakeMapiIID(0x0002030A);
  using BaseInterface = IMAPIProp;

 protected:
  ~IMailUser() = default;
};

struct IABContainer : IMAPIContainer {
  static constexpr IID kIID = MakeMapiIID(0x0002030D);
  using BaseInterface = IMAPIContainer;
  // The template entry ID decides the kind of entry created. The result is returned as IMAPIProp
  // and enters the container only when its SaveChanges is called.
  virtual HRESULT CreateEntry(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulCreateFlags,
                              LPMAPIPROP* lppMAPIPropEntry) = 0;
  virtual HRESULT CopyEntries(LPENTRYLIST lpEntries, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
  virtual HRESULT DeleteEntries(LPENTRYLIST lpEntries, ULONG ulFlags) = 0;
  // lpFlagList runs parallel to lpAdrList: flag i describes entry i and is both read and updated.
  // Entries already marked resolved are skipped, which lets the same two lists be passed through
  // several containers in turn. Both must have the same number of entries.
  virtual HRESULT ResolveNames(LPSPropTagArray lpPropTagArray, ULONG ulFlags, LPADRLIST lpAdrList,
                               LPSPropTagArray lpFlagList) = 0;

 protected:
  ~IABContainer() = default;
};

struct IDistList : IMAPIContainer {
  // Declares the same four operations as IABContainer but is a sibling and not a derived type, so
  // neither pointer can stand in for the other. Ask for the matching ID, and keep the two
  // declarations alike when one changes.
  static constexpr IID kIID = MakeMapiIID(0x0002030E);
  using BaseInterface = IMAPIContainer;
  virtual HRESULT CreateEntry(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulCreateFlags,
                              LPMAPIPROP* lppMAPIPropEntry) = 0;
  virtual HRESULT CopyEntries(LPENTRYLIST lpEntries, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
  virtual HRESULT DeleteEntries(LPENTRYLIST lpEntries, ULONG ulFlags) = 0;
  virtual HRESULT ResolveNames(LPSPropTagArray lpPropTagArray, ULONG ulFlags, LPADRLIST lpAdrList,
                               LPSPropTagArray lpFlagList) = 0;

 protected:
  ~IDistList() = default;
};

// The dialog callbacks of IAddrBook::Details; the service shows no dialog.
using LPFNDISMISS = void (*)(ULONG_PTR ulUIParam, LPVOID lpvContext);
using LPFNBUTTON = HRESULT (*)(ULONG_PTR ulUIParam, LPVOID lpvContext, ULONG cbEntryID, LPENTRYID lpSelection,
                               ULONG ulFlags);

// The session's address book. ResolveName replaces each entry of the list
// that names one address by that address's properties.
struct IAddrBook : IMAPIProp {
  static constexpr IID kIID = MakeMapiIID(0x00020309);
  using BaseInterface = IMAPIProp;
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                            LPUNKNOWN* lppUnk) = 0;
  virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                                  ULONG ulFlags, ULONG* lpulResult) = 0;
  virtual HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                         ULONG_PTR* lpulConnection) = 0;
  virtual HRESULT Unadvise(ULONG_PTR ulConnection) = 0;
  // Builds an entry ID that carries the name, type and address in itself, for recipients not in
  // the address book. Nothing is added to a container, so the ID is the whole result and the
  // caller frees it.
  virtual HRESULT CreateOneOff(LPTSTR lpszName, LPTSTR lpszAdrType, LPTSTR lpszAddress, ULONG ulFlags,
                               ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  virtual HRESULT NewEntry(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG cbEIDContainer, LPENTRYID lpEIDContainer,
                           ULONG cbEIDNewEntryTpl, LPENTRYID lpEIDNewEntryTpl, ULONG* lpcbEIDNewEntry,
                           LPENTRYID* lppEIDNewEntry) = 0;
  // The list is changed in place, and an entry's property array may be freed and replaced. The
  // entries must therefore be allocated separately with MAPIAllocateBuffer and not chained to the
  // list, and pointers into them must not be kept across the call.
  virtual HRESULT ResolveName(ULONG_PTR ulUIParam, ULONG ulFlags, LPTSTR lpszNewEntryTitle, LPADRLIST lpAdrList) = 0;
  // lppAdrList is read as well as written, so it must hold null or a valid list on entry. An
  // uninitialised pointer would be taken for a list.
  virtual HRESULT Address(ULONG_PTR* lpulUIParam, LPADRPARM lpAdrParms, LPADRLIST* lppAdrList) = 0;
  virtual HRESULT Details(ULONG_PTR* lpulUIParam, LPFNDISMISS lpfnDismiss, LPVOID lpvDismissContext, ULONG cbEntryID,
                          LPENTRYID lpEntryID, LPFNBUTTON lpfButtonCallback, LPVOID lpvButtonContext,
                          LPTSTR lpszButtonText, ULONG ulFlags) = 0;
  virtual HRESULT RecipOptions(ULONG_PTR ulUIParam, ULONG ulFlags, LPADRENTRY lpRecip) = 0;
  virtual HRESULT QueryDefaultRecipOpt(LPTSTR lpszAdrType, ULONG ulFlags, ULONG* lpcValues,
                                       LPSPropValue* lppOptions) = 0;
  virtual HRESULT GetPAB(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  virtual HRESULT SetPAB(ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
  virtual HRESULT GetDefaultDir(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  virtual HRESULT SetDefaultDir(ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
  virtual HRESULT GetSearchPath(ULONG ulFlags, LPSRowSet* lppSearchPath) = 0;
  virtual HRESULT SetSearchPath(ULONG ulFlags, LPSRowSet lpSearchPath) = 0;
  // Makes sure the recipients carry the requested properties, placing those first in the order of
  // the tag array. Entries can be reallocated on the way, so the list follows the same
  // separate-allocation rule as for ResolveName.
  virtual HRESULT PrepareRecips(ULONG ulFlags, LPSPropTagArray lpPropTagArray, LPADRLIST lpRecipList) = 0;

 protected:
  ~IAddrBook() = default;
};

// ---------------------------------------------------------------------------
// Sessions

struct IMAPISession : IUnknown {
  static constexpr IID kIID = MakeMapiIID(0x00020300);
  using BaseInterface = IUnknown;
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  virtual HRESULT GetMsgStoresTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT OpenMsgStore(ULONG_PTR ulUIParam, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface,
                               ULONG ulFlags, LPMDB* lppMDB) = 0;
  virtual HRESULT OpenAddressBook(ULONG_PTR ulUIParam, LPCIID lpInterface, ULONG ulFlags, LPADRBOOK* lppAdrBook) = 0;
  virtual HRESULT OpenProfileSection(LPMAPIUID lpUID, LPCIID lpInterface, ULONG ulFlags, LPPROFSECT* lppProfSect) = 0;
  virtual HRESULT GetStatusTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  // Opens an object from any store or address book of the session by its entry ID alone. When the
  // store is already open, its own OpenEntry avoids the search for the right provider.
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                            LPUNKNOWN* lppUnk) = 0;
  virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                                  ULONG ulFlags, ULONG* lpulResult) = 0;
  virtual HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                         ULONG_PTR* lpulConnection) = 0;
  virtual HRESULT Unadvise(ULONG_PTR ulConnection) = 0;
  virtual HRESULT MessageOptions(ULONG_PTR ulUIParam, ULONG ulFlags, LPTSTR lpszAdrType, LPMESSAGE lpMessage) = 0;
  virtual HRESULT QueryDefaultMessageOpt(LPTSTR lpszAdrType, ULONG ulFlags, ULONG* lpcValues,
                                         LPSPropValue* lppOptions) = 0;
  // The result is one array of text pointers freed as a whole, with the number of elements in
  // lpcAdrTypes. Whether the texts are wide follows from ulFlags, so cast according to the flags
  // that were passed.
  virtual HRESULT EnumAdrTypes(ULONG ulFlags, ULONG* lpcAdrTypes, LPTSTR** lpppszAdrTypes) = 0;
  virtual HRESULT QueryIdentity(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  // Ends the session's work but does not give back the caller's reference: call it first and
  // Release afterwards. Objects opened through the session should be released before it.
  virtual HRESULT Logoff(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG ulReserved) = 0;
  virtual HRESULT SetDefaultStore(ULONG ulFlags, ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
  virtual HRESULT AdminServices(ULONG ulFlags, LPSERVICEADMIN* lppServiceAdmin) = 0;
  // ulMessageToken comes from PrepareForm, so that call has to come first even though it is
  // declared later. The token stands for the message being shown, which is handed over this way
  // and not as a pointer.
  virtual HRESULT ShowForm(ULONG_PTR ulUIParam, LPMDB lpMsgStore, LPMAPIFOLDER lpParentFolder, LPCIID lpInterface,
                           ULONG ulMessageToken, LPMESSAGE lpMessageSent, ULONG ulFlags, ULONG ulMessageStatus,
                           ULONG ulMessageFlags, ULONG ulAccess, LPSTR lpszMessageClass) = 0;
  virtual HRESULT PrepareForm(LPCIID lpInterface, LPMESSAGE lpMessage, ULONG* lpulMessageToken) = 0;

 protected:
  ~IMAPISession() = default;
};

// ---------------------------------------------------------------------------
// Profiles and message services

struct IProfAdmin : IUnknown {
  static constexpr IID kIID = MakeMapiIID(0x0002031C);
  using BaseInterface = IUnknown;
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  virtual HRESULT GetProfileTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT CreateProfile(LPTSTR lpszProfileName, LPTSTR lpszPassword, ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
  virtual HRESULT DeleteProfile(LPTSTR lpszProfileName, ULONG ulFlags) = 0;
  virtual HRESULT ChangeProfilePassword(LPTSTR lpszProfileName, LPTSTR lpszOldPassword, LPTSTR lpszNewPassword,
                                        ULONG ulFlags) = 0;
  virtual HRESULT CopyProfile(LPTSTR lpszOldProfileName, LPTSTR lpszOldPassword, LPTSTR lpszNewProfileName,
                              ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
  virtual HRESULT RenameProfile(LPTSTR lpszOldProfileName, LPTSTR lpszOldPassword, LPTSTR lpszNewProfileName,
                                ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
  virtual HRESULT SetDefaultProfile(LPTSTR lpszProfileName, ULONG ulFlags) = 0;
  // Reaches a profile's services by name without logging on to it, while the session's
  // AdminServices works on the profile already in use. Both hand out the same interface.
  virtual HRESULT AdminServices(LPTSTR lpszProfileName, LPTSTR lpszPassword, ULONG_PTR ulUIParam, ULONG ulFlags,
                                LPSERVICEADMIN* lppServiceAdmin) = 0;

 protected:
  ~IProfAdmin() = default;
};

struct IMsgServiceAdmin : IUnknown {
  static constexpr IID kIID = MakeMapiIID(0x0002031D);
  using BaseInterface = IUnknown;
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  virtual HRESULT GetMsgServiceTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  // Does not return the new service's ID. The caller has to look it up in the table from
  // GetMsgServiceTable before it can call ConfigureMsgService, and display names need not be
  // unique.
  virtual HRESULT CreateMsgService(LPTSTR lpszService, LPTSTR lpszDisplayName, ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
  virtual HRESULT DeleteMsgService(LPMAPIUID lpUID) = 0;
  virtual HRESULT CopyMsgService(LPMAPIUID lpUID, LPTSTR lpszDisplayName, LPCIID lpInterfaceToCopy,
                                 LPCIID lpInterfaceDst, LPVOID lpObjectDst, ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
  virtual HRESULT RenameMsgService(LPMAPIUID lpUID, ULONG ulFlags, LPTSTR lpszDisplayName) = 0;
  // cValues and lpProps supply the settings directly, which lets a service be set up without a
  // dialog. With no values and no window allowed, the service has nowhere to take missing settings
  // from.
  virtual HRESULT ConfigureMsgService(LPMAPIUID lpUID, ULONG_PTR ulUIParam, ULONG ulFlags, ULONG cValues,
                                      LPSPropValue lpProps) = 0;
  virtual HRESULT OpenProfileSection(LPMAPIUID lpUID, LPCIID lpInterface, ULONG ulFlags, LPPROFSECT* lppProfSect) = 0;
  // lpUIDList points to cUID identifiers lying one after another, not to an array of pointers.
  // Their sequence is the order being set.
  virtual HRESULT MsgServiceTransportOrder(ULONG cUID, LPMAPIUID lpUIDList, ULONG ulFlags) = 0;
  virtual HRESULT AdminProviders(LPMAPIUID lpUID, ULONG ulFlags, LPPROVIDERADMIN* lppProviderAdmin) = 0;
  virtual HRESULT SetPrimaryIdentity(LPMAPIUID lpUID, ULONG ulFlags) = 0;
  virtual HRESULT GetProviderTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;

 protected:
  ~IMsgServiceAdmin() = default;
};

struct IProviderAdmin : IUnknown {
  static constexpr IID kIID = MakeMapiIID(0x00020325);
  using BaseInterface = IUnknown;
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  virtual HRESULT GetProviderTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  // lpUID points to storage the caller provides and receives the new provider's ID by value, so
  // there is nothing to free. That ID is what DeleteProvider and OpenProfileSection take.
  virtual HRESULT CreateProvider(LPTSTR lpszProvider, ULONG cValues, LPSPropValue lpProps, ULONG_PTR ulUIParam,
                                 ULONG ulFlags, MAPIUID* lpUID) = 0;
  virtual HRESULT DeleteProvider(LPMAPIUID lpUID) = 0;
  virtual HRESULT OpenProfileSection(LPMAPIUID lpUID, LPCIID lpInterface, ULONG ulFlags, LPPROFSECT* lppProfSect) = 0;

 protected:
  ~IProviderAdmin() = default;
};

// The interface IDs by their usual names.
inline constexpr IID IID_IMAPISession = IMAPISession::kIID;
// These constants are copies of the kIID members, so an ID is changed in one place only. Being
// inline, they can be defined in a header that many sources include without clashing at link time.
inline constexpr IID IID_IMAPITable = IMAPITable::kIID;
inline constexpr IID IID_IMAPIAdviseSink = IMAPIAdviseSink::kIID;
inline constexpr IID IID_IMAPIProp = IMAPIProp::kIID;
inline constexpr IID IID_IProfSect = IProfSect::kIID;
inline constexpr IID IID_IMsgStore = IMsgStore::kIID;
inline constexpr IID IID_IMessage = IMessage::kIID;
inline constexpr IID IID_IAddrBook = IAddrBook::kIID;
inline constexpr IID IID_IMailUser = IMailUser::kIID;
inline constexpr IID IID_IMAPIContainer = IMAPIContainer::kIID;
inline constexpr IID IID_IMAPIFolder = IMAPIFolder::kIID;
inline constexpr IID IID_IABContainer = IABContainer::kIID;
inline constexpr IID IID_IDistList = IDistList::kIID;
inline constexpr IID IID_IProfAdmin = IProfAdmin::kIID;
inline constexpr IID IID_IMsgServiceAdmin = IMsgServiceAdmin::kIID;
inline constexpr IID IID_IMAPIProgress = IMAPIProgress::kIID;
inline constexpr IID IID_IProviderAdmin = IProviderAdmin::kIID;
inline constexpr IID IID_IExchangeManageStore = IExchangeManageStore::kIID;
