#pragma once
// The display objects of an ActionScript 3 movie: each movie-layer display class with its script
// companion embedded in its own block (the display object finds it through its companion offset
// and destroys it). The character factory (AS3Support::CreateCharacterInstance) makes them.
//
//   AS3Shape       shapes, and the plain objects of other characters  (plain companion)
//   AS3StaticText  static texts                                       (plain companion)
//   AS3Bitmap      images                                             (plain companion)
//   AS3Sprite      sprites and movie clips, the main timeline "root1" (container companion)
//   AS3Container   containers scripts make (the Loader's)             (container companion)
//   AS3Stage       the stage, with the frame-phase object             (container companion)
//   AS3Button      buttons                                            (button companion)
//   AS3TextField   text fields                                        (text-field companion)

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/image_object.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/display/button_display_object.h"
#include "uikit/orl/display/character_object.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/text/static_text_character.h"
#include "uikit/orl/text/text_field.h"

#include <cstdint>
#include <new>
#include <utility>

namespace Calyxa::Orl::AS3 {

class FramePhaseObject;

// A display class with a companion of type Part in raw storage of its block: the display object
// destroys the companion through its offset before this block's members would go.
template <class Base, class Part>
class WithCompanion : public Base {
 public:
  template <typename... Args>
  explicit WithCompanion(const char* defaultClass, Args&&... args) : Base(std::forward<Args>(args)...) {
    this->SetScriptPartOffset(new (storage_) Part(this, defaultClass));
  }
  Part* GetCompanion() const { return static_cast<Part*>(static_cast<ScriptCompanion*>(this->GetScriptPart())); }

 private:
  alignas(Part) unsigned char storage_[sizeof(Part)];
};

// A shape a script makes (of the empty shape) shows through a container, so that its script
// drawing has a place in the render tree. A timeline shape keeps its shape node until a script
// first draws on it: its node is then wrapped in a container that shows the drawing above the
// shape's own content, until a clear of the drawing takes that content away too.
class AS3Shape : public WithCompanion<CharacterObject, ScriptCompanion> {
 public:
  AS3Shape(const char* defaultClass, CharacterDef* character, MovieRoot* root, DisplayObject* parent, int32_t id)
      : WithCompanion(defaultClass, character, root, parent, id) {}

  Render::TreeNode* CreateRenderNode(Render::Context& context) override;
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  // The same without the widths of lines.
  void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  bool HitTestLocalPoint(float x, float y, unsigned flags) const override;
  // The script drawing, made on first use through the movie; null without a movie.
  DrawingContext* GetDrawingContext();
  // Clears the script drawing and, on a timeline shape, the content of its definition.
  void ClearDrawing();

 protected:
  ~AS3Shape() override;

 private:
  bool IsScriptMade() const;
  // Unites the script drawing's bounds (with or without line widths) into `out`.
  void AddDrawing(Render::RectF* out, const Render::Matrix2x4& m, bool strokes) const;
  DrawingContext* drawing_ = nullptr;  // counted
  // The definition's content is no longer shown (a clear of a timeline shape's drawing).
  bool characterCleared_ = false;
};

class AS3StaticText : public WithCompanion<StaticTextCharacter, ScriptCompanion> {
 public:
  AS3StaticText(TextCharacter* def, MovieDefImpl* movieDef, MovieRoot* root, DisplayObject* parent, int32_t id)
      : WithCompanion("flash.text.StaticText", def, movieDef, root, parent, id) {}
};

class AS3Bitmap : public WithCompanion<ImageObject, ScriptCompanion> {
 public:
  AS3Bitmap(Resource* image, MovieRoot* root, DisplayObject* parent, int32_t id)
      : WithCompanion("flash.display.Bitmap", image, root, parent, id) {}
};

class AS3Button : public WithCompanion<ButtonDisplayObject, ButtonScriptPart> {
 public:
  AS3Button(ButtonDef* def, MovieDefImpl* movieDef, MovieRoot* root, DisplayObject* parent, int32_t id)
      : WithCompanion("flash.display.SimpleButton", def, movieDef, root, parent, id) {}
};

class AS3TextField : public WithCompanion<TextField, TextFieldScriptPart> {
 public:
  AS3TextField(EditTextChar* def, MovieDefImpl* movieDef, MovieRoot* root, DisplayObject* parent, int32_t id)
      : WithCompanion("flash.text.TextField", def, movieDef, root, parent, id) {}
};

// Sprites and movie clips. The timeline's placements, the frame hook and the advance-list answer
// go through the companion.
class AS3Sprite : public WithCompanion<Sprite, ContainerScriptPart> {
 public:
  AS3Sprite(CharacterDef* definition, MovieDefImpl* movieDef, MovieRoot* movieRoot, DisplayObject* parent,
            const int32_t& id, bool isMovieRoot, const char* defaultClass)
      : WithCompanion(defaultClass, definition, movieDef, movieRoot, parent, id, isMovieRoot) {}

  ContainerScriptPart* GetContainerScriptPart() const { return GetCompanion(); }
  void AddDisplayObject(const PlaceData& data, const char* name, void* eventHandlers, int32_t createFrame,
                        uint32_t placeFlags) override;
  void AdvanceFrame(bool nextFrame, float framePosition) override;
  int QueryOrderedAdvance(bool linked) override;
};

// A container scripts make (a Loader's display object holds its content in one).
class AS3Container : public WithCompanion<DisplayObjContainer, ContainerScriptPart> {
 public:
  AS3Container(const char* defaultClass, MovieDefImpl* movieDef, MovieRoot* root, DisplayObject* parent, int32_t id)
      : WithCompanion(defaultClass, movieDef, root, parent, id) {}
};

// The stage: the level-0 root of an AS3 movie. It keeps the frame-phase object and its main
// timeline, and passes no movie event down its display list: movie events reach its objects
// through the object under the mouse, the broadcast lists and the action queue.
class AS3Stage : public DisplayObjContainer {
 public:
  AS3Stage(MovieDefImpl* movieDef, MovieRoot* root);

  ContainerScriptPart* GetStagePart() const;
  FramePhaseObject* GetFramePhase() const { return framePhase_; }
  // Makes the frame-phase object (at the head of the advance list), then links the stage itself.
  void SetUpAdvance();
  // MouseMove runs the drag of the event's mouse; nothing else passes.
  bool PropagateEvent(const EventId& event) override;
  void ClearChildren() override;
  // The orientation a script asked for (Stage.setOrientation), kept as given, named or not;
  // null before any.
  void SetOrientation(ASStringNode* orientation);
  ASStringNode* GetOrientation() const { return orientation_; }
  // How many listeners for "mouseCursorChange" scripts added on the Stage less those they removed
  // (every call counts, whether or not the listener table changed); the movie consults it.
  int32_t GetMouseCursorListenerCount() const { return mouseCursorListeners_; }
  void ChangeMouseCursorListenerCount(int32_t delta);

 protected:
  ~AS3Stage() override;

 private:
  ContainerScriptPart* MakePart();
  ASStringNode* orientation_ = nullptr;  // counted
  int32_t mouseCursorListeners_ = 0;
  alignas(ContainerScriptPart) unsigned char storage_[sizeof(ContainerScriptPart)];
  FramePhaseObject* framePhase_ = nullptr;
};

// The stage's frame-phase object: never in a display list, linked into the advance lists before
// every other object, so that its advance comes after theirs: there it takes the frame step
// (MovieRoot::FrameStep).
class FramePhaseObject : public InteractiveObject {
 public:
  FramePhaseObject(MovieDefImpl* movieDef, MovieRoot* root);
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  void AdvanceFrame(bool nextFrame, float framePosition) override;
  int QueryOrderedAdvance(bool linked) override { return linked ? 0 : 1; }

 protected:
  ~FramePhaseObject() override = default;
};

}  // namespace Calyxa::Orl::AS3
