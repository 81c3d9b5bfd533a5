#pragma once
// The movie's script root as the movie layer sees it: the operations the movie instance, its
// display objects and text fields call on the root that runs a movie's scripts. The script
// runtime above fills them (AS3::MovieRoot derives from this class), so that the movie layer
// reaches scripts only through these hooks and the script support (script_support.h), never by
// including the runtime. Each operation is documented where the runtime implements it
// (uikit/orl/as3/runtime/movie_root.h).

#include "uikit/kernel/ref_count.h"

#include <cstdarg>
#include <cstdint>

namespace Calyxa {
class ASStringManager;
class MemoryHeap;
}  // namespace Calyxa

namespace Calyxa::Orl {

class CharacterDef;
class DisplayObject;
class MouseState;
class MovieDefImpl;
class MovieImpl;
class TextAllocator;
struct FocusMoveRequest;
struct InputRecord;

namespace AS3 {
class FunctionHandler;
struct HostValue;
}  // namespace AS3

class MovieRootHooks : public RefCountBase {
 public:
  // ---- the movie's side ----
  virtual MovieImpl* GetMovieImpl() const = 0;
  virtual MemoryHeap* GetHeap() const = 0;
  virtual ASStringManager* GetStringManager() const = 0;
  // 1 for movies of the first script version, 2 for the second.
  virtual uint8_t GetScriptVersion() const = 0;
  virtual bool Init(MovieDefImpl* movieDef) = 0;
  virtual DisplayObject* GetMainTimeline() const = 0;
  virtual void Shutdown() = 0;
  virtual void OnMovieGone() = 0;
  virtual void RunQueuedActions() = 0;
  virtual void OnNewFrame() = 0;
  virtual void OnAfterAdvance(bool frameRan) = 0;
  virtual void OnStageResized() = 0;
  virtual void OnLevelsChanged() = 0;
  // A restart: the queued actions are dropped, ResetForRestart lets the old run's script state
  // go, and OnMovieState tells of the restart.
  // OnMovieState(MovieState_Shown) follows the host's PostShow.
  enum MovieStateCode : int32_t { MovieState_Shown = 1, MovieState_Restart = 2 };
  virtual void ClearActionQueue() = 0;
  virtual void ResetForRestart() = 0;
  virtual void OnMovieState(int32_t state) = 0;
  virtual TextAllocator* GetTextCache() = 0;

  // ---- display objects ----
  // The display object for a character, as AS3::AS3Support::CreateCharacterInstance makes it
  // for this root.
  virtual DisplayObject* CreateCharacterInstance(CharacterDef* character, MovieDefImpl* owner, DisplayObject* parent,
                                                 int32_t id, uint32_t kind) = 0;
  virtual void ApplyPendingVariables(DisplayObject* object) = 0;
  virtual bool TakesMouseInput(DisplayObject* object) = 0;

  // ---- input and focus ----
  virtual void OnMovieFocus(bool focused) = 0;
  // After the movie took a mouse's record (or found the display tree changed under it): the
  // mouse's roll, over, drag, button, click, wheel and move events.
  virtual void UpdateMouse(uint32_t mouse, MouseState* state) = 0;
  virtual void OnMouseReevaluated(uint32_t mouse) = 0;
  virtual void OnMouseProcessed(uint32_t mouse) = 0;
  virtual void SetMouseCursor(uint32_t mouse, int32_t cursor) = 0;
  virtual void HandleHostRecord(const InputRecord& record) = 0;
  virtual bool ApproveFocusChange(DisplayObject* from, DisplayObject* to, uint32_t controller, int32_t kind,
                                  FocusMoveRequest* request) = 0;
  virtual void SetFocusTo(DisplayObject* from, DisplayObject* to, uint32_t controller, int32_t kind) = 0;
  virtual void OnFocusChanged(uint32_t controller, DisplayObject* from, DisplayObject* to) = 0;

  // ---- collection ----
  virtual void SuspendGarbageCollection(bool suspend) = 0;
  virtual void ForceCollect(unsigned flags) = 0;
  virtual void SetCollectorMode(uint8_t mode) = 0;

  // ---- host interface ----
  virtual bool GetVariable(AS3::HostValue* out, const char* path) = 0;
  virtual bool InvokeV(const char* path, AS3::HostValue* out, const char* format, va_list args) = 0;
  virtual bool CreateObject(AS3::HostValue* out, const char* className, const AS3::HostValue* args, unsigned count) = 0;
  virtual bool CreateArray(AS3::HostValue* out) = 0;
  virtual bool CreateFunction(AS3::HostValue* out, AS3::FunctionHandler* handler, void* userData) = 0;

 protected:
  ~MovieRootHooks() override = default;
};

}  // namespace Calyxa::Orl
