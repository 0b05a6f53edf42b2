// The guide steps that choose directory objects by checking them in a tree:
// containers, groups and users to include, and containers and groups whose
// contents are left out; and the same for the storage groups, mailbox stores
// and mailboxes of the guide's Exchange server, the storage groups and stores
// to include in a check-box list. The choices go into the guide's data items.
//
// This file defines what select_object_steps.h declares. The dialog templates
// of its windows are in the resource scripts of windows/directory/resources/.
#include "windows/directory/select_object_steps.h"

#include <string>
#include <utility>
#include <vector>

#include "dialog/wizard/guide.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_object.h"
#include "directory/objects/ad_root.h"

// Builds the pages of a guide on which directory and Exchange objects are picked, entirely in the
// constructors: each hands an ID, a template and a title to its base and then binds its controls.
// Tree pages describe themselves in a TreeStep, which AddTree turns into a tree control; the two
// list pages go through AddServerList. Sources, destinations and flags are lookups that climb from
// the step to the enclosing guide, so the pages share their state there. Several exclude pages
// take their roots from the guide's SelectedObjectsInclude item, so the matching include page has
// to fill it first.
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectADContainersInclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectADContainersExclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectADGroupsInclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectADGroupsExclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectADUsersInclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectExchangeServerExclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectExchangeStorageGroupsInclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectExchangeStorageGroupsExclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectExchangeMailboxStoresInclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectExchangeMailboxStoresExclude, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKSelectObjectExchangeMailboxesInclude, CVOKWindowStep)

namespace {

using Controls = VOKSelectObjectControls;

// The guide that holds the step, then a data item of it.
CVOKLookup Guide(const char16_t* item) {
  // The class ID goes into the path as decimal digits, and the item follows after a dot:
  // "Parent!Class=", the number, ".SelectedObjectsInclude". FromAscii is needed because
  // std::to_string gives narrow characters while the paths are UTF-16.
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"Parent!Class=") + CString::FromAscii(std::to_string(CVOKWindowGuide::kClassID).c_str()) +
                     CString(u".") + CString(item));
  return lookup;
}

// The guide that holds the step, then its sub-block of the class.
CVOKLookup GuideBlock(const CRuntimeClass* runtimeClass) {
  // The order of the two parts is the order of the walk: first up to the guide, then down to its
  // sub-block. The path text ends without a dot because the class is added as a part of its own.
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"Parent!Class=") + CString::FromAscii(std::to_string(CVOKWindowGuide::kClassID).c_str()));
  lookup.AddClassItem(runtimeClass);
  return lookup;
}

// The collection of the class, then its sub-blocks.
CVOKLookup SubBlocksOf(const CRuntimeClass* collection) {
  // No parent is named here, so the path starts at the object it is applied to. That lets one
  // lookup serve at every depth of a tree: for a container it means that container's own
  // collection.
  CVOKLookup lookup;
  lookup.AddClassItem(collection);
  lookup.AddPathText(CString(u"SubBlocks"));
  return lookup;
}

// One tree page described as data. The constructors fill it by position, so a field inserted or
// moved here silently shifts the values of their brace lists, above all among the neighbouring
// null pointers.
struct TreeStep {
  const CRuntimeClass* rootClass;
  CVOKLookup rootSource;
  // Applied to the roots only; deeper levels expand by the entries in nodes.
  std::vector<CVOKLookup> rootChildren;
  // A list of pairs and not a map, because a class may need several entries: the groups page gives
  // the container class one for its sub-containers and one for its groups.
  std::vector<std::pair<const CRuntimeClass*, CVOKLookup>> nodes;
  std::vector<const CRuntimeClass*> leaves;
  const char16_t* destination;
  const char16_t* notShown;                        // a guide item, or null
  const CRuntimeClass* notCheckable;               // a class, or null
  const char16_t* notCheckableItem;                // a guide item, or null
  // The default lets the brace lists stop at notCheckableItem; only the mailboxes page sets this
  // field.
  const CRuntimeClass* notCheckableToo = nullptr;  // a second class, or null
};

// Translates the description into a tree control. The tree is a local that is filled in completely
// before the last line gives it to the step.
void AddTree(CVOKWindowStep& step, const TreeStep& definition) {
  CZZVOKWindowTree tree;
  tree.SetClassAndLookup(definition.rootClass, definition.rootSource);
  for (const CVOKLookup& lookup : definition.rootChildren) tree.AddLookup(lookup);
  for (const auto& [nodeClass, lookup] : definition.nodes) tree.AddNodeClass(nodeClass, lookup);
  // Leaf classes are declared childless, so their nodes offer nothing to expand.
  for (const CRuntimeClass* leaf : definition.leaves) tree.SetNodeCanHaveChildren(leaf, FALSE);
  tree.SetType(2);
  tree.SetLookupDestination(Guide(definition.destination));
  if (definition.notShown != nullptr) {
    const CVOKLookup notShown = Guide(definition.notShown);
    tree.GetExcludeFromDisplay().Add(&notShown);
  }
  // Bars whole classes from being checked, though their nodes still appear and expand. Pages use
  // none, one or both of the slots, hence the skip of null.
  for (const CRuntimeClass* runtimeClass : {definition.notCheckable, definition.notCheckableToo}) {
    if (runtimeClass == nullptr) continue;
    const CVOKPtrRuntimeClass notCheckable(runtimeClass);
    tree.GetExcludeFromSelect().Add(&notCheckable);
  }
  // Bars particular objects, those the guide item holds, where the loop above bars every object of
  // a class.
  if (definition.notCheckableItem != nullptr) {
    const CVOKLookup notCheckable = Guide(definition.notCheckableItem);
    tree.GetExcludeFromSelect().Add(&notCheckable);
  }
  step.AddItemTree(Controls::kTree, tree);
}

// The guide's include and exclude flags as check boxes with their texts.
void AddSubObjectChecks(CVOKWindowStep& step, DWORD includeText, DWORD excludeText) {
  // Both flags are items of the guide and not of the page. Another page that binds the same item,
  // as AddServerList does with ExcludeSubObjects, works on the same value.
  step.AddItem(Controls::kIncludeSubObjects, Guide(u"IncludeSubObjects"), kVOKNoSelectionIndex);
  step.AddItem(Controls::kExcludeSubObjects, Guide(u"ExcludeSubObjects"), kVOKNoSelectionIndex);
  step.SetItemTextResource(Controls::kIncludeSubObjects, includeText);
  step.SetItemTextResource(Controls::kExcludeSubObjects, excludeText);
}

// The guide's Exchange server, then the path from it.
constexpr char16_t kStorageGroups[] = u"ExchangeServer.ExchangeStorageGroups.SubBlocks!Class=ExchangeStorageGroup";
// The adjacent literals join into one path. It repeats kStorageGroups and goes on through
// ExchangeMailboxStores to the stores, so a change to the first part of the route belongs in both
// constants.
constexpr char16_t kStores[] =
    u"ExchangeServer.ExchangeStorageGroups.SubBlocks!Class=ExchangeStorageGroup.ExchangeMailboxStores.SubBlocks!Class="
    u"ExchangeMailboxStore";

// The check-box list of the objects of the guide's server, with the
// exclude flag.
void AddServerList(CVOKWindowStep& step, const char16_t* source, BOOL storeColumn, DWORD excludeText) {
  // Like the include trees, the list writes to SelectedObjectsInclude and hides what
  // ExcludedFromDisplayObjects holds; only the source path differs between its two callers.
  CZZVOKWindowList list;
  list.SetLookupSource(Guide(source));
  list.SetLookupDestination(Guide(u"SelectedObjectsInclude"));
  list.SetType(2);
  const CVOKLookup notShown = Guide(u"ExcludedFromDisplayObjects");
  list.GetExcludeFromDisplay().Add(&notShown);
  // Column 0 then takes its text from the StorageGroupAndMailboxStore item of the object in the
  // row. Without the flag no column is defined here.
  if (storeColumn) {
    CVOKLookup column;
    column.AddPathText(CString(u"StorageGroupAndMailboxStore"));
    list.GetColumns().AddColumn(0, kColumnText, column);
  }
  list.SetCheckboxes(TRUE);
  list.SetSort(TRUE);
  step.AddItemList(Controls::kList, list);
  step.AddItem(Controls::kExcludeSubObjects, Guide(u"ExcludeSubObjects"), kVOKNoSelectionIndex);
  step.SetItemTextResource(Controls::kExcludeSubObjects, excludeText);
}

// The storage groups expand to their stores, the stores to their mailboxes.
std::vector<std::pair<const CRuntimeClass*, CVOKLookup>> ServerNodes() {
  // Mailboxes have no entry because they end the tree; each caller names them in its leaves.
  return {{RUNTIME_CLASS(CZIBVOKExchangeStorageGroup), SubBlocksOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxStores))},
          {RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), SubBlocksOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxesAssociated))}};
}

}  // namespace

// The containers step carries its title text as its ID number.
CZWGVOKSelectObjectADContainersInclude::CZWGVOKSelectObjectADContainersInclude(DWORD)
    : CVOKWindowClass(15000683, nullptr, Controls::kTreeChecksTemplate, 15000683) {
  // The container class expands to its own sub-containers, so this single entry covers any depth
  // of nesting. The two nulls at the end leave every container checkable.
  AddTree(*this, {RUNTIME_CLASS(CZIBVOKADRoot),
                  GuideBlock(RUNTIME_CLASS(CZIBVOKADRoot)),
                  {SubBlocksOf(RUNTIME_CLASS(CZIBVOKADContainers))},
                  {{RUNTIME_CLASS(CZIBVOKADContainer), SubBlocksOf(RUNTIME_CLASS(CZIBVOKADContainers))}},
                  {},
                  u"SelectedObjectsInclude",
                  u"ExcludedFromDisplayObjects",
                  nullptr,
                  nullptr});
  AddSubObjectChecks(*this, 15000684, 15000685);
}

CZWGVOKSelectObjectADContainersExclude::CZWGVOKSelectObjectADContainersExclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kTreeTemplate, 15000686) {
  // The roots are the containers chosen for inclusion, shown with their sub-containers, groups and
  // users. Groups and users are leaves, and the objects in the guide's SelectedADContainers item
  // cannot be checked.
  AddTree(*this,
          {RUNTIME_CLASS(CZIBVOKADContainer),
           Guide(u"SelectedObjectsInclude"),
           {SubBlocksOf(RUNTIME_CLASS(CZIBVOKADContainers)), SubBlocksOf(RUNTIME_CLASS(CZIBVOKADGroupsAssociated)),
            SubBlocksOf(RUNTIME_CLASS(CZIBVOKADUsersAssociated))},
           {},
           {RUNTIME_CLASS(CZIBVOKADGroup), RUNTIME_CLASS(CZIBVOKADUser)},
           u"SelectedObjectsExclude",
           nullptr,
           nullptr,
           u"SelectedADContainers"});
}

CZWGVOKSelectObjectADGroupsInclude::CZWGVOKSelectObjectADGroupsInclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kTreeChecksTemplate, 15000687) {
  // Containers have two entries, so each one offers both its sub-containers and its groups. They
  // are only the way to the groups: their class is barred from checking, and groups do not expand.
  AddTree(*this, {RUNTIME_CLASS(CZIBVOKADRoot),
                  GuideBlock(RUNTIME_CLASS(CZIBVOKADRoot)),
                  {SubBlocksOf(RUNTIME_CLASS(CZIBVOKADContainers))},
                  {{RUNTIME_CLASS(CZIBVOKADContainer), SubBlocksOf(RUNTIME_CLASS(CZIBVOKADContainers))},
                   {RUNTIME_CLASS(CZIBVOKADContainer), SubBlocksOf(RUNTIME_CLASS(CZIBVOKADGroupsAssociated))}},
                  {RUNTIME_CLASS(CZIBVOKADGroup)},
                  u"SelectedObjectsInclude",
                  u"ExcludedFromDisplayObjects",
                  RUNTIME_CLASS(CZIBVOKADContainer),
                  nullptr});
  AddSubObjectChecks(*this, 15000688, 15000689);
}

CZWGVOKSelectObjectADGroupsExclude::CZWGVOKSelectObjectADGroupsExclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kTreeTemplate, 15000690) {
  // SelectedObjectsInclude serves twice, as the source of the roots and as the objects that cannot
  // be checked. For an included group with one user, the user can be checked for exclusion but the
  // group itself cannot.
  AddTree(*this, {RUNTIME_CLASS(CZIBVOKADGroup),
                  Guide(u"SelectedObjectsInclude"),
                  {SubBlocksOf(RUNTIME_CLASS(CZIBVOKADGroupsAssociated)),
                   SubBlocksOf(RUNTIME_CLASS(CZIBVOKADUsersAssociated))},
                  {},
                  {RUNTIME_CLASS(CZIBVOKADUser)},
                  u"SelectedObjectsExclude",
                  nullptr,
                  nullptr,
                  u"SelectedObjectsInclude"});
}

CZWGVOKSelectObjectADUsersInclude::CZWGVOKSelectObjectADUsersInclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kTreeTemplate, 15000691) {
  // The same shape as the groups page with users in the place of groups. It has no sub-object
  // flags, so it uses the template without those check boxes and makes no call to
  // AddSubObjectChecks.
  AddTree(*this, {RUNTIME_CLASS(CZIBVOKADRoot),
                  GuideBlock(RUNTIME_CLASS(CZIBVOKADRoot)),
                  {SubBlocksOf(RUNTIME_CLASS(CZIBVOKADContainers))},
                  {{RUNTIME_CLASS(CZIBVOKADContainer), SubBlocksOf(RUNTIME_CLASS(CZIBVOKADContainers))},
                   {RUNTIME_CLASS(CZIBVOKADContainer), SubBlocksOf(RUNTIME_CLASS(CZIBVOKADUsersAssociated))}},
                  {RUNTIME_CLASS(CZIBVOKADUser)},
                  u"SelectedObjectsInclude",
                  u"ExcludedFromDisplayObjects",
                  RUNTIME_CLASS(CZIBVOKADContainer),
                  nullptr});
}

// --- The Exchange server's objects -----------------------------------------------------------

CZWGVOKSelectObjectExchangeServerExclude::CZWGVOKSelectObjectExchangeServerExclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kTreeTemplate, 15000692) {
  // The roots come from the guide's server and not from an earlier selection. Nothing is barred,
  // so a storage group, a store or a single mailbox can be checked.
  AddTree(*this, {RUNTIME_CLASS(CZIBVOKExchangeStorageGroup),
                  Guide(kStorageGroups),
                  {},
                  ServerNodes(),
                  {RUNTIME_CLASS(CZIBVOKExchangeMailbox)},
                  u"SelectedObjectsExclude",
                  nullptr,
                  nullptr,
                  nullptr});
}

CZWGVOKSelectObjectExchangeStorageGroupsInclude::CZWGVOKSelectObjectExchangeStorageGroupsInclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kListTemplate, 15000693) {
  // FALSE leaves out the extra column, which reads an item that the stores page needs.
  AddServerList(*this, kStorageGroups, FALSE, 15000694);
}

CZWGVOKSelectObjectExchangeStorageGroupsExclude::CZWGVOKSelectObjectExchangeStorageGroupsExclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kTreeTemplate, 15000695) {
  // Differs from the server page only in its roots, which are the storage groups already chosen
  // for inclusion.
  AddTree(*this, {RUNTIME_CLASS(CZIBVOKExchangeStorageGroup),
                  Guide(u"SelectedObjectsInclude"),
                  {},
                  ServerNodes(),
                  {RUNTIME_CLASS(CZIBVOKExchangeMailbox)},
                  u"SelectedObjectsExclude",
                  nullptr,
                  nullptr,
                  nullptr});
}

CZWGVOKSelectObjectExchangeMailboxStoresInclude::CZWGVOKSelectObjectExchangeMailboxStoresInclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kListTemplate, 15000696) {
  // TRUE adds the column that AddServerList fills from StorageGroupAndMailboxStore.
  AddServerList(*this, kStores, TRUE, 15000697);
}

CZWGVOKSelectObjectExchangeMailboxStoresExclude::CZWGVOKSelectObjectExchangeMailboxStoresExclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kTreeTemplate, 15000698) {
  // The roots are the included stores, which take the stores' node
  // definition.
  AddTree(
      *this,
      {RUNTIME_CLASS(CZIBVOKExchangeStorageGroup),
       Guide(u"SelectedObjectsInclude"),
       {},
       {{RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), SubBlocksOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxesAssociated))}},
       {RUNTIME_CLASS(CZIBVOKExchangeMailbox)},
       u"SelectedObjectsExclude",
       nullptr,
       nullptr,
       nullptr});
}

CZWGVOKSelectObjectExchangeMailboxesInclude::CZWGVOKSelectObjectExchangeMailboxesInclude(DWORD)
    : CVOKWindowClass(kClassID, nullptr, Controls::kTreeTemplate, 15000699) {
  // A named description, because its second barred class is set after the brace list.
  TreeStep definition{RUNTIME_CLASS(CZIBVOKExchangeStorageGroup),
                      Guide(kStorageGroups),
                      {},
                      ServerNodes(),
                      {RUNTIME_CLASS(CZIBVOKExchangeMailbox)},
                      u"SelectedObjectsInclude",
                      u"ExcludedFromDisplayObjects",
                      RUNTIME_CLASS(CZIBVOKExchangeStorageGroup),
                      nullptr};
  // With storage groups barred above and stores barred here, mailboxes are the only nodes of this
  // tree that can be checked.
  definition.notCheckableToo = RUNTIME_CLASS(CZIBVOKExchangeMailboxStore);
  AddTree(*this, definition);
}
