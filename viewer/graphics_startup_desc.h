#pragma once
// What start-up hands the renderer: external device handles (none: the renderer makes its
// own), the viewport, the window and two flags.
class PlatformWindow;

struct GraphicsViewport {
  float x = 0.0f;
  float y = 0.0f;
  float width = 1024.0f;
  float height = 768.0f;
  float minDepth = 0.0f;
  float maxDepth = 1.0f;
};

struct GraphicsStartupDesc {
  void* externalHandles[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  GraphicsViewport viewport;
  PlatformWindow* window = nullptr;
  bool fullScreen = false;
  bool verticalSync = true;
};
