// Messages and attachments of a Maildir store as IMessage and IAttach:
// properties from MIME and from the side table, missing ones as errors,
// changes invisible until SaveChanges, other parts byte-identical after a
// save, attachments and recipients, bodies through streams, and injected or
// store failures that leave the stored message as it was.
#include "platform/mapi/objects/mapi_message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/com/stream.h"
#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/mime/rtf_body.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/win32/paths.h"

namespace mapi_message_tests {

using namespace platform;

// The lines end in a bare \n, and the tests compare saved text on that basis. The HTML part is the
// body and the base64 part, which decodes to "a,b\n1,2\n", is the only attachment. There are no
// Importance, Keywords or expiry headers, so tests can add the first two and use the last as a
// missing property.
const char kMessage[] =
    "From: Ann Lee <ann@example.org>\n"
    "To: Bob Stone <bob@example.org>\n"
    "Subject: Quarterly report\n"
    "Date: Tue, 15 Dec 2026 06:59:00 +0000\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "--outer\n"
    "Content-Type: text/html; charset=utf-8\n"
    "\n"
    "<p>See the <b>report</b>.</p>\n"
    "--outer\n"
    "Content-Type: text/csv; name=\"report.csv\"\n"
    "Content-Disposition: attachment; filename=\"report.csv\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "YSxiCjEsMgo=\n"
    "--outer--\n";

// A store whose writes can be made to fail, over a real one.
class FailingStore : public StoreBackend {
 public:
  // Only a reference is kept, so the wrapped store has to outlive this object. The test that uses
  // it wraps the fixture's m_store, which lives until after the test body.
  explicit FailingStore(StoreBackend& inner) : m_inner(inner) {}
  // Tests set this after a message is open and changed, so that the failure strikes in the save
  // and not earlier.
  bool fail_write = false;

  GUID StoreGuid() const override { return m_inner.StoreGuid(); }
  StoreKind Kind() const override { return m_inner.Kind(); }
  FolderId TopFolder() const override { return m_inner.TopFolder(); }
  FolderId InboxFolder() const override { return m_inner.InboxFolder(); }
  HRESULT GetFolder(FolderId folder, FolderInfo* info) override { return m_inner.GetFolder(folder, info); }
  HRESULT ListFolders(FolderId parent, std::vector<FolderInfo>* folders) override {
    return m_inner.ListFolders(parent, folders);
  }
  HRESULT FindFolder(FolderId parent, std::u16string_view name, FolderId* folder) override {
    return m_inner.FindFolder(parent, name, folder);
  }
  HRESULT CreateFolder(FolderId parent, std::u16string_view name, FolderId* folder) override {
    return m_inner.CreateFolder(parent, name, folder);
  }
  HRESULT RenameFolder(FolderId folder, FolderId parent, std::u16string_view name) override {
    return m_inner.RenameFolder(folder, parent, name);
  }
  HRESULT DeleteFolder(FolderId folder, bool recursive) override { return m_inner.DeleteFolder(folder, recursive); }
  HRESULT ListMessages(FolderId folder, std::vector<MessageInfo>* messages) override {
    return m_inner.ListMessages(folder, messages);
  }
  HRESULT GetMessageInfo(FolderId folder, std::string_view name, MessageInfo* info) override {
    return m_inner.GetMessageInfo(folder, name, info);
  }
  HRESULT ReadMessage(FolderId folder, std::string_view name, std::string* bytes) override {
    return m_inner.ReadMessage(folder, name, bytes);
  }
  // Message writes and flag changes are the two operations that the switch stops, and they fail
  // before the inner store is touched.
  HRESULT WriteMessage(FolderId folder, std::string_view bytes, std::string_view flags, std::string_view replace,
                       std::string* name) override {
    if (fail_write) return MAPI_E_DISK_ERROR;
    return m_inner.WriteMessage(folder, bytes, flags, replace, name);
  }
  HRESULT SetFlags(FolderId folder, std::string_view name, std::string_view flags) override {
    if (fail_write) return MAPI_E_DISK_ERROR;
    return m_inner.SetFlags(folder, name, flags);
  }
  HRESULT DeleteMessage(FolderId folder, std::string_view name) override { return m_inner.DeleteMessage(folder, name); }
  HRESULT GetProperties(const PropertyOwner& owner, std::vector<SideProperty>* properties) override {
    return m_inner.GetProperties(owner, properties);
  }
  // Side properties still get through while fail_write is set. That lets a save get halfway, with
  // the properties stored and the message refused, and also lets it put the old properties back.
  HRESULT SetProperties(const PropertyOwner& owner, const std::vector<SideProperty>& properties) override {
    return m_inner.SetProperties(owner, properties);
  }
  HRESULT DeleteProperties(const PropertyOwner& owner, const std::vector<ULONG>& tags) override {
    return m_inner.DeleteProperties(owner, tags);
  }
  HRESULT NamedPropertyId(const PropertyName& name, bool create, USHORT* id) override {
    return m_inner.NamedPropertyId(name, create, id);
  }
  HRESULT NamedPropertyName(USHORT id, PropertyName* name) override { return m_inner.NamedPropertyName(id, name); }
  HRESULT Watch(FolderId folder, NewMailCallback callback, ULONG* connection) override {
    return m_inner.Watch(folder, std::move(callback), connection);
  }
  HRESULT Unwatch(ULONG connection) override { return m_inner.Unwatch(connection); }

 private:
  StoreBackend& m_inner;
};

// Each test starts with one message, kMessage, in the inbox of a Maildir store. Open and Create go
// through the message objects, while Stored and m_store look at the store directly, so a test can
// tell a pending change from a saved one.
class MapiMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_buffers = MapiLiveBuffers();
    m_objects = MapiLiveObjects();
    std::unique_ptr<StoreBackend> store;
    ASSERT_EQ(OpenMaildirStore(MailboxStoreFolder(u"MAIL01", u"ann"), StoreKind::kMailbox, true, &store), S_OK);
    // The store becomes shared because each StoreMessageSite carries its own shared pointer to it.
    m_store = std::move(store);
    m_folder = m_store->InboxFolder();
    // The store picks the name and returns it in m_name. The message is written without flags, so
    // tests that read flags later start from none.
    ASSERT_EQ(m_store->WriteMessage(m_folder, kMessage, "", {}, &m_name), S_OK);
  }
  // The locals of a test body are already destroyed when this runs, so objects held there no
  // longer count. m_store itself is still alive at this point.
  void TearDown() override {
    ClearMapiFaults();
    EXPECT_EQ(MapiLiveBuffers(), m_buffers) << "every buffer is freed";
    EXPECT_EQ(MapiLiveObjects(), m_objects) << "every object is released";
  }

  // An empty name stands for a message not yet stored. The folder's entry ID is built from m_store
  // even when another store is passed in, which stays consistent because FailingStore forwards
  // StoreGuid.
  StoreMessageSite Site(std::string name, std::shared_ptr<StoreBackend> store = nullptr) {
    StoreMessageSite site;
    site.store = store != nullptr ? store : m_store;
    site.folder = m_folder;
    site.unique_name = std::move(name);
    site.folder_entry_id = MakeFolderEntryId(m_store->StoreGuid(), m_folder);
    return site;
  }

  HRESULT Open(const std::string& name, ULONG flags, IMessage** message,
               std::shared_ptr<StoreBackend> store = nullptr) {
    return OpenStoreMessage(Site(name, std::move(store)), flags, message);
  }

  // No access flags are needed for a new message: the tests set properties on the result and save
  // it although flags is 0.
  HRESULT Create(IMessage** message, std::shared_ptr<StoreBackend> store = nullptr) {
    return OpenStoreMessage(Site("", std::move(store)), 0, message);
  }

  // This reads past all open message objects and past FailingStore. It also relies on a save
  // keeping the message's unique name, since m_name is never updated after SetUp.
  std::string Stored() {
    std::string bytes;
    EXPECT_EQ(m_store->ReadMessage(m_folder, m_name, &bytes), S_OK);
    return bytes;
  }

  // One property of the object; PT_ERROR values come back as they are.
  static SPropValue Get(IMAPIProp* object, ULONG tag, std::string* text = nullptr, HRESULT* result = nullptr) {
    // A property tag array is a count followed by its tags, so two ULONGs can stand in for one
    // with a single tag and no allocation is needed.
    ULONG tags[2] = {1, tag};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    const HRESULT got = object->GetProps(reinterpret_cast<LPSPropTagArray>(tags), MAPI_UNICODE, &count, &values);
    if (result != nullptr) *result = got;
    // MAPI_W_ERRORS_RETURNED is a success code, so asking for a missing property passes this
    // check. Callers that care about the warning pass result.
    EXPECT_TRUE(SUCCEEDED(got));
    SPropValue value{};
    if (values != nullptr) {
      value = values[0];
      if (text != nullptr && PROP_TYPE(value.ulPropTag) == PT_UNICODE) {
        // Each UTF-16 unit is narrowed to one char, which keeps the text intact only for ASCII.
        // Tests that compare through this helper have to use such text.
        const std::u16string wide = value.Value.lpszW;
        text->assign(wide.begin(), wide.end());
      }
      if (text != nullptr && PROP_TYPE(value.ulPropTag) == PT_BINARY) {
        // The length comes from cb and not from a terminator, so entry IDs and attachment data
        // keep their zero bytes.
        text->assign(reinterpret_cast<const char*>(value.Value.bin.lpb), value.Value.bin.cb);
      }
      // The pointers of the copy die with the buffer: only numbers stay usable.
      MAPIFreeBuffer(values);
    }
    return value;
  }

  // SetProps can fail as a whole, or succeed and report a problem for a single property. Both are
  // folded into one result: S_OK with a problem of MAPI_E_NO_SUPPORT comes back as
  // MAPI_E_NO_SUPPORT. Looking at the first problem is enough because one property is sent.
  static HRESULT Set(IMAPIProp* object, SPropValue value) {
    LPSPropProblemArray problems = nullptr;
    const HRESULT result = object->SetProps(1, &value, &problems);
    HRESULT problem = S_OK;
    if (problems != nullptr) {
      problem = problems->aProblem[0].scode;
      MAPIFreeBuffer(problems);
    }
    return FAILED(result) ? result : problem;
  }

  // The value borrows the text, so the text must last as long as the value is used. The tests pass
  // literals, and the cast is there only because the structure's field is not const.
  static SPropValue Text(ULONG tag, const char16_t* text) {
    SPropValue value{};
    value.ulPropTag = tag;
    value.Value.lpszW = const_cast<char16_t*>(text);
    return value;
  }

  // With full reads, the eight bytes of the CSV file arrive as seven and then one, and an empty
  // read ends the loop. A failing read ends it too, so the caller's comparison has to catch a
  // short result.
  static std::string ReadStream(IStream* stream) {
    std::string bytes;
    char buffer[7];  // small, to read in many steps
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0) bytes.append(buffer, read);
    return bytes;
  }

  // Declared before m_store, the root is constructed first and destroyed last, so the fixture lets
  // go of its store while the root still exists.
  ScopedMachineRoot m_root;
  std::shared_ptr<StoreBackend> m_store;
  FolderId m_folder = kNoFolder;
  std::string m_name;
  ULONG m_buffers = 0;
  ULONG m_objects = 0;
};

TEST_F(MapiMessageTest, PropertiesComeFromTheMessageAndMissingOnesAreErrors) {
  Held<IMessage> message;
  ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message), S_OK);
  std::string text;
  Get(message.p, PR_SUBJECT_W, &text);
  EXPECT_EQ(text, "Quarterly report");
  Get(message.p, PR_SENDER_NAME_W, &text);
  EXPECT_EQ(text, "Ann Lee");
  Get(message.p, PR_ENTRYID, &text);
  EXPECT_EQ(text, MakeMessageEntryId(m_store->StoreGuid(), m_folder, m_name));
  // The size is that of the whole raw message, headers included. One is taken off because sizeof
  // counts the literal's terminating zero.
  EXPECT_EQ(Get(message.p, PR_MESSAGE_SIZE).Value.l, static_cast<LONG>(sizeof(kMessage) - 1));
  EXPECT_EQ(Get(message.p, PR_OBJECT_TYPE).Value.l, static_cast<LONG>(MAPI_MESSAGE));
  // The comparison is with the complete value, so no other flag may be set; in particular a
  // message stored without flags is not reported as read.
  EXPECT_EQ(Get(message.p, PR_MESSAGE_FLAGS).Value.l, static_cast<LONG>(MSGFLAG_HASATTACH));

  HRESULT result = S_OK;
  const SPropValue missing = Get(message.p, PR_EXPIRY_TIME, nullptr, &result);
  // A missing property does not fail the call. The result is a warning, and the slot keeps the
  // property's ID but has type PT_ERROR and carries the error code as its value.
  EXPECT_EQ(result, MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(missing.ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_EXPIRY_TIME)));
  EXPECT_EQ(missing.Value.err, MAPI_E_NOT_FOUND);

  // 8-bit text when asked for, and for a tag without a type asked without
  // MAPI_UNICODE.
  ULONG tags[3] = {2, PR_SUBJECT_A, PROP_TAG(PT_UNSPECIFIED, PROP_ID(PR_SENDER_NAME))};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  ASSERT_EQ(message->GetProps(reinterpret_cast<LPSPropTagArray>(tags), 0, &count, &values), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(values[0].ulPropTag, PR_SUBJECT_A);
  EXPECT_STREQ(values[0].Value.lpszA, "Quarterly report");
  EXPECT_EQ(values[1].ulPropTag, PROP_TAG(PT_STRING8, PROP_ID(PR_SENDER_NAME)));
  EXPECT_STREQ(values[1].Value.lpszA, "Ann Lee");
  MAPIFreeBuffer(values);

  LPSPropTagArray list = nullptr;
  ASSERT_EQ(message->GetPropList(MAPI_UNICODE, &list), S_OK);
  bool hasSubject = false;
  // The whole list is scanned since the test makes no claim about the order of the tags.
  for (ULONG i = 0; i < list->cValues; ++i) hasSubject |= list->aulPropTag[i] == PR_SUBJECT_W;
  EXPECT_TRUE(hasSubject);
  MAPIFreeBuffer(list);
}

TEST_F(MapiMessageTest, ChangesAreInvisibleUntilSavedAndLeaveOtherPartsAlone) {
  Held<IMessage> message;
  ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message), S_OK);
  // The angle brackets and percent signs have to reach the Subject header unescaped and come back
  // the same after reopening.
  ASSERT_EQ(Set(message.p, Text(PR_SUBJECT_W, u"RE: <%Subject%> report")), S_OK);
  SPropValue importance{};
  importance.ulPropTag = PR_IMPORTANCE;
  importance.Value.l = IMPORTANCE_HIGH;
  ASSERT_EQ(Set(message.p, importance), S_OK);
  // MIME has no place for these: they go beside the message.
  ASSERT_EQ(Set(message.p, Text(PR_MESSAGE_CLASS_W, u"IPM.Note.Archived")), S_OK);
  MAPINAMEID name{const_cast<GUID*>(&PS_PUBLIC_STRINGS), MNID_STRING, {}};
  name.Kind.lpwstrName = const_cast<char16_t*>(u"SystemMark");
  LPMAPINAMEID names[] = {&name};
  LPSPropTagArray ids = nullptr;
  // SystemMark is new to the store. Without MAPI_CREATE the lookup gives a warning and a PT_ERROR
  // tag with ID 0, but still returns a list that has to be freed.
  EXPECT_EQ(message->GetIDsFromNames(1, names, 0, &ids), MAPI_W_ERRORS_RETURNED);  // looked up, not made
  EXPECT_EQ(ids->aulPropTag[0], PROP_TAG(PT_ERROR, 0));
  MAPIFreeBuffer(ids);
  ASSERT_EQ(message->GetIDsFromNames(1, names, MAPI_CREATE, &ids), S_OK);
  // A name only maps to an ID, so the caller adds the type under which the value is set and read.
  const ULONG mark = CHANGE_PROP_TYPE(ids->aulPropTag[0], PT_LONG);
  MAPIFreeBuffer(ids);
  SPropValue markValue{};
  markValue.ulPropTag = mark;
  markValue.Value.l = 42;
  ASSERT_EQ(Set(message.p, markValue), S_OK);
  // The object that made the change sees it at once, before any save.
  EXPECT_EQ(Get(message.p, mark).Value.l, 42);

  // A second opener sees the stored message.
  EXPECT_EQ(Stored(), kMessage);
  {
    Held<IMessage> other;
    ASSERT_EQ(Open(m_name, 0, &other), S_OK);
    std::string text;
    Get(other.p, PR_SUBJECT_W, &text);
    EXPECT_EQ(text, "Quarterly report");
    // The ID for the name already exists in the store, but the value 42 is still pending in the
    // first object, so the second one finds nothing.
    EXPECT_EQ(Get(other.p, mark).ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(mark)));
    // Opened with flags of 0, the message is read-only and refuses to save even though nothing was
    // changed.
    EXPECT_EQ(other->SaveChanges(KEEP_OPEN_READWRITE), MAPI_E_NO_ACCESS);
  }

  ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  const std::string saved = Stored();
  EXPECT_NE(saved.find("Subject: RE: <%Subject%> report\n"), std::string::npos);
  EXPECT_NE(saved.find("Importance: high\n"), std::string::npos);
  // Everything after the headers is as it was.
  const std::string body = std::string(kMessage).substr(std::string(kMessage).find("\n--outer\n"));
  // Both texts are cut at the first boundary line, so headers that were changed or added above it
  // do not matter. The boundary parameter in the header cannot match, as it has no leading dashes.
  EXPECT_EQ(saved.substr(saved.find("\n--outer\n")), body);

  Held<IMessage> reopened;
  ASSERT_EQ(Open(m_name, 0, &reopened), S_OK);
  std::string text;
  Get(reopened.p, PR_MESSAGE_CLASS_W, &text);
  // The class appears in no assertion on the MIME text. Finding it after reopening shows that the
  // value kept beside the message was saved along with it.
  EXPECT_EQ(text, "IPM.Note.Archived");
  Get(reopened.p, PR_SUBJECT_W, &text);
  EXPECT_EQ(text, "RE: <%Subject%> report");
  EXPECT_EQ(Get(reopened.p, mark).Value.l, 42);
}

TEST_F(MapiMessageTest, CategoriesAreTheKeywordsHeader) {
  Held<IMessage> message;
  ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message), S_OK);
  MAPINAMEID name{const_cast<GUID*>(&PS_PUBLIC_STRINGS), MNID_STRING, {}};
  name.Kind.lpwstrName = const_cast<char16_t*>(u"Keywords");
  LPMAPINAMEID names[] = {&name};
  LPSPropTagArray ids = nullptr;
  // Unlike SystemMark in the test above, Keywords is found without MAPI_CREATE, as it is a name
  // known from the start.
  ASSERT_EQ(message->GetIDsFromNames(1, names, 0, &ids), S_OK);
  const ULONG keywords = CHANGE_PROP_TYPE(ids->aulPropTag[0], PT_MV_UNICODE);
  MAPIFreeBuffer(ids);
  EXPECT_EQ(Get(message.p, keywords).ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(keywords)));
  // The value list takes pointers to writable text, so these are arrays and not literals.
  char16_t red[] = u"Red";
  char16_t blue[] = u"Blue";
  LPWSTR list[] = {red, blue};
  SPropValue value{};
  value.ulPropTag = keywords;
  value.Value.MVszW.cValues = 2;
  value.Value.MVszW.lppszW = list;
  ASSERT_EQ(Set(message.p, value), S_OK);
  ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  // The two values of one property become a single header, joined by a comma and a space in the
  // order given.
  EXPECT_NE(Stored().find("Keywords: Red, Blue\n"), std::string::npos);
}

TEST_F(MapiMessageTest, AttachmentsAreReadAsStreamsAndAddedAndDeleted) {
  Held<IMessage> message;
  ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message), S_OK);
  {
    Held<IMAPITable> table;
    ASSERT_EQ(message->GetAttachmentTable(MAPI_UNICODE, &table), S_OK);
    LPSRowSet rows = nullptr;
    // Ten is only an upper limit. The one row expected shows that the HTML part counts as the body
    // and not as an attachment.
    ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    const SPropValue* name = FindProp(rows->aRow[0].cValues, rows->aRow[0].lpProps, PR_ATTACH_LONG_FILENAME_W);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name->Value.lpszW), u"report.csv");
    FreeProws(rows);
  }
  {
    Held<IAttach> attach;
    ASSERT_EQ(message->OpenAttach(0, nullptr, MAPI_BEST_ACCESS, &attach), S_OK);
    Held<IUnknown> unknown;
    ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &unknown), S_OK);
    // The stream gives the decoded file, not the base64 text stored in the message.
    EXPECT_EQ(ReadStream(static_cast<IStream*>(unknown.p)), "a,b\n1,2\n");
    EXPECT_EQ(Get(attach.p, PR_ATTACH_METHOD).Value.l, static_cast<LONG>(ATTACH_BY_VALUE));
  }
  Held<IAttach> missing;
  EXPECT_EQ(message->OpenAttach(5, nullptr, 0, &missing), MAPI_E_NOT_FOUND);

  // A new attachment written through a stream.
  ULONG number = 0;
  {
    Held<IAttach> attach;
    ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, &attach), S_OK);
    // Number 0 belongs to report.csv, so the new attachment gets the next one.
    EXPECT_EQ(number, 1u);
    ASSERT_EQ(Set(attach.p, Text(PR_ATTACH_LONG_FILENAME_W, u"notes.txt")), S_OK);
    // An attachment refuses a property it cannot store, whereas a message keeps such values in the
    // side table.
    EXPECT_EQ(Set(attach.p, Text(PROP_TAG(PT_UNICODE, 0x6001), u"x")), MAPI_E_NO_SUPPORT);
    Held<IUnknown> unknown;
    ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, MAPI_MODIFY | MAPI_CREATE, &unknown), S_OK);
    auto* stream = static_cast<IStream*>(unknown.p);
    ULONG written = 0;
    ASSERT_EQ(stream->Write("first\nsecond\n", 13, &written), S_OK);
    // Three steps carry the data to the store, and their order matters: the stream is committed to
    // the attachment, the attachment is saved to the message, and the message is saved at the end
    // of the test.
    ASSERT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
    ASSERT_EQ(attach->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  }
  // One created and let go without saving is dropped.
  {
    Held<IAttach> dropped;
    ULONG other = 0;
    ASSERT_EQ(message->CreateAttach(nullptr, 0, &other, &dropped), S_OK);
  }
  ASSERT_EQ(message->DeleteAttach(0, 0, nullptr, 0), S_OK);
  // Deleting takes effect at once in this object and does not renumber the rest. Otherwise
  // notes.txt would have moved from 1 to 0 and this second call would delete it.
  EXPECT_EQ(message->DeleteAttach(0, 0, nullptr, 0), MAPI_E_NOT_FOUND);
  ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

  Held<IMessage> reopened;
  ASSERT_EQ(Open(m_name, 0, &reopened), S_OK);
  Held<IAttach> attach;
  // Numbers are given afresh when the message is opened again, so notes.txt is now attachment 0.
  ASSERT_EQ(reopened->OpenAttach(0, nullptr, 0, &attach), S_OK);
  std::string text;
  Get(attach.p, PR_ATTACH_LONG_FILENAME_W, &text);
  EXPECT_EQ(text, "notes.txt");
  Get(attach.p, PR_ATTACH_DATA_BIN, &text);
  EXPECT_EQ(text, "first\nsecond\n");
  Held<IAttach> gone;
  // With nothing at number 1, both the deleted report.csv and the attachment dropped without
  // saving are shown to be absent from the stored message.
  EXPECT_EQ(reopened->OpenAttach(1, nullptr, 0, &gone), MAPI_E_NOT_FOUND);
}

TEST_F(MapiMessageTest, RecipientsAreRowsAndAreAdded) {
  Held<IMessage> message;
  ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message), S_OK);
  LPADRLIST list = nullptr;
  ASSERT_EQ(MAPIAllocateBuffer(CbNewADRLIST(1), reinterpret_cast<LPVOID*>(&list)), S_OK);
  list->cEntries = 1;
  // Each entry's properties need an allocation of their own, because FreePadrlist frees them one
  // by one before the list itself. Chaining them to the list with MAPIAllocateMore would break
  // that.
  ASSERT_EQ(MAPIAllocateBuffer(4 * sizeof(SPropValue), reinterpret_cast<LPVOID*>(&list->aEntries[0].rgPropVals)), S_OK);
  list->aEntries[0].cValues = 4;
  list->aEntries[0].rgPropVals[0] = Text(PR_DISPLAY_NAME_W, u"Carl");
  list->aEntries[0].rgPropVals[1] = Text(PR_ADDRTYPE_W, u"SMTP");
  list->aEntries[0].rgPropVals[2] = Text(PR_EMAIL_ADDRESS_W, u"carl@example.org");
  list->aEntries[0].rgPropVals[3].ulPropTag = PR_RECIPIENT_TYPE;
  list->aEntries[0].rgPropVals[3].Value.l = MAPI_CC;
  ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, list), S_OK);
  // The list is freed before the save, so the message cannot go on using its property arrays. The
  // strings are literals and are not freed with it.
  FreePadrlist(list);
  ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  EXPECT_NE(Stored().find("Cc: Carl <carl@example.org>\n"), std::string::npos);

  Held<IMAPITable> table;
  ASSERT_EQ(message->GetRecipientTable(MAPI_UNICODE, &table), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
  // The new recipient is added to the one from the To header and does not replace it: row 0 is Bob
  // and row 1 is Carl.
  ASSERT_EQ(rows->cRows, 2u);
  const SPropValue* type = FindProp(rows->aRow[1].cValues, rows->aRow[1].lpProps, PR_RECIPIENT_TYPE);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Value.l, static_cast<LONG>(MAPI_CC));
  const SPropValue* address = FindProp(rows->aRow[0].cValues, rows->aRow[0].lpProps, PR_EMAIL_ADDRESS_W);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(std::u16string(address->Value.lpszW), u"bob@example.org");
  FreeProws(rows);
}

TEST_F(MapiMessageTest, TheRtfBodyIsReadAndWrittenThroughStreams) {
  Held<IMessage> message;
  ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message), S_OK);
  {
    Held<IUnknown> compressed;
    ASSERT_EQ(message->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, &compressed), S_OK);
    Held<IStream> rtf;
    // Through the library's entry point, as the body actions call it.
    ASSERT_EQ(WrapCompressedRTFStream(static_cast<IStream*>(compressed.p), 0, &rtf), S_OK);
    // Starting from kRtf makes sure that the kHtml expected below was set by the call.
    RtfBodyKind kind = RtfBodyKind::kRtf;
    std::u16string html;
    ASSERT_TRUE(DecapsulateRtf(ReadStream(rtf.p), kind, html));
    EXPECT_EQ(kind, RtfBodyKind::kHtml);
    // The newline after the paragraph in kMessage is missing here because in MIME the line break
    // before a boundary belongs to the boundary.
    EXPECT_EQ(html, u"<p>See the <b>report</b>.</p>");
  }
  {
    Held<IUnknown> compressed;
    ASSERT_EQ(message->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, MAPI_MODIFY | MAPI_CREATE, &compressed), S_OK);
    Held<IStream> rtf;
    ASSERT_EQ(WrapCompressedRtf(static_cast<IStream*>(compressed.p), MAPI_MODIFY | MAPI_CREATE, &rtf), S_OK);
    const std::string written = EncapsulateHtmlInRtf(u"<p>Added text. See the <b>report</b>.</p>");
    ULONG count = 0;
    ASSERT_EQ(rtf->Write(written.data(), static_cast<ULONG>(written.size()), &count), S_OK);
    // Only the wrapper is committed; the test never calls Commit on the compressed stream below
    // it, yet the save that follows must contain the new text.
    ASSERT_EQ(rtf->Commit(STGC_DEFAULT), S_OK);
  }
  ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  const std::string saved = Stored();
  // What was written as RTF is stored as HTML again: the markup packed into the RTF comes out in
  // the message as readable text.
  EXPECT_NE(saved.find("<p>Added text. See the <b>report</b>.</p>"), std::string::npos);
  // The attachment part is as it was.
  const std::string attachment = std::string(kMessage).substr(std::string(kMessage).find("Content-Type: text/csv"));
  // The comparison runs from the attachment's first header to the closing boundary, so its base64
  // text must not be encoded anew.
  EXPECT_NE(saved.find(attachment), std::string::npos);
  // A plain body read back through its stream is UTF-16.
  Held<IUnknown> body;
  ASSERT_EQ(message->OpenProperty(PR_BODY_W, &IID_IStream, 0, 0, &body), S_OK);
  const std::string bytes = ReadStream(static_cast<IStream*>(body.p));
  ASSERT_GE(bytes.size(), 4u);
  // The length is passed because the literal contains zero bytes and would otherwise end after the
  // A. The four bytes are "Ad" in little-endian UTF-16, the start of "Added text", so the plain
  // body follows the new RTF.
  EXPECT_EQ(bytes.substr(0, 4), std::string("A\0d\0", 4));
  Held<IUnknown> none;
  // The message has no expiry time either, so this error shows that the type is checked before the
  // value is looked up: a time cannot be a stream. The sender's entry ID below is binary, which
  // can be, and so is reported as not found.
  EXPECT_EQ(message->OpenProperty(PR_EXPIRY_TIME, &IID_IStream, 0, 0, &none), MAPI_E_INTERFACE_NOT_SUPPORTED);
  EXPECT_EQ(message->OpenProperty(PR_SENDER_ENTRYID, &IID_IStream, 0, 0, &none), MAPI_E_NOT_FOUND);
}

TEST_F(MapiMessageTest, TheRtfWrapperRefusesWhatIsNoCompressedRtf) {
  struct Case {
    std::string bytes;
    ULONG flags;
    HRESULT expected;
  };
  // Empty input means different things by flags: for reading there is no body to be found, while
  // with MAPI_MODIFY and MAPI_CREATE it is the normal start of a new one. Bytes that are present
  // but not in the format are corrupt.
  const Case cases[] = {
      {"", 0, MAPI_E_NOT_FOUND},
      {"not compressed RTF at all", 0, MAPI_E_CORRUPT_DATA},
      {"", MAPI_MODIFY | MAPI_CREATE, S_OK},
      {CompressRtf("{\\rtf1 x}"), 0, S_OK},
  };
  for (const Case& c : cases) {
    IStream* compressed = nullptr;
    ASSERT_EQ(CreateMemoryStream(c.bytes.data(), c.bytes.size(), &compressed), S_OK);
    Held<IStream> rtf;
    EXPECT_EQ(WrapCompressedRtf(compressed, c.flags, &rtf), c.expected) << c.bytes;
    // The output must be null exactly when the call fails, so callers can tell from either one.
    EXPECT_EQ(rtf.p == nullptr, FAILED(c.expected));
    compressed->Release();
  }
  // A store that keeps RTF uncompressed gets it so.
  IStream* compressed = nullptr;
  ASSERT_EQ(CreateMemoryStream(nullptr, 0, &compressed), S_OK);
  {
    Held<IStream> rtf;
    ASSERT_EQ(WrapCompressedRtf(compressed, MAPI_MODIFY | MAPI_CREATE | STORE_UNCOMPRESSED_RTF, &rtf), S_OK);
    ULONG written = 0;
    ASSERT_EQ(rtf->Write("{\\rtf1 y}", 9, &written), S_OK);
    ASSERT_EQ(rtf->Commit(STGC_DEFAULT), S_OK);
  }
  LARGE_INTEGER start;
  start.QuadPart = 0;
  // Writing moved the position of the underlying stream, and ReadStream reads on from wherever it
  // stands.
  ASSERT_EQ(compressed->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  const std::string stored = ReadStream(compressed);
  compressed->Release();
  // The nine characters of "{\rtf1 y}" follow the header unchanged, so the size is exactly the
  // header plus nine.
  ASSERT_EQ(stored.size(), kCompressedRtfHeaderSize + 9);
  // The format's type field follows two sizes of four bytes each, hence offset 8. MELA marks
  // content that is not compressed.
  EXPECT_EQ(stored.substr(8, 4), "MELA");
  std::string back;
  // The reader tells the two forms apart by itself, so callers need not know which kind the store
  // keeps.
  ASSERT_EQ(DecompressRtf(stored, back), CompressedRtfError::kNone);
  EXPECT_EQ(back, "{\\rtf1 y}");

  // The bodies are always in step: RTFSync has nothing to do.
  Held<IMessage> message;
  ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message), S_OK);
  BOOL updated = TRUE;
  EXPECT_EQ(RTFSync(message.p, 1, &updated), S_OK);
  EXPECT_FALSE(updated);
}

TEST_F(MapiMessageTest, FailedSavesLeaveTheStoredMessageAsItWas) {
  // An injected failure.
  {
    Held<IMessage> message;
    ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message), S_OK);
    ASSERT_EQ(Set(message.p, Text(PR_SUBJECT_W, u"Changed")), S_OK);
    // The fault strikes the first save only; the second one below goes through without
    // ClearMapiFaults being called.
    SetMapiFault("IMessage::SaveChanges", 1, MAPI_E_DISK_ERROR);
    EXPECT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), MAPI_E_DISK_ERROR);
    EXPECT_EQ(Stored(), kMessage);
    // The changes are still there for a second try.
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    EXPECT_NE(Stored().find("Subject: Changed"), std::string::npos);
  }
  // The store fails to write the message after the side properties were
  // written: they are put back.
  auto failing = std::make_shared<FailingStore>(*m_store);
  // The text is taken again here because the block above has already saved a new subject, so
  // kMessage no longer matches.
  const std::string before = Stored();
  {
    Held<IMessage> message;
    ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message, failing), S_OK);
    ASSERT_EQ(Set(message.p, Text(PR_SUBJECT_W, u"Again")), S_OK);
    ASSERT_EQ(Set(message.p, Text(PR_MESSAGE_CLASS_W, u"IPM.Note.Lost")), S_OK);
    // Opening the message and setting both properties worked normally. From here on the store
    // takes side properties but refuses the message.
    failing->fail_write = true;
    EXPECT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), MAPI_E_DISK_ERROR);
  }
  EXPECT_EQ(Stored(), before);
  std::vector<SideProperty> side;
  // The fixture's own store is asked directly. Nothing earlier in this test set a side property,
  // so an empty list means that the message class was taken back.
  ASSERT_EQ(m_store->GetProperties({m_folder, m_name}, &side), S_OK);
  EXPECT_TRUE(side.empty());
  // A new message whose write fails leaves no message behind.
  {
    Held<IMessage> message;
    // fail_write is still set, and creating the message succeeds all the same, because nothing is
    // written before SaveChanges.
    ASSERT_EQ(Create(&message, failing), S_OK);
    ASSERT_EQ(Set(message.p, Text(PR_SUBJECT_W, u"New")), S_OK);
    EXPECT_EQ(message->SaveChanges(0), MAPI_E_DISK_ERROR);
  }
  std::vector<MessageInfo> messages;
  ASSERT_EQ(m_store->ListMessages(m_folder, &messages), S_OK);
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MapiMessageTest, ReadFlagTakesEffectAtOnceAndNewMessagesAreWritten) {
  {
    Held<IMessage> message;
    ASSERT_EQ(Open(m_name, MAPI_BEST_ACCESS, &message), S_OK);
    ASSERT_EQ(message->SetReadFlag(0), S_OK);
  }
  MessageInfo info;
  ASSERT_EQ(m_store->GetMessageInfo(m_folder, m_name, &info), S_OK);
  // The flag reaches the store without SaveChanges. S is Maildir's mark for a message that has
  // been seen, and it stands alone because SetUp stored the message with no flags.
  EXPECT_EQ(info.flags, "S");
  // Maildir keeps flags in the file name, so the content stays byte for byte the same, and m_name,
  // which does not include them, still finds the message.
  EXPECT_EQ(Stored(), kMessage);

  Held<IMessage> created;
  ASSERT_EQ(Create(&created), S_OK);
  ASSERT_EQ(Set(created.p, Text(PR_SUBJECT_W, u"Draft")), S_OK);
  ASSERT_EQ(Set(created.p, Text(PR_BODY_W, u"Body\r\n")), S_OK);
  HRESULT result = S_OK;
  Get(created.p, PR_ENTRYID, nullptr, &result);
  // An entry ID contains the name of the message, and the store assigns that name only when the
  // message is written.
  EXPECT_EQ(result, MAPI_W_ERRORS_RETURNED);  // no entry ID before the first save
  ASSERT_EQ(created->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  std::string entry;
  Get(created.p, PR_ENTRYID, &entry);
  std::vector<MessageInfo> messages;
  ASSERT_EQ(m_store->ListMessages(m_folder, &messages), S_OK);
  ASSERT_EQ(messages.size(), 2u);
  // The order of the listing is not relied on: of the two messages, the new one is whichever does
  // not have the name from SetUp.
  const std::string name = messages[0].unique_name == m_name ? messages[1].unique_name : messages[0].unique_name;
  EXPECT_EQ(entry, MakeMessageEntryId(m_store->StoreGuid(), m_folder, name));
  std::string bytes;
  ASSERT_EQ(m_store->ReadMessage(m_folder, name, &bytes), S_OK);
  EXPECT_NE(bytes.find("Subject: Draft"), std::string::npos);
}

TEST_F(MapiMessageTest, ACorruptMessageFileIsAnError) {
  std::string name;
  // Storing an empty message succeeds. It is opening it as a message that must fail.
  ASSERT_EQ(m_store->WriteMessage(m_folder, "", "", {}, &name), S_OK);
  Held<IMessage> message;
  EXPECT_EQ(Open(name, 0, &message), MAPI_E_CORRUPT_DATA);
  EXPECT_EQ(message.p, nullptr);
  // The error of the failure names the store, the folder and the file.
  LPMAPIERROR error = nullptr;
  // The test passes just the code. The details in the text come from the failed Open before it, so
  // no other failing call should be put between the two.
  ASSERT_EQ(NewMapiError(MAPI_E_CORRUPT_DATA, 0, &error), S_OK);
  const std::string text = reinterpret_cast<const char*>(error->lpszError);
  MAPIFreeBuffer(error);
  EXPECT_NE(text.find(name), std::string::npos) << text;
  EXPECT_NE(text.find(m_store->Location()), std::string::npos) << text;
  FolderInfo folder;
  ASSERT_EQ(m_store->GetFolder(m_folder, &folder), S_OK);
  // The name is expected within quotation marks, and it is narrowed character by character, which
  // suits an ASCII folder name.
  EXPECT_NE(text.find("\"" + std::string(folder.name.begin(), folder.name.end()) + "\""), std::string::npos) << text;
  // It is given once.
  ASSERT_EQ(NewMapiError(MAPI_E_CORRUPT_DATA, 0, &error), S_OK);
  // The same code asked for again gives an error without the file name: the first request used up
  // the recorded details, so they cannot turn up in the report of a later failure.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(error->lpszError)).find(name), std::string::npos);
  MAPIFreeBuffer(error);
  // A name that does not exist is told apart from a file that exists but cannot be read as a
  // message.
  EXPECT_EQ(Open("no-such-message", 0, &message), MAPI_E_NOT_FOUND);
}

}  // namespace mapi_message_tests
