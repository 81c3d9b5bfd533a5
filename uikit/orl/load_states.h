#pragma once
// A load takes a snapshot of the states it uses when it starts, so that it keeps using them even
// when the host replaces them meanwhile. The seven states that decide how a movie is bound form
// the BindStates, part of the key of every bound movie definition.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/state_bag.h"
#include "uikit/kernel/url_builder.h"

#include <cstdarg>
#include <cstdint>

namespace Calyxa {

class File;
class FileOpener;
class Log;
class LoaderOptionsState;
class LogState;
class ZlibSupport;

namespace Render {
class ImageCreator;
}

namespace Orl {

class LoaderImpl;
class MovieDataDef;
class MovieDefImpl;
class ResourceLib;
class Task;
class TaskManager;

class BindStates : public RefCountBase {
 public:
  // The state types, in the order they are kept.
  static constexpr unsigned kCount = 7;
  static const StateType kTypes[kCount];

  // Takes the seven states from the bag, or none without a bag.
  explicit BindStates(StateBag* bag = nullptr);
  // Shares the other's seven references.
  explicit BindStates(const BindStates& other);

  State* GetState(unsigned index) const { return states_[index]; }
  FileOpener* GetFileOpener() const;
  URLBuilder* GetURLBuilder() const;
  Render::ImageCreator* GetImageCreator() const;
  State* GetImagePackerParams() const { return states_[6]; }
  // Two BindStates bind alike when they hold the very same seven states.
  bool operator==(const BindStates& other) const;

 protected:
  ~BindStates() override;

 private:
  State* states_[kCount] = {};
};

class LoadStates : public RefCountBase {
 public:
  // Load flags that the states read.
  static constexpr uint32_t kLoadQuietOpen = 0x200000;
  static constexpr uint32_t kLoadNoImageCreatorKey = 0x80;

  // Without a bag the loader's own; with `bindStates` a copy of them, else they come from the bag.
  LoadStates(LoaderImpl* loader, StateBag* bag = nullptr, BindStates* bindStates = nullptr);
  // A record for loading an import: new BindStates copied from these, the same loader, log and
  // other states, an empty relative path and glyph-movie list, the marker clear.
  LoadStates* CloneForImport();

  // Through the installed URL builder, else the default one.
  void BuildURL(String* out, const URLBuilder::LocationInfo& location);
  // The opened file, or null (logged by the opener, or here when there is none).
  File* OpenFile(const char* path, uint32_t loadFlags);
  // The folder of the definition's URL, against which its imports and images are found.
  void SetRelativePath(MovieDataDef* dataDef);
  void SetRelativePath(const char* url);
  const String& GetRelativePath() const { return relativePath_; }
  // False when no task manager takes the task: the caller then runs it.
  bool SubmitTask(Task* task);

  Render::ImageCreator* GetImageCreator(uint32_t loadFlags) const {
    return (loadFlags & kLoadNoImageCreatorKey) ? nullptr : GetImageCreator();
  }
  Render::ImageCreator* GetImageCreator() const { return bindStates_->GetImageCreator(); }
  BindStates* GetBindStates() const { return bindStates_; }
  LogState* GetLogState() const { return logState_; }
  // The log state's log, or the process-wide one; null without a log state. No reference added.
  Log* GetLog() const;
  void LogError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void LogWarning(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void LogMessage(int32_t id, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  LoaderOptionsState* GetParseControl() const { return parseControl_; }
  State* GetProgressHandler() const { return progressHandler_; }
  TaskManager* GetTaskManager() const { return taskManager_; }
  State* GetImageFileRegistry() const { return imageFileRegistry_; }
  ZlibSupport* GetZlibSupport() const { return zlibSupport_; }
  State* GetAS2Support() const { return as2Support_; }
  State* GetAudio() const { return audio_; }
  State* GetVideo() const { return video_; }
  State* GetAS3Support() const { return as3Support_; }
  ResourceLib* GetResourceLib() const { return resourceLib_; }
  LoaderImpl* GetLoader() const { return loader_; }
  bool GetMarker() const { return marker_; }
  void SetMarker(bool marker) { marker_ = marker; }
  // Definitions imported from "_glyphs" movies, each counted.
  ArrayBuf<MovieDefImpl*>& GetGlyphMovies() { return glyphMovies_; }

 protected:
  ~LoadStates() override;

 private:
  LoadStates(const LoadStates& source, BindStates* bindStates);
  void LogVarg(int32_t id, const char* format, va_list args) const;

  BindStates* bindStates_ = nullptr;
  LogState* logState_ = nullptr;
  LoaderOptionsState* parseControl_ = nullptr;
  State* progressHandler_ = nullptr;
  TaskManager* taskManager_ = nullptr;
  State* imageFileRegistry_ = nullptr;
  ZlibSupport* zlibSupport_ = nullptr;
  State* video_ = nullptr;
  State* audio_ = nullptr;
  State* as2Support_ = nullptr;
  State* as3Support_ = nullptr;
  ResourceLib* resourceLib_ = nullptr;
  LoaderImpl* loader_ = nullptr;
  String relativePath_;
  bool marker_ = false;
  ArrayBuf<MovieDefImpl*> glyphMovies_;
};

}  // namespace Orl
}  // namespace Calyxa
