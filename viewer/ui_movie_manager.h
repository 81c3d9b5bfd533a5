#pragma once
// What connects the viewer to the UI kit: the kit's HAL on the renderer's GPU device, a movie
// loader whose file opener serves the six interface movies (a file of the same name in the
// program's folder first), the kit's image readers and its ActionScript support, and the six
// screens. Each frame it draws the visible screens after the scene; it gives every input event
// to the screens first, advances them, applies the screen-visibility sets and refreshes the
// screens on viewer event 3. It also decodes texture images the platform decoder cannot read.
#include <cstdint>

#include "platform/window/viewer_input_event.h"
#include "sdk/foundation/znx_array.h"

namespace Calyxa {
class Loader;
}
namespace Calyxa::Render {
class RenderInterfaceProvider;
namespace D3D1x {
class HAL;
}
}  // namespace Calyxa::Render

class UiScreen;
class ViewerCore;

// Slots of the screens.
enum UiScreenSlot : int32_t {
  kScreenMessage = 0,
  kScreenHud = 1,
  kScreenMenu = 2,
  kScreenSettings = 3,
  kScreenLoading = 4,
  kScreenAbout = 5,
  kScreenCount = 6,
};

// The visibility sets, one flag per slot.
struct UiScreenSet {
  bool visible[kScreenCount];
};
extern const UiScreenSet kScreensNormal;    // message and HUD
extern const UiScreenSet kScreensMenu;      // the menu alone
extern const UiScreenSet kScreensSettings;  // message, HUD and settings
extern const UiScreenSet kScreensLoading;   // the loading screen alone
extern const UiScreenSet kScreensAbout;     // the about box alone

// An image LoadImage decoded: rows of 32-bit RGBA pixels, packed; pixels from ZnxMalloc, the
// record too (both freed by the caller with FreeUiDecodedImage).
struct UiDecodedImage {
  void* pixels = nullptr;
  uint32_t byteSize = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 32;
};
void FreeUiDecodedImage(UiDecodedImage* image);

enum UiLoadImageResult : int32_t { kUiImageOk = 0, kUiImageFailed = 1, kUiImageOutOfMemory = 2 };

class UiMovieManager {
 public:
  // `movieFolder` stands for the program's folder where replacement movies are looked for
  // (null: the program's own folder).
  UiMovieManager(ViewerCore* core, uint8_t uiFlag, const char* movieFolder = nullptr);
  virtual ~UiMovieManager();
  UiMovieManager(const UiMovieManager&) = delete;
  UiMovieManager& operator=(const UiMovieManager&) = delete;

  // Draws the visible screens, in slot order, over what the frame holds.
  void Render();
  // Whether a screen took the event; also closes the settings and the HUD as the view is used.
  bool HandleInput(const ViewerInputEvent& event);
  void Advance(float seconds);
  void SetInterfaceScale(float scale);
  float GetInterfaceScale() const { return mInterfaceScale; }
  uint8_t GetUiFlag() const { return mUiFlag; }
  void SetScreensVisible(const UiScreenSet& set);
  void ShowScreen(int32_t slot);
  void HideScreen(int32_t slot);
  void ToggleScreen(int32_t slot);
  // With screen `slot` visible the normal set, otherwise the given one.
  void ShowExclusive(int32_t slot, const UiScreenSet& set);
  // The handler of viewer event 3: every screen refreshes, never re-entered.
  static bool OnRefresh(void* manager, void* argument);
  // Decodes a JPEG, TGA, PNG or DDS file's bytes into 32-bit pixels.
  UiLoadImageResult LoadImage(UiDecodedImage** result, const void* bytes, uint64_t count);

  bool IsInitialized() const { return mInitialized; }
  int32_t GetScreenCount() const { return mScreens.GetCount(); }
  UiScreen* GetScreen(int32_t slot) const;
  Calyxa::Loader* GetLoader() const { return mLoader; }
  // The back end's command queue, which the screens' movies take as their host context.
  Calyxa::Render::RenderInterfaceProvider* GetCommandQueue() const { return mCommandQueue; }
  ViewerCore* GetViewerCore() const { return mCore; }

 private:
  Calyxa::Render::D3D1x::HAL* mHal = nullptr;
  Calyxa::Render::RenderInterfaceProvider* mCommandQueue = nullptr;
  Calyxa::Loader* mLoader = nullptr;
  ZnxArray<UiScreen*> mScreens;
  ViewerCore* mCore;
  bool mInitialized = false;
  bool mRefreshing = false;
  uint8_t mUiFlag;
  float mInterfaceScale = 1.0f;
  // The kit was started by this manager and stops with it.
  bool mOwnsKit = false;
};
