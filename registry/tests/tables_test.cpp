// The registration tables and the factory settings tables as data: totals,
// order and the invariants the registry relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "registry/factory_settings.h"
#include "registry/tables.h"

namespace {

// Copies the table pointers into a vector; the tables themselves are neither copied nor owned. The
// two pointers in the braces select the vector's range constructor, since they are not themselves
// pointers to a table.
std::vector<const VOKRegistrationTable*> Tables() {
  size_t count = 0;
  const VOKRegistrationTable* const* tables = RegistrationTables(&count);
  return {tables, tables + count};
}

// Flattens the tables in their order, and each table's rows in theirs. The test of the first class
// with ID 99 depends on that order. The pointers lead into the tables themselves.
std::vector<const VOKClassRegistration*> AllRows() {
  std::vector<const VOKClassRegistration*> rows;
  for (const VOKRegistrationTable* table : Tables()) {
    for (size_t i = 0; i < table->count; ++i) rows.push_back(&table->rows[i]);
  }
  return rows;
}

// Makes the key under which two persisted names that differ only in case collide: ADUser and
// aduser both give aduser. The text must not be null. A character outside ASCII fails the running
// test, but the loop goes on.
std::string FoldAscii(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) {
    char16_t c = *text;
    // Only A to Z are shifted. For D this is 68 - 65 + 97 = 100, which is d.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    EXPECT_LT(c, 128) << "persisted names are ASCII";
    out.push_back(static_cast<char>(c));
  }
  return out;
}

TEST(RegistrationTables, ListsInRegistrationOrderWithTheirTotals) {
  // A null first means that the table's opening class is not checked.
  struct Expected {
    const char* name;
    size_t rows, persisted, linked;
    const char* first;
  };
  const Expected expected[] = {
      {"directory", 117, 47, 15, "CZIBVOKADOptionsGlobal"},
      {"product layer", 239, 46, 16, nullptr},
      {"web folder", 4, 2, 1, "CZIBVOKIISServer"},
      {"window framework", 35, 7, 0, "CZWVOKWizardStepSingle"},
      {"Exchange organisation", 70, 31, 11, nullptr},
      {"info-block core", 204, 66, 9, nullptr},
      {"MAPI mail objects and basic actions", 200, 50, 5, nullptr},
      {"MAPI message actions, conditions and windows", 181, 73, 55, nullptr},
      {"console", 2, 0, 0, "CZAVOKMMCNodeAutomaticRefresh"},
      {"core library values", 20, 20, 0, "CVOKString"},
      {"service", 74, 14, 0, nullptr},
      {"application and file system", 158, 54, 10, nullptr},
  };
  const std::vector<const VOKRegistrationTable*> tables = Tables();
  // The loop indexes expected by table number, so a different number of tables must stop the test
  // here.
  ASSERT_EQ(tables.size(), std::size(expected));
  size_t total = 0;
  for (size_t t = 0; t < tables.size(); ++t) {
    const VOKRegistrationTable& table = *tables[t];
    SCOPED_TRACE(table.name);
    EXPECT_STREQ(table.name, expected[t].name);
    EXPECT_EQ(table.count, expected[t].rows);
    size_t persisted = 0;
    size_t linked = 0;
    for (size_t i = 0; i < table.count; ++i) {
      persisted += table.rows[i].persistedName != nullptr ? 1 : 0;
      linked += table.rows[i].linkedClassName != nullptr ? 1 : 0;
    }
    EXPECT_EQ(persisted, expected[t].persisted);
    EXPECT_EQ(linked, expected[t].linked);
    if (expected[t].first != nullptr) {
      EXPECT_STREQ(table.rows[0].className, expected[t].first);
    }
    total += table.count;
  }
  // The sum of the row counts above: 117 + 239 + 4 + 35 + 70 + 204 + 200 + 181 + 2 + 20 + 74 + 158
  // = 1304. A row added to a table changes both its own count and this one.
  EXPECT_EQ(total, 1304u);
}

TEST(RegistrationTables, MeetTheRegistryInvariants) {
  const std::vector<const VOKClassRegistration*> rows = AllRows();
  // These collect over all tables, so a clash between two tables is found just like one within a
  // table.
  std::map<DWORD, int> ids;
  std::set<std::string> classes;
  std::map<std::string, std::string> foldedNames;
  std::map<std::string, int> linkedUses;
  for (const VOKClassRegistration* row : rows) {
    SCOPED_TRACE(row->className);
    EXPECT_NE(row->classId, 0u);
    ++ids[row->classId];
    EXPECT_TRUE(classes.insert(row->className).second) << "class registered twice";
    // A row may have either one or neither, but not both.
    EXPECT_FALSE(row->persistedName != nullptr && row->linkedClassName != nullptr)
        << "a row carries both a persisted name and a linked class";
    if (row->persistedName != nullptr) {
      // When the folded name is already present, emplace keeps the old entry, so the message names
      // the class that used it first. Names that differ only in case are rejected here even though
      // the registry compares them exactly.
      const auto [it, added] = foldedNames.emplace(FoldAscii(row->persistedName), row->className);
      EXPECT_TRUE(added) << "persisted name also used by " << it->second;
    }
    // Only counted here and checked after the loop, because a window's row may come before the row
    // of the class it is linked to.
    if (row->linkedClassName != nullptr) ++linkedUses[row->linkedClassName];
  }
  for (const auto& [id, uses] : ids) {
    // 99 is the one ID that several classes may share. With any other ID, a look-up by number has
    // a single possible answer.
    if (id != 99) {
      EXPECT_EQ(uses, 1) << "class ID " << id;
    }
  }
  EXPECT_EQ(ids[99], 17);
  for (const auto& [linked, uses] : linkedUses) {
    // A linked class needs a row of its own, and only one window may link to it; a second would
    // make the window found for the class depend on registration order.
    EXPECT_EQ(classes.count(linked), 1u) << linked << " is linked but not registered";
    EXPECT_EQ(uses, 1) << linked << " is the linked class of more than one window";
  }
}

TEST(RegistrationTables, PointerHolderComesBeforeTheValuesThatShareItsID) {
  const std::vector<const VOKClassRegistration*> rows = AllRows();
  // The registry answers a shared ID with the first class registered under it, so the first row
  // with 99 decides what that number stands for in a look-up by ID.
  const VOKClassRegistration* first99 = nullptr;
  for (const VOKClassRegistration* row : rows) {
    if (row->classId == 99) {
      first99 = row;
      break;
    }
  }
  // Stops before the null pointer would be used below.
  ASSERT_NE(first99, nullptr);
  EXPECT_STREQ(first99->className, "CVOKPtrInfoBlock");
  EXPECT_EQ(std::u16string(first99->persistedName), u"PointerInfoBlock");
}

TEST(RegistrationTables, RowsAsListed) {
  struct Case {
    DWORD id;
    const char* className;
    const char16_t* persisted;
    const char* linked;
  };
  // Samples of each kind of row: with a persisted name, with a linked class and with neither. A
  // null here is itself checked: the row must then hold null too.
  const Case cases[] = {
      {13000019, "CZIBVOKADUser", u"ADUser", nullptr},
      {17000261, "CZWVOKADUserSingle", nullptr, "CZIBVOKADUser"},
      {11020000, "CZAVOKADRootInit", u"ActionADRootInit", nullptr},
      {13000227, "CVOKWindow", u"Window", nullptr},
      {15001750, "CZWIBVOKEmailAddressADUsersOnly", nullptr, nullptr},
      {23000147, "CZIBVOKMapiOptionsGlobal", nullptr, nullptr},
      {17000000, "CZWCVOKMsgSize", nullptr, "CZCVOKMapiMessageSize"},
      {13000317, "mDWORD", u"DWORD", nullptr},
      {99, "mDWORDID", u"DWORDConfigID", nullptr},
      {13000000, "CZIBVOKFileFolder", u"FileFolder", nullptr},
      {12000111, "CVOKNotification", nullptr, nullptr},
      {13000173, "CZIBZWCVOKScheduleTime_End_Time", u"ScheduleEndTime", nullptr},
      {11000296, "CZAVOKADObjectEmailAddressesGet", u"ActionADObjectEmailAddressesGet", nullptr},
  };
  const std::vector<const VOKClassRegistration*> rows = AllRows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    const VOKClassRegistration* found = nullptr;
    for (const VOKClassRegistration* row : rows) {
      // The loop does not stop at a match. Class names occur once among the rows, as
      // MeetTheRegistryInvariants checks, so the last match is the only one.
      if (std::strcmp(row->className, c.className) == 0) found = row;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->classId, c.id);
    if (c.persisted == nullptr) {
      EXPECT_EQ(found->persistedName, nullptr);
    } else {
      // This must be an assertion that ends the test, since a string cannot be built from a null
      // pointer.
      ASSERT_NE(found->persistedName, nullptr);
      EXPECT_EQ(std::u16string(found->persistedName), c.persisted);
    }
    if (c.linked == nullptr) {
      EXPECT_EQ(found->linkedClassName, nullptr);
    } else {
      EXPECT_STREQ(found->linkedClassName, c.linked);
    }
  }
}

TEST(FactoryTables, EachClassOnceAndRegisteredWhereItsIDIsTheRegisteredOne) {
  std::set<std::string> registered;
  // The names of all registered classes, against which the factory rows are checked below.
  for (const VOKClassRegistration* row : AllRows()) registered.insert(row->className);
  size_t count = 0;
  const VOKFactoryTable* const* tables = FactoryTables(&count);
  ASSERT_EQ(count, 7u);
  // Kept outside the loop over the tables, so a class listed in two different tables fails as
  // well.
  std::set<std::string> seen;
  for (size_t t = 0; t < count; ++t) {
    SCOPED_TRACE(tables[t]->name);
    EXPECT_GT(tables[t]->count, 0u);
    for (size_t i = 0; i < tables[t]->count; ++i) {
      const VOKFactorySetting& row = tables[t]->rows[i];
      EXPECT_TRUE(seen.insert(row.className).second) << row.className << " listed twice";
      // Such a row takes its expected ID from the registry, so without a registration there would
      // be nothing to compare with.
      if (row.classIdKind == VOKFactoryClassID::Registered) {
        EXPECT_EQ(registered.count(row.className), 1u) << row.className;
      }
      // An embedded condition must be a registered class, and the row must state the ID it
      // carries, because zero is not an ID.
      if (row.embeddedClass != nullptr) {
        EXPECT_EQ(registered.count(row.embeddedClass), 1u) << row.embeddedClass;
        EXPECT_NE(row.embeddedClassId, 0u);
      }
    }
  }
}

TEST(FactoryTables, SettingsAsListed) {
  // Indexes the rows by class name. A class listed twice would keep only its later row; the test
  // above checks that this does not happen.
  std::map<std::string, const VOKFactorySetting*> rows;
  size_t count = 0;
  const VOKFactoryTable* const* tables = FactoryTables(&count);
  for (size_t t = 0; t < count; ++t) {
    for (size_t i = 0; i < tables[t]->count; ++i) rows[tables[t]->rows[i].className] = &tables[t]->rows[i];
  }
  using enum VOKFactoryClassID;
  // The expected class ID rule, the ID, the class whose constructor is used and whether data is
  // added. Rows of kind None, Open or Registered list ID 0 here.
  struct Case {
    const char* className;
    VOKFactoryClassID kind;
    DWORD id;
    const char* constructorClass;
    BOOL addsNoData;
  };
  const Case cases[] = {
      {"CVOKInfoBlock", Listed, 0, nullptr, FALSE},
      {"CVOKThread", Listed, 0, "CVOKInfoBlock", FALSE},
      {"CZIBVOKSourceAndDestination", Listed, 13000216, "CVOKInfoBlock", FALSE},
      {"CZCVOKDataItemEqualsTRUE", Listed, 14000022, "CZCVOKDataItemEquals", TRUE},
      {"CZIBVOKErrorInternal", Listed, 13000107, "CZIBVOKError", TRUE},
      {"CVOKPtrInfoBlock", None, 0, nullptr, FALSE},
      {"CZWMMCQJToolMailboxMonitor", Listed, 27000102, "CVOKWindowMMCNode", TRUE},
      {"CVOKPtrIStream", None, 0, "CVOKPtrIUnknown", TRUE},
      {"CVOKMapiPtrIMAPIFolder", None, 0, "CVOKPtrIUnknown", FALSE},
      {"CVOKMapiPtrError", None, 0, "CVOKPtr", FALSE},
      {"CVOKFileDllStubMAPI", Open, 0, nullptr, FALSE},
      {"CZAVOKMapiMessageSaveChanges", Registered, 0, nullptr, FALSE},
      {"CZIBVOKFileDelimited", Listed, 13000392, "CZIBVOKFileText", TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    // Looking up a missing name with the brackets below would insert a null pointer and then use
    // it, so the test must stop here first.
    ASSERT_EQ(rows.count(c.className), 1u);
    const VOKFactorySetting& row = *rows[c.className];
    EXPECT_EQ(row.classIdKind, c.kind);
    EXPECT_EQ(row.classId, c.id);
    if (c.constructorClass == nullptr) {
      EXPECT_EQ(row.constructorClass, nullptr);
    } else {
      EXPECT_STREQ(row.constructorClass, c.constructorClass);
    }
    EXPECT_EQ(row.addsNoData, c.addsNoData);
  }
  // The rows from here on are single samples of settings that the case table has no columns for:
  // window settings and embedded conditions.
  const VOKFactorySetting& window = *rows["CZWIBVOKConditionsAdd"];
  EXPECT_STREQ(window.editedClass, "CVOKInfoBlock");
  EXPECT_EQ(window.dialogTemplate, 18472);
  EXPECT_EQ(window.titleText, 15001291);
  const VOKFactorySetting& hidden = *rows["CZWVOKHiddenRichText"];
  EXPECT_STREQ(hidden.editedClass, "");
  EXPECT_EQ(hidden.dialogTemplate, 18294);
  EXPECT_EQ(hidden.titleText, 0);
  // The exception and its embedded condition carry different IDs, 14000033 and 14000015, so
  // swapping the two fields would be noticed.
  const VOKFactorySetting& exception = *rows["CZEVOKMsgSize"];
  EXPECT_EQ(exception.classIdKind, Listed);
  EXPECT_EQ(exception.classId, 14000033u);
  EXPECT_STREQ(exception.embeddedClass, "CZCVOKMapiMessageSize");
  EXPECT_EQ(exception.embeddedClassId, 14000015u);
  const VOKFactorySetting& fileException = *rows["CZEVOKFileSize"];
  EXPECT_STREQ(fileException.embeddedClass, "CZCVOKFileSize");
  EXPECT_EQ(fileException.embeddedClassId, 14000225u);
}

}  // namespace
