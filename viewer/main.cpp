// The vistrel program: a viewer for 3D scene files.
#include <string>

#include "platform/window/message_box.h"
#include "viewer/sdk_allocators.h"
#include "viewer/viewer_app.h"

int main(int argc, char** argv) {
  // A copy of the program started to show an error box does that alone.
  int boxCode = 0;
  if (RunAsMessageBoxProcess(argc, argv, boxCode)) return boxCode;
  // Before any SDK object exists: a block must go back to the allocator that handed it out.
  InstallSdkAllocators();
  ViewerApp* app = ViewerApp::Create();
  if (!app) return 1;
  // The arguments together are the one scene path, so a path with spaces needs no quotes.
  std::string path = JoinCommandLine(argc, argv);
  int32_t code = app->Initialize(path.c_str());
  if (code == 0) code = app->Run();
  ViewerApp::Destroy(app);
  return code;
}
