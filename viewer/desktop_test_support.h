#pragma once
// Shared by the tests that run the viewer program as a user meets it on a desktop: an X server
// of their own (Xvfb), the program started as a child process with its standard error kept in a
// file, and the X windows it opens, found by title, read back and sent keys.
// The project's headers first: Xlib's macros (None, Status, Bool ...) would break them.
#include "viewer/render_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace desktop_test {

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts a program with an argument vector and an environment, in a process group of its own;
// its standard output and error go to the given file, and no other descriptor of the test (the
// test runner's output pipe) goes with it. -1 when it cannot be started.
inline pid_t SpawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const std::string& outputPath) {
  std::vector<char*> argv, envp;
  std::vector<std::string> argsCopy = args, envCopy = env;
  for (std::string& a : argsCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// Waits at most the given time for the child to end. True with its wait status once it has.
inline bool WaitForExit(pid_t pid, double seconds, int& status) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0) return false;
    if (SecondsSince(start) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Ends a child that is still running and collects it.
inline void KillAndReap(pid_t pid) {
  if (pid <= 0) return;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) return;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// Ends what is left of a process group that SpawnProgram started (the processes its leader
// started and left behind), once the leader is collected.
inline void KillGroup(pid_t leader) {
  if (leader > 0) kill(-leader, SIGKILL);
}

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The current environment with some variables replaced or removed (a null value removes); of
// two changes to one variable, the later holds.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, const char*>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& change : changes) replaced = replaced || change.first == name;
    if (!replaced) env.push_back(entry);
  }
  for (size_t i = 0; i < changes.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < changes.size(); ++j) later = later || changes[j].first == changes[i].first;
    if (changes[i].second && !later) env.push_back(changes[i].first + "=" + changes[i].second);
  }
  return env;
}

// An X server of the test's own, on a display number it picks and reports itself.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server and the keymap compilers it starts hold no descriptor of the test: a server
    // that outlived its test would otherwise hold the runner's pipe open until its time-out.
    constexpr int kDisplayFd = STDERR_FILENO + 1;
    posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, kDisplayFd + 1);
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-nolisten", "tcp",
                                     "-screen", "0", "1280x1024x24"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    const auto start = std::chrono::steady_clock::now();
    while (mPid > 0 && SecondsSince(start) < 30.0 && poll(&wait, 1, 1000) >= 0) {
      char c;
      ssize_t n = read(fds[0], &c, 1);
      if (n <= 0 || c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (!number.empty()) mDisplay = ":" + number;
  }
  ~XServer() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      int status = 0;
      if (!WaitForExit(mPid, 10.0, status)) KillAndReap(mPid);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool IsRunning() const { return !mDisplay.empty(); }
  const std::string& Name() const { return mDisplay; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
};

// A connection to the test's X server, to look at the windows that the viewer opens.
class XClient {
 public:
  // Windows of the program under test come and go while the tree is walked: a request on one
  // that just vanished must fail that call, not end the test process through Xlib's default
  // handler (which exits, leaving the X server behind).
  explicit XClient(const std::string& display) : mDisplay(XOpenDisplay(display.c_str())) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XClient() {
    if (mDisplay) XCloseDisplay(mDisplay);
  }
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool IsOpen() const { return mDisplay != nullptr; }

  // The first mapped window whose title is the given one, or starts with it when asked.
  Window Find(const char* title, bool prefix = false) {
    std::vector<Window> pending = {DefaultRootWindow(mDisplay)};
    while (!pending.empty()) {
      Window window = pending.back();
      pending.pop_back();
      // The title in whatever encoding it was stored (SDL stores UTF-8, which XFetchName skips);
      // the titles looked for are ASCII.
      XTextProperty name{};
      std::string text;
      if (XGetWMName(mDisplay, window, &name) && name.value) text.assign(reinterpret_cast<const char*>(name.value), name.nitems);
      bool match = prefix ? text.rfind(title, 0) == 0 && !text.empty() : text == title;
      if (name.value) XFree(name.value);
      XWindowAttributes attributes;
      if (match && XGetWindowAttributes(mDisplay, window, &attributes) && attributes.map_state == IsViewable) {
        return window;
      }
      Window root, parent, *children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(mDisplay, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) pending.push_back(children[i]);
        if (children) XFree(children);
      }
    }
    return 0;
  }

  // What the window shows, as RGBA rows.
  render_test::RenderFrame Capture(Window window) {
    render_test::RenderFrame frame;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(mDisplay, window, &attributes)) return frame;
    XImage* image = XGetImage(mDisplay, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return frame;
    frame.width = static_cast<uint32_t>(attributes.width);
    frame.height = static_cast<uint32_t>(attributes.height);
    frame.pixels.resize(size_t(frame.width) * frame.height * 4);
    for (uint32_t y = 0; y < frame.height; ++y) {
      for (uint32_t x = 0; x < frame.width; ++x) {
        unsigned long p = XGetPixel(image, int(x), int(y));
        uint8_t* out = &frame.pixels[(size_t(y) * frame.width + x) * 4];
        out[0] = uint8_t((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
        out[1] = uint8_t((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
        out[2] = uint8_t((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        out[3] = 255;
      }
    }
    XDestroyImage(image);
    return frame;
  }

  // A key pressed and released on the window, as the keyboard sends it, with Ctrl held when asked.
  // Ctrl is held for the given time before and after the key, as a slow hand would.
  void PressKey(Window window, KeySym key, bool control = false, int holdMilliseconds = 0) {
    const KeyCode controlCode = XKeysymToKeycode(mDisplay, XK_Control_L);
    const auto hold = [&]() {
      XFlush(mDisplay);
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMilliseconds));
    };
    if (control) {
      SendKey(window, KeyPress, controlCode, 0);
      hold();
    }
    const unsigned int state = control ? ControlMask : 0;
    SendKey(window, KeyPress, XKeysymToKeycode(mDisplay, key), state);
    SendKey(window, KeyRelease, XKeysymToKeycode(mDisplay, key), state);
    if (control) {
      hold();
      SendKey(window, KeyRelease, controlCode, ControlMask);
    }
    XFlush(mDisplay);
  }

 private:
  void SendKey(Window window, int type, KeyCode code, unsigned int state) {
    XKeyEvent event{};
    event.type = type;
    event.display = mDisplay;
    event.window = window;
    event.root = DefaultRootWindow(mDisplay);
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = code;
    event.state = state;
    XSendEvent(mDisplay, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
               reinterpret_cast<XEvent*>(&event));
  }

  Display* mDisplay;
};

// The number of pixels that differ from the most common colour by more than a tolerance: what
// is drawn on a plain background.
inline uint32_t CountDrawnPixels(const render_test::RenderFrame& frame) {
  if (frame.pixels.empty()) return 0;
  const uint8_t* background = frame.At(0, 0);
  uint32_t drawn = 0;
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      const uint8_t* p = frame.At(x, y);
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(int(p[c]) - int(background[c])));
      drawn += difference > 40 ? 1 : 0;
    }
  }
  return drawn;
}

// How much ink a text leaves in a box of the frame: each pixel's coverage is where its colour
// lies between the background's and the ink's (0 to 1), and the box's coverages add up. A text
// drawn as letters gives about what a rasteriser of the same font gives; glyphs drawn as their
// filled boxes give two to three times that. With `width`, the inked columns' span (columns with
// a pixel at least half covered).
inline double InkInBox(const render_test::RenderFrame& frame, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h,
                       uint32_t background, uint32_t ink, int* width = nullptr) {
  double bg[3], in[3], span = 0;
  for (int c = 0; c < 3; ++c) {
    bg[c] = double((background >> (16 - 8 * c)) & 0xFF);
    in[c] = double((ink >> (16 - 8 * c)) & 0xFF);
    span += (in[c] - bg[c]) * (in[c] - bg[c]);
  }
  double total = 0;
  int first = -1, last = -1;
  for (uint32_t y = y0; y < y0 + h && y < frame.height; ++y) {
    for (uint32_t x = x0; x < x0 + w && x < frame.width; ++x) {
      const uint8_t* p = frame.At(x, y);
      double along = 0;
      for (int c = 0; c < 3; ++c) along += (double(p[c]) - bg[c]) * (in[c] - bg[c]);
      const double coverage = std::clamp(along / span, 0.0, 1.0);
      total += coverage;
      if (coverage >= 0.5) {
        first = first < 0 ? int(x) : std::min(first, int(x));
        last = std::max(last, int(x));
      }
    }
  }
  if (width) *width = first < 0 ? 0 : last - first + 1;
  return total;
}

// The ink FreeType gives the text in DejaVu Sans at the size (the em in pixels), through Pillow
// (Debian's python3-pil): an independent rasteriser. 0 when it cannot be run; the inked width in
// `width`; the picture is written beside the output for a person to compare.
inline double PillowInk(const std::string& folder, const std::string& text, double size, const std::string& picture = "",
                        int* width = nullptr) {
#ifdef VISTREL_PIL_PYTHON3
  const char* python = VISTREL_PIL_PYTHON3;
#else
  const char* python = "python3";
#endif
  const std::string output = folder + "/pillow-ink.txt";
  std::vector<std::string> args = {python, std::string(VISTREL_SOURCE_DIR) + "/uikit/render/text/testdata/ink_coverage.py",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::to_string(size), text};
  if (!picture.empty()) args.push_back(picture);
  const pid_t pid = SpawnProgram(args, EnvironmentWith({}), output);
  int status = 0;
  if (pid <= 0 || !WaitForExit(pid, 60.0, status)) {
    KillAndReap(pid);
    return 0;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  double ink = 0;
  int inkWidth = 0, inkHeight = 0;
  std::istringstream(ReadTextFile(output)) >> ink >> inkWidth >> inkHeight;
  if (width) *width = inkWidth;
  return ink;
}

// The viewer program of this build, started on the test's X server with a settings folder of its
// own and its output kept in a file; ended when the object goes.
class ViewerProcess {
 public:
  ViewerProcess(const XServer& server, const std::string& folder, const std::string& scenePath,
                const std::vector<std::pair<std::string, const char*>>& moreEnvironment = {})
      : mOutputPath(folder + "/viewer-output.txt") {
    std::vector<std::pair<std::string, const char*>> changes = {
        {"DISPLAY", server.Name().c_str()}, {"SDL_VIDEODRIVER", nullptr}, {"XDG_CONFIG_HOME", folder.c_str()}};
    changes.insert(changes.end(), moreEnvironment.begin(), moreEnvironment.end());
    mPid = SpawnProgram({std::string(VISTREL_BINARY_DIR) + "/vistrel", scenePath}, EnvironmentWith(changes),
                        mOutputPath);
  }
  ~ViewerProcess() {
    if (!mExited) KillAndReap(mPid);
    KillGroup(mPid);
  }
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  pid_t Pid() const { return mPid; }
  bool HasExited() { return WaitForExit(0.0); }
  // True once the program has ended, within the given time.
  bool WaitForExit(double seconds) {
    if (!mExited && mPid > 0) mExited = desktop_test::WaitForExit(mPid, seconds, mStatus);
    return mExited;
  }
  // The exit code, or -1 when it ended otherwise (a signal) or has not ended.
  int ExitCode() const { return mExited && WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1; }
  std::string Output() const { return ReadTextFile(mOutputPath); }

  // Waits for a window of this title to be shown, as long as the program runs.
  Window WaitForWindow(XClient& client, const char* title, double seconds, bool prefix = false) {
    const auto start = std::chrono::steady_clock::now();
    do {
      if (Window window = client.Find(title, prefix)) return window;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (!HasExited() && SecondsSince(start) < seconds);
    return 0;
  }

 private:
  std::string mOutputPath;
  pid_t mPid = -1;
  bool mExited = false;
  int mStatus = 0;
};

// Frames until two a second apart agree: the window drawn (not the black of a window not yet
// drawn) and at rest, for at most a minute or until the program ends.
inline render_test::RenderFrame SettleFrame(XClient& client, ViewerProcess& viewer, Window window,
                                            render_test::RenderFrame frame) {
  const auto black = [&]() {
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4) {
      if (frame.pixels[i] || frame.pixels[i + 1] || frame.pixels[i + 2]) return false;
    }
    return true;
  };
  render_test::RenderFrame last;
  const auto start = std::chrono::steady_clock::now();
  do {
    last = frame;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    frame = client.Capture(window);
  } while ((frame.pixels.empty() || frame.pixels != last.pixels || black()) && !viewer.HasExited() &&
           SecondsSince(start) < 60.0);
  return frame;
}

// Share of the pixels inside the box (x, y, width, height) within `tolerance` of the colour.
inline double ShareInBox(const render_test::RenderFrame& frame, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h,
                         uint32_t rgb, int tolerance) {
  size_t near = 0, all = 0;
  for (uint32_t y = y0; y < y0 + h && y < frame.height; ++y) {
    for (uint32_t x = x0; x < x0 + w && x < frame.width; ++x) {
      const uint8_t* p = frame.At(x, y);
      ++all;
      near += std::abs(p[0] - int(rgb >> 16 & 0xFF)) <= tolerance && std::abs(p[1] - int(rgb >> 8 & 0xFF)) <= tolerance &&
              std::abs(p[2] - int(rgb & 0xFF)) <= tolerance;
    }
  }
  return all ? double(near) / double(all) : 0;
}

// A left click at the window's point as a hand gives one, through xdotool: the pointer moves
// there, rests, and the button goes down and up.
inline bool ClickWith(const XServer& server, const std::string& folder, Window window, int x, int y) {
  const pid_t pid = SpawnProgram({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                                  std::to_string(y), "sleep", "0.3", "click", "1"},
                                 EnvironmentWith({{"DISPLAY", server.Name().c_str()}}), folder + "/xdotool-output.txt");
  int status = 0;
  if (pid <= 0) return false;
  if (!desktop_test::WaitForExit(pid, 20.0, status)) {
    KillAndReap(pid);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace desktop_test
