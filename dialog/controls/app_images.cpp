// The application's image lists: the 16 x 16 icons that rows, list-box lines
// and tree items show by their object's image index, and the four state images
// of trees in this fixed order (unchecked, checked, partly checked, not
// selectable). Each is made on first use from a bitmap strip of the current
// resource module (else the product's own resources) and kept for the life of
// the process, one pair per module.
#include "dialog/controls/app_images.h"

#include <map>
#include <mutex>

#include "core/lock.h"
#include "core/seams.h"
#include "platform/ui/resources.h"

namespace {

struct AppImageLists {
  HIMAGELIST small = nullptr;
  HIMAGELIST state = nullptr;
};

// Guards the image lists by module (made on first use).
CVOKLock g_appImagesLock{kVOKLockTable, "g_appImagesLock"};

// Made once per module: a module that lacks the bitmap keeps a null list.
std::map<HMODULE, AppImageLists>& AppImagesByModule() {
  static std::map<HMODULE, AppImageLists> lists;
  return lists;
}

HIMAGELIST LoadAppImageStrip(HMODULE module, WORD bitmapId) {
  HBITMAP strip = LoadBitmapW(module, MAKEINTRESOURCEW(bitmapId));
  if (strip == nullptr) return nullptr;
  HIMAGELIST list = ImageList_Create(kAppImageSize, kAppImageSize, ILC_COLOR32 | ILC_MASK, 0, 8);
  if (list != nullptr && ImageList_Add(list, strip, nullptr) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  DeleteObject(strip);
  return list;
}

const AppImageLists* CurrentAppImages() {
  if (!HasApp()) return nullptr;
  HMODULE module = VOKGetAppResourceModule();
  if (module == nullptr) return nullptr;
  const CVOKLockGuard lock(g_appImagesLock);
  auto& byModule = AppImagesByModule();
  auto found = byModule.find(module);
  if (found == byModule.end()) {
    AppImageLists lists;
    lists.small = LoadAppImageStrip(module, kAppSmallImagesBitmapID);
    lists.state = LoadAppImageStrip(module, kAppStateImagesBitmapID);
    found = byModule.emplace(module, lists).first;
  }
  return &found->second;
}

}  // namespace

HMODULE VOKGetAppResourceModule() {
  HMODULE module = platform::GetCurrentResourceModule();
  return module != nullptr ? module : VOKDialogProductResources();
}

HIMAGELIST GetAppImageListSmall() {
  const AppImageLists* lists = CurrentAppImages();
  return lists != nullptr ? lists->small : nullptr;
}

HIMAGELIST GetAppImageListState() {
  const AppImageLists* lists = CurrentAppImages();
  return lists != nullptr ? lists->state : nullptr;
}
