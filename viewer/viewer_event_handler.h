#pragma once
// One handler of a numbered viewer event: a function and the context it is called with.
enum ViewerEventId : int {
  kEventSceneLoaded = 0,
  kEventPumpFrame = 1,
  kEventOpenDialog = 2,
  kEventRefreshScreens = 3,
  kEventOpenUrl = 4,
  kEventSaveSetting = 5,
};

struct ViewerEventHandler {
  bool (*function)(void* context, void* argument) = nullptr;
  void* context = nullptr;
};
