#pragma once
// Binds a movie definition frame by frame: for each frame the load has finished it loads the
// frame's imports and binds their items, makes the frame's per-binding resources, and publishes
// the progress (first frame bound, last frame bound). It runs inside the load task right after
// each frame, or as a task of its own that waits for loaded frames.

#include "uikit/orl/load_task.h"
#include "uikit/orl/loader_impl.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieBindData;
class MovieDataDef;
class MovieDefImpl;
struct FrameBindRecord;
struct ImportRecord;

class MovieBindTask : public LoadTask {
 public:
  // Holds the definition's binding. `importStack` names the movies whose imports are being bound
  // when this definition is itself an import (such a load runs on the caller's thread, within the
  // chain's lifetime).
  MovieBindTask(LoadStates* loadStates, MovieDefImpl* movieDef, LoaderImpl::ImportStack* importStack);

  // Binds frames until binding stops (finished, cancelled or failed).
  void Execute() override;
  // Running: binding is asked to stop. Not started: binding is cancelled.
  void OnAbandon(bool started) override;
  // Binds the next loaded frame, waiting for the load when it has none yet; the bind state's low
  // bits (1 while frames remain).
  uint32_t BindNextFrame();
  MovieBindData* GetBindData() const { return bindData_; }

 protected:
  ~MovieBindTask() override;

 private:
  // Ends binding in `state` (cancelled or failed): the binding is frozen, dropped and announced.
  uint32_t Stop(uint32_t state);
  FrameBindRecord* NextRecord();
  bool BindImports(const FrameBindRecord& record);
  bool BindImport(const ImportRecord& record, MovieDefImpl* owner);
  bool BindResourceData(const FrameBindRecord& record);
  // The frame's fonts take their binding's texture glyphs, and are packed into glyph textures
  // when the load has font packing parameters.
  void BindFonts(const FrameBindRecord& record);
  void FinishBinding();

  MovieBindData* bindData_;
  MovieDataDef* dataDef_;
  FrameBindRecord* lastRecord_ = nullptr;
  bool ownVariant_;
  LoaderImpl::ImportStack* importStack_;
  // The ids of the images the binding makes (glyph textures).
  uint32_t imageIdCounter_ = 0x90000;
};

// Two paths name the same file when they agree from their ends back to a separator ('/' or
// '\\') that both reach at once, or until one ends where the other has a separator; letters
// compare without case. An empty path matches only an empty path.
bool FontLibPathMatch(const char* a, const char* b);

}  // namespace Calyxa::Orl
