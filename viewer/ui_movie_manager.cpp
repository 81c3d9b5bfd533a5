/*
 * Builds the UI kit's stack for the viewer, drives it each frame and tears it down. The
 * constructor registers the refresh handler, starts the kit if needed, creates the command queue
 * and HAL on the scene renderer's device, then the loader and its states, then the six screens,
 * and only then sets mInitialized; the destructor undoes this in reverse. Render, HandleInput,
 * Advance and the visibility calls walk mScreens by slot index, so the slot enum decides drawing
 * and input order. LoadImage borrows the loader's image registry and returns pixels the caller
 * frees with FreeUiDecodedImage.
 */
#include "viewer/ui_movie_manager.h"

#include <cstring>

#include "platform/gpu/gpu_device.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/sys_alloc.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/thread.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/loader.h"
#include "uikit/render/context/context.h"
#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/render_interfaces.h"
#include "viewer/about_screen.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/hud_screen.h"
#include "viewer/loading_screen.h"
#include "viewer/menu_screen.h"
#include "viewer/message_screen.h"
#include "viewer/settings_screen.h"
#include "viewer/viewer_core.h"
#include "viewer/viewer_file_opener.h"

// Each set is indexed by UiScreenSlot (message, HUD, menu, settings, loading, about);
// kScreensSettings, for example, turns on slots 0, 1 and 3.
const UiScreenSet kScreensNormal = {{true, true, false, false, false, false}};
const UiScreenSet kScreensMenu = {{false, false, true, false, false, false}};
const UiScreenSet kScreensSettings = {{true, true, false, true, false, false}};
const UiScreenSet kScreensLoading = {{false, false, false, false, true, false}};
const UiScreenSet kScreensAbout = {{false, false, false, false, false, true}};

// Frees the pixel buffer before the record that points to it; a null image is ignored.
void FreeUiDecodedImage(UiDecodedImage* image) {
  if (!image) return;
  ZnxFree(image->pixels);
  ZnxFree(image);
}

namespace {

// The screen of a slot, made on the SDK allocator; null when memory is short.
template <typename Screen>
UiScreen* MakeScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader) {
  return ZnxNew<Screen>(manager, core, loader);
}

}  // namespace

// The refresh handler is registered before any early return, so it is registered, and removed by
// the destructor, even when the kit, device or HAL could not be set up; mInitialized then stays
// false and Render and HandleInput do nothing.
UiMovieManager::UiMovieManager(ViewerCore* core, uint8_t uiFlag, const char* movieFolder) : mCore(core), mUiFlag(uiFlag) {
  if (core) {
    ViewerEventHandler handler;
    handler.function = &UiMovieManager::OnRefresh;
    handler.context = this;
    core->AddEventHandler(kEventRefreshScreens, handler);
  }
  // The kit runs on its own heaps: started here unless the host started it already.
  if (!Calyxa::System::HasMemoryHeap()) {
    // If the kit cannot start, mOwnsKit stays false, so the destructor never destroys a kit this
    // manager did not start.
    if (!Calyxa::System::Init(Calyxa::ViewerSysAlloc::GetInstance())) return;
    mOwnsKit = true;
  }
  // Only the Direct3D 11 renderer carries the device the HAL needs; any other renderer, or a
  // device not yet created, leaves the manager without screens.
  auto* renderer = core ? dynamic_cast<D3D11SceneRenderer*>(core->GetRenderer()) : nullptr;
  if (!renderer || !renderer->GetDevice().IsCreated()) return;

  mCommandQueue = new Calyxa::Render::HalCommandQueue();
  mHal = new Calyxa::Render::D3D1x::HAL(mCommandQueue);
  if (!mHal) return;
  // The queue and the HAL point at each other; the destructor shuts down and releases the HAL
  // before deleting the queue.
  mCommandQueue->SetHal(mHal);
  Calyxa::Render::D3D1x::InitParams params;
  // GLSL programs compile in the driver (hundreds of milliseconds for all of them under a
  // software rasterizer, where precompiled Direct3D bytecode cost nothing): each is made when a
  // draw first needs it.
  params.ConfigFlags = Calyxa::Render::D3D1x::ShaderManager::kConfigLazyPrograms;
  params.RenderThreadId = Calyxa::Thread::CurrentId();
  params.RenderQueueCapacity = 0x100;
  params.Device = &renderer->GetDevice();
  params.Context = &renderer->GetDevice().GetContext();
  // On failure the HAL is released and cleared, while the command queue stays for the destructor
  // to delete.
  if (!mHal->InitHAL(params)) {
    mHal->Release();
    mHal = nullptr;
    return;
  }

  // These objects are reference-counted; the constructor's own references are released only after
  // the screens are built, so every state is in place while the screens load their movies.
  auto* zlib = new Calyxa::ZlibSupport;
  auto* defaultOpener = new Calyxa::FileOpener;
  mLoader = new Calyxa::Loader(defaultOpener, zlib);
  auto* opener = new ViewerFileOpener(movieFolder);
  // The viewer opener is set as the loader's file-opener state, while the default opener still
  // goes to the loader's constructor.
  if (mLoader && opener) mLoader->SetState(Calyxa::State_FileOpener, opener);
  auto* images = new Calyxa::Render::ImageFileHandlerRegistry(false);
  if (images) {
    Calyxa::Render::AddViewerImageHandlers(images);
    if (mLoader) mLoader->SetState(Calyxa::State_ImageFileRegistry, images);
  }
  auto* support = new Calyxa::Orl::AS3::AS3Support;
  if (mLoader && support) mLoader->SetState(Calyxa::State_AS3Support, support);

  // A screen whose allocation fails leaves its slot null, which every loop in this class skips.
  mScreens.Resize(kScreenCount);
  mScreens[kScreenAbout] = MakeScreen<AboutScreen>(this, core, mLoader);
  mScreens[kScreenHud] = MakeScreen<HudScreen>(this, core, mLoader);
  mScreens[kScreenLoading] = MakeScreen<LoadingScreen>(this, core, mLoader);
  mScreens[kScreenMenu] = MakeScreen<MenuScreen>(this, core, mLoader);
  mScreens[kScreenMessage] = MakeScreen<MessageScreen>(this, core, mLoader);
  mScreens[kScreenSettings] = MakeScreen<SettingsScreen>(this, core, mLoader);
  SetScreensVisible(kScreensNormal);
  for (int32_t i = 0; i < mScreens.GetCount(); ++i) {
    if (mScreens[i]) mScreens[i]->SetDPI(72.0f);
  }
  mInitialized = true;

  if (support) support->Release();
  if (images) images->Release();
  if (opener) opener->Release();
  if (defaultOpener) defaultOpener->Release();
  if (zlib) zlib->Release();
}

// The handler is removed first so no refresh event reaches screens being deleted; screens go
// before the loader and the HAL they were built on.
UiMovieManager::~UiMovieManager() {
  if (mCore) {
    mCore->RemoveEventHandler(kEventRefreshScreens);
  }
  for (int32_t i = 0; i < mScreens.GetCount(); ++i) {
    if (mScreens[i]) ZnxDelete(mScreens[i]);
  }
  mScreens.Clear();
  if (mLoader) {
    // The script support's tag loaders leave with it.
    mLoader->SetState(Calyxa::State_AS3Support, nullptr);
    mLoader->Release();
  }
  mLoader = nullptr;
  if (mHal) {
    mHal->ShutdownHAL();
    mHal->Release();
  }
  mHal = nullptr;
  delete mCommandQueue;
  mCommandQueue = nullptr;
  // Runs only after everything made on the kit's heaps is gone.
  if (mOwnsKit) Calyxa::System::Destroy();
}

// Any slot out of range, negative ones included, gives null, so Show, Hide and Toggle with such a
// slot do nothing.
UiScreen* UiMovieManager::GetScreen(int32_t slot) const {
  return slot >= 0 && slot < mScreens.GetCount() ? mScreens[slot] : nullptr;
}

// A failed BeginFrame skips the whole frame. Screens draw in slot order, so later slots land over
// earlier ones, and a screen is displayed only when NextCapture returns true for its handle.
void UiMovieManager::Render() {
  if (!mInitialized || mScreens.GetCount() == 0 || !mHal) return;
  if (!mHal->BeginFrame()) return;
  for (int32_t i = 0; i < mScreens.GetCount(); ++i) {
    UiScreen* screen = mScreens[i];
    if (!screen || !screen->IsVisible() || !screen->GetDisplayHandle()) continue;
    Calyxa::Render::DisplayHandle* handle = screen->GetDisplayHandle();
    if (Calyxa::Render::Context::NextCapture(handle, mHal->GetContextNotify())) mHal->Display(handle->GetRoot());
  }
  mHal->EndFrame();
}

bool UiMovieManager::HandleInput(const ViewerInputEvent& event) {
  if (!mInitialized) return false;
  // Resize begin and end reach the HAL before any screen, so the back end has finished resizing
  // when screens reset their viewports on resize end.
  if (mHal && event.kind == kInputResizeBegin) mHal->PrepareResize();
  if (mHal && event.kind == kInputResizeEnd) mHal->FinishResize();
  // Screens are asked from the last slot down, the reverse of drawing order, so the one drawn on
  // top gets first claim; the first that returns true ends the search.
  for (int32_t i = mScreens.GetCount() - 1; i >= 0; --i) {
    if (mScreens[i] && mScreens[i]->HandleInput(event)) return true;
  }
  const int32_t kind = event.kind;
  // Only events no screen took get here: a click or camera start closes settings; a wheel always
  // closes settings and the HUD, while a mouse or camera move does so only while the camera
  // manipulator is performing an action.
  if (kind == kInputButtonDown || kind == kInputCameraBegin) {
    HideScreen(kScreenSettings);
  } else if (kind == kInputWheel || kind == kInputMouseMove || kind == kInputCameraMove) {
    ZnxCameraManipulator* manipulator = mCore ? mCore->GetCameraManipulator() : nullptr;
    const bool acting = manipulator && manipulator->GetCurrentAction() != ZnxCameraManipulator::None;
    if (kind == kInputWheel || acting) {
      HideScreen(kScreenSettings);
      HideScreen(kScreenHud);
    }
  }
  // Returns false even after hiding screens, so the viewer still acts on the event.
  return false;
}

// Runs regardless of mInitialized; each screen skips advancing itself when it has no movie or is
// hidden.
void UiMovieManager::Advance(float seconds) {
  for (int32_t i = 0; i < mScreens.GetCount(); ++i) {
    if (mScreens[i]) mScreens[i]->Advance(seconds);
  }
}

void UiMovieManager::SetInterfaceScale(float scale) {
  mInterfaceScale = scale;
  for (int32_t i = 0; i < mScreens.GetCount(); ++i) {
    if (mScreens[i]) mScreens[i]->SetScale(scale);
  }
}

void UiMovieManager::SetScreensVisible(const UiScreenSet& set) {
  // Bounded by both counts, so neither mScreens nor the set's flags are read past their ends.
  for (int32_t i = 0; i < mScreens.GetCount() && i < kScreenCount; ++i) {
    if (mScreens[i]) mScreens[i]->SetVisible(set.visible[i]);
  }
}

void UiMovieManager::ShowScreen(int32_t slot) {
  if (UiScreen* screen = GetScreen(slot)) screen->Show();
}

void UiMovieManager::HideScreen(int32_t slot) {
  if (UiScreen* screen = GetScreen(slot)) screen->Hide();
}

void UiMovieManager::ToggleScreen(int32_t slot) {
  if (UiScreen* screen = GetScreen(slot)) screen->Toggle();
}

// Works as a toggle: with the slot's screen visible the normal set returns, otherwise the given
// set applies. ShowExclusive(kScreenMenu, kScreensMenu) opens the menu alone, and a second call
// restores message and HUD.
void UiMovieManager::ShowExclusive(int32_t slot, const UiScreenSet& set) {
  UiScreen* screen = GetScreen(slot);
  SetScreensVisible(screen && screen->IsVisible() ? kScreensNormal : set);
}

// The mRefreshing guard makes a refresh raised during another one return at once; true is returned
// in every case, a null context included.
bool UiMovieManager::OnRefresh(void* context, void* argument) {
  (void)argument;
  auto* manager = static_cast<UiMovieManager*>(context);
  if (!manager || manager->mRefreshing) return true;
  manager->mRefreshing = true;
  for (int32_t i = 0; i < manager->mScreens.GetCount(); ++i) {
    if (manager->mScreens[i]) manager->mScreens[i]->Refresh();
  }
  manager->mRefreshing = false;
  return true;
}

UiLoadImageResult UiMovieManager::LoadImage(UiDecodedImage** result, const void* bytes, uint64_t count) {
  using namespace Calyxa::Render;
  // Cleared first so every failure leaves the caller's pointer null.
  if (result) *result = nullptr;
  // Counts above 0x7FFFFFFF are refused because the memory file takes a 32-bit count.
  if (!mLoader || !result || !bytes || count == 0 || count > 0x7FFFFFFF) return kUiImageFailed;
  auto* file = new ViewerMemoryFile("", static_cast<const uint8_t*>(bytes), static_cast<int32_t>(count));
  if (!file) return kUiImageOutOfMemory;
  // The registry is held by its own reference only for the read; without a registry state the
  // result is kUiImageFailed.
  auto* registry = static_cast<ImageFileHandlerRegistry*>(mLoader->GetStateAddRef(Calyxa::State_ImageFileRegistry));
  Image* image = nullptr;
  if (registry) {
    ImageCreateArgs args;
    image = registry->ReadImage(file, args);
    registry->Release();
  }
  file->Release();
  if (!image) return kUiImageFailed;

  UiLoadImageResult status = kUiImageFailed;
  const ImageSize size = image->GetSize();
  // Computed in 64 bits so the size can be checked before narrowing: 40000 × 20000 × 4 gives
  // 3,200,000,000, over 0x7FFFFFFF, and fails.
  const uint64_t pixelBytes = uint64_t{size.Width} * size.Height * 4;
  RawImage* decoded = nullptr;
  RawImage* converted = nullptr;
  // Jumping to done with decoded and converted still null releases only the image.
  if (size.Width == 0 || size.Height == 0 || pixelBytes > 0x7FFFFFFF) goto done;
  // Decoded as stored, then brought to 32-bit RGBA when it is not already.
  decoded = RawImage::Create(image->GetFormat(), 1, size, 0, nullptr, nullptr);
  if (!decoded) {
    status = kUiImageOutOfMemory;
    goto done;
  }
  // A failed decode leaves the status at kUiImageFailed, not out of memory.
  if (!image->Decode(&decoded->GetData(), &CopyScanline, nullptr)) goto done;
  if (decoded->GetFormat() != Format_R8G8B8A8) {
    ScanlineFunc convert = GetScanlineConverter(Format_R8G8B8A8, decoded->GetFormat());
    // A format with no converter to RGBA fails rather than returning pixels in another layout.
    if (!convert) goto done;
    converted = RawImage::Create(Format_R8G8B8A8, 1, size, 0, nullptr, nullptr);
    if (!converted) {
      status = kUiImageOutOfMemory;
      goto done;
    }
    converted->GetData().ConvertFrom(decoded->GetData(), convert, nullptr);
  }
  {
    const RawImage* source = converted ? converted : decoded;
    ImagePlane plane;
    source->GetData().GetPlane(0u, &plane);
    // The plane must match the decoded size and its rows be at least Width × 4 bytes apart, or the
    // row copy below would read outside it.
    if (!plane.Data || plane.Width != size.Width || plane.Height != size.Height || plane.Pitch < uint64_t{size.Width} * 4) goto done;
    auto* out = static_cast<UiDecodedImage*>(ZnxMalloc(sizeof(UiDecodedImage)));
    // When the pixel buffer cannot be had, the record is freed too, so no failure leaves either
    // allocation behind.
    void* pixels = out ? ZnxMalloc(static_cast<size_t>(pixelBytes)) : nullptr;
    if (!pixels) {
      ZnxFree(out);
      status = kUiImageOutOfMemory;
      goto done;
    }
    // Rows are copied one at a time because the source pitch may exceed Width × 4; a 3-pixel row
    // takes 12 bytes in the output even from a 16-byte pitch.
    for (uint32_t y = 0; y < size.Height; ++y) {
      std::memcpy(static_cast<uint8_t*>(pixels) + uint64_t{y} * size.Width * 4, plane.Data + y * plane.Pitch, size_t{size.Width} * 4);
    }
    *out = UiDecodedImage{pixels, static_cast<uint32_t>(pixelBytes), size.Width, size.Height, 32};
    *result = out;
    status = kUiImageOk;
  }
// Every path that got an image ends here, dropping the image's reference last.
done:
  if (converted) converted->Release();
  if (decoded) decoded->Release();
  image->Release();
  return status;
}
