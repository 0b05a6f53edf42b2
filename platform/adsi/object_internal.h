// The directory object: one entry of the server (or one still to be made)
// with its property cache, answering IADs, IADsUser (users and computers),
// IADsGroup (groups), IADsContainer and IDirectorySearch.
#pragma once

#include <set>

#include "platform/adsi/adsi_internal.h"

namespace platform::adsi {

// Joins four COM interfaces in one class, so a caller reaches the same cache, pending changes and
// search settings through whichever one it holds. Values read from the server sit in m_cache, and
// edits not yet committed wait in m_changes until they are committed or a reload drops them. The
// connection and the schema are held through shared pointers, so several objects can use one
// session, which lives as long as its last holder. Searches carry their own state, and the object
// tracks the open ones.
struct SearchState;

class DirectoryObject final : public ComObject<IADsUser, IADsGroup, IADsContainer, IDirectorySearch> {
 public:
  // Connects and reads the entry of the path (ERROR_DS_NO_SUCH_OBJECT when
  // there is none).
  static HRESULT Open(const ParsedPath& path, DirectoryObject** object);
  // An object of an entry already read (enumerations).
  static DirectoryObject* FromEntry(const Settings& settings, std::shared_ptr<Connection> connection,
                                    std::shared_ptr<const SchemaInfo> schema, Entry&& entry);

  // IADsUser and IADsGroup both derive from IADs, so a cast to IADs or IUnknown is ambiguous and
  // has to name one base. COM identity also requires the same IUnknown pointer on every query.
  HRESULT QueryInterface(REFIID iid, void** object) override;

  // IADs
  HRESULT get_Name(BSTR* value) override;
  HRESULT get_Class(BSTR* value) override;
  HRESULT get_GUID(BSTR* value) override;
  HRESULT get_ADsPath(BSTR* value) override;
  HRESULT get_Parent(BSTR* value) override;
  HRESULT get_Schema(BSTR* value) override;
  HRESULT GetInfo() override;
  HRESULT SetInfo() override;
  HRESULT Get(const OLECHAR* name, VARIANT* value) override;
  HRESULT Put(const OLECHAR* name, const VARIANT& value) override;
  HRESULT GetEx(const OLECHAR* name, VARIANT* value) override;
  HRESULT PutEx(LONG controlCode, const OLECHAR* name, const VARIANT& value) override;
  HRESULT GetInfoEx(const VARIANT& names, LONG reserved) override;

  // IADsUser
  HRESULT get_AccountDisabled(VARIANT_BOOL* disabled) override;
  // VARIANT_TRUE is -1, not 1, so test the argument against VARIANT_FALSE instead of comparing it
  // with TRUE.
  HRESULT put_AccountDisabled(VARIANT_BOOL disabled) override;
  HRESULT SetPassword(const OLECHAR* newPassword) override;
  HRESULT ChangePassword(const OLECHAR* oldPassword, const OLECHAR* newPassword) override;

  // IADsGroup
  HRESULT get_Description(BSTR* value) override;
  HRESULT put_Description(const OLECHAR* value) override;
  HRESULT IsMember(const OLECHAR* memberPath, VARIANT_BOOL* member) override;
  HRESULT Add(const OLECHAR* memberPath) override;
  HRESULT Remove(const OLECHAR* memberPath) override;

  // IADsContainer
  HRESULT get_Count(LONG* count) override;
  HRESULT GetObject(const OLECHAR* className, const OLECHAR* relativeName, IDispatch** object) override;
  HRESULT Create(const OLECHAR* className, const OLECHAR* relativeName, IDispatch** object) override;
  HRESULT Delete(const OLECHAR* className, const OLECHAR* relativeName) override;
  HRESULT MoveHere(const OLECHAR* sourcePath, const OLECHAR* newName, IDispatch** object) override;
  HRESULT get__NewEnum(IUnknown** enumerator) override;

  // IDirectorySearch (search.cpp)
  HRESULT SetSearchPreference(PADS_SEARCHPREF_INFO preferences, DWORD count) override;
  HRESULT ExecuteSearch(LPWSTR filter, LPWSTR* attributes, DWORD count, PADS_SEARCH_HANDLE handle) override;
  HRESULT AbandonSearch(ADS_SEARCH_HANDLE handle) override;
  HRESULT GetFirstRow(ADS_SEARCH_HANDLE handle) override;
  // By the ADSI contract the end of the rows is S_ADS_NOMORE_ROWS, a success code. A loop that
  // tests SUCCEEDED would never stop; compare with S_OK.
  HRESULT GetNextRow(ADS_SEARCH_HANDLE handle) override;
  HRESULT GetPreviousRow(ADS_SEARCH_HANDLE handle) override;
  HRESULT GetNextColumnName(ADS_SEARCH_HANDLE handle, LPWSTR* name) override;
  HRESULT GetColumn(ADS_SEARCH_HANDLE handle, LPWSTR name, PADS_SEARCH_COLUMN column) override;
  HRESULT FreeColumn(PADS_SEARCH_COLUMN column) override;
  HRESULT CloseSearchHandle(ADS_SEARCH_HANDLE handle) override;

  const std::string& Dn() const { return m_dn; }
  const SchemaInfo& Schema() const { return *m_schema; }
  Connection& Link() { return *m_connection; }

 private:
  struct Property {
    std::string name;
    std::vector<std::string> values;
  };
  // On an attribute holding a and b, LDAP_MOD_ADD of c leaves a, b, c, while LDAP_MOD_REPLACE with
  // c leaves only c. With no values, replace and delete both remove the whole attribute.
  struct Change {
    int operation;  // LDAP_MOD_REPLACE, LDAP_MOD_ADD or LDAP_MOD_DELETE
    std::string name;
    std::vector<std::string> values;
  };

  // Leaves m_connection and m_schema null, so whoever creates an object must set both before
  // Schema() or Link() dereferences them.
  DirectoryObject() = default;
  ~DirectoryObject() override;

  void TakeEntry(Entry&& entry);
  // Reads the entry again; changes not yet committed are dropped, or with
  // keepChanges laid over what was read.
  HRESULT Load(bool keepChanges = false);
  HRESULT EnsureLoaded();
  const Property* Find(std::string_view name) const;
  void SetCached(const std::string& name, std::vector<std::string> values);
  HRESULT ReadValues(const OLECHAR* name, const Property*& property);
  HRESULT ToVariant(const std::string& name, const std::vector<std::string>& values, bool asArray, VARIANT* value);
  HRESULT FromVariant(const std::string& name, const VARIANT& value, std::vector<std::string>& values);
  // The flag is separate from the HRESULT so that a name this method does not deal with can be
  // told apart from a failure.
  HRESULT Construct(const std::string& name, bool& handled);
  HRESULT BackLinks(const std::string& forward, const std::string& base, std::vector<std::string>& dns);
  HRESULT ResolveMemberDn(const OLECHAR* path, std::string& dn);
  HRESULT Modify(int operation, const char* attribute, const std::string& value);
  HRESULT AddEntry();
  std::string MostSpecificClass() const;
  bool HasClass(std::string_view name) const;
  bool IsUser() const;
  bool IsGroup() const;
  std::u16string DisplayDn() const;
  HRESULT NewChild(const std::string& dn, const std::string& className, IDispatch** object);

  Settings m_settings;
  std::shared_ptr<Connection> m_connection;
  std::shared_ptr<const SchemaInfo> m_schema;
  bool m_rootDse = false;
  bool m_exists = true;
  bool m_loaded = false;
  std::string m_dn;
  std::vector<std::string> m_classes;
  // Keys compare byte by byte although LDAP attribute names ignore case: "cn" and "CN" would be
  // two entries unless brought to one form first.
  std::map<std::string, Property> m_cache;
  // Order matters: replacing with a and then adding b leaves a and b, while the reverse leaves
  // only a.
  std::vector<Change> m_changes;

  // Search preferences and open searches.
  int m_scope = LDAP_SCOPE_SUBTREE;
  int m_pageSize = 0;
  // In LDAP a size limit of 0 asks for no limit, though the server may still apply its own.
  int m_sizeLimit = 0;
  int m_timeLimit = 0;
  // Raw pointers: erasing one or destroying the set frees no search.
  std::set<SearchState*> m_searches;
  friend struct SearchState;
};

// The mailbox interface of the user (mailbox_store.cpp): E_NOINTERFACE while
// the Exchange management objects are not registered on the machine.
HRESULT NewMailboxStore(DirectoryObject* user, void** object);

}  // namespace platform::adsi
