#pragma once
// The interactive display object that owns children: every sprite and movie clip is one. It
// keeps its children in a display list, applies the timeline's move, replace and remove
// records to it, and hands tree-wide settings (perspective, scale-9 grids, change and focus
// masks, events) down to its children.

#include "uikit/orl/display/display_list.h"
#include "uikit/orl/display/interactive_object.h"

#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}

namespace Calyxa::Orl {

class FontManager;
class MaskCoverage;
class MovieDefEntry;
struct PlaceData;
struct TopMostResult;

// The instance names of a display tree, for the host.
class DisplayNameNode : public RefCountBaseNTS {
 public:
  String Name;
  ArrayBuf<DisplayNameNode*> Children;

 protected:
  ~DisplayNameNode() override;
};

class DisplayObjContainer : public InteractiveObject {
 public:
  // Deeper trees are not walked by the recursive operations (names, containment, grids,
  // perspective): scripts can build them, the stack must not follow.
  static constexpr int kMaxTreeDepth = 256;

  DisplayObjContainer(MovieDefImpl* movieDef, MovieRootHooks* movieRoot, DisplayObject* parent, const int32_t& id);

  DisplayList& GetDisplayList() { return list_; }
  const DisplayList& GetDisplayList() const { return list_; }
  DisplayObject* GetChildAt(size_t index) const { return list_.GetDisplayObject(index); }
  size_t GetChildCount() const { return list_.GetCount(); }

  // ---- display-object operations ----
  void UpdatePerspective() override;
  bool Is3D() const override;
  void ClearChildren() override;
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  void SetChangeMask(uint8_t mask) override;
  bool PropagateEvent(const EventId& event) override;
  void VisitTree(const EventId& event, bool* handled) override;
  uint16_t SetFocusGroupMask(uint16_t mask) override;

  // ---- hit testing ----
  // The container's mask, then its children topmost first (skipping those whose clip-depth
  // mask misses the point), then its own content.
  bool HitTestLocalPoint(float x, float y, unsigned flags) const override;
  // Null for the container itself when invisible, a mask, ignored or outside the controller's
  // focus group; else the first child under the point decides. A child that takes no mouse
  // input itself (a shape, a plain text) makes the container the target.
  int FindTopMostEntityAt(float x, float y, TopMostResult* result) override;
  // One byte per child for the local point; left empty when no child is a clip-depth mask.
  void ComputeMaskCoverage(MaskCoverage* coverage, float x, float y) const;
  // The object whose hit area this container is, for a sprite; null for a plain container.
  virtual DisplayObject* GetHitAreaHolder() const { return nullptr; }
  // Whether another object takes the mouse for this container (a sprite's hit area).
  virtual bool HasHitArea() const { return false; }

  // ---- scale-9 grid ----
  void SetScale9Grid(const Render::RectF& rect);
  Render::RectF GetScale9Grid() const { return scale9Grid_; }
  void PropagateScale9Grid();

  // ---- timeline and script operations ----
  // Makes the character at the record's depth, replacing the child there (or placing it when
  // the depth is free); `out` receives the new child when the list holds it.
  virtual void ReplaceDisplayObject(const PlaceData& rec, const char* name, DisplayObject** out);
  void MoveDisplayObject(const PlaceData& rec);
  void RemoveDisplayObject(int32_t depth, int32_t characterId);
  // -1 when `child` is not a child; else removes it (without unloading).
  int RemoveChildObject(DisplayObject* child);
  // The object is this container, a child, or inside a child container (bounded walk).
  bool ContainsObject(const DisplayObject* object) const;
  // Appends a node per child, named "Unnamed" without an instance name, recursing into child
  // containers.
  void BuildNameTree(DisplayNameNode* node, MemoryHeap* heap);
  // Installs the container as a level's movie: focus-rectangle setting, advance list, every
  // focus group; answers the mask.
  virtual uint16_t OnLevelInsert(int32_t level);

  // ---- definitions in use ----
  // Makes this container the start of its definition's subtree: it takes the movie's entry of
  // the definition (imported or not), shared with the other containers that start one. Nothing
  // when it holds an entry already, or without a movie.
  void AcquireMovieDefEntry(bool imported);
  MovieDefEntry* GetMovieDefEntry() const { return defEntry_; }
  // The entry of the first container from `object` up through its parents that holds one.
  static MovieDefEntry* FindMovieDefEntry(const DisplayObject* object);
  // The font manager of this container's definition entry, else the nearest parent's; null at
  // the top. Not counted.
  FontManager* GetFontManager() const;

 protected:
  ~DisplayObjContainer() override;
  // Content of the container's own beneath its children (a sprite's drawing).
  virtual bool HitTestOwnContent(float x, float y, unsigned flags) const { return (void)x, (void)y, (void)flags, false; }
  // Hit testing off, outside the bounds (unless a scale-9 grid applies), or invisible when asked.
  bool PassesHitPrecheck(float x, float y, unsigned flags) const;
  bool TakesMouseInput(const TopMostResult& result) const;
  // The walk over the children that decides the mouse target; (x, y) in movie space, (lx, ly)
  // in the container's.
  int SearchChildren(float x, float y, float lx, float ly, bool in3D, TopMostResult* result,
                     const MaskCoverage& coverage);
  // The answer when the container's own content lies under the point: the container, or, for a
  // hit area, the object it serves.
  int TakeContentHit(float lx, float ly, TopMostResult* result);

 private:
  void BuildNameTreeAt(DisplayNameNode* node, MemoryHeap* heap, int depth);
  void PropagateScale9GridAt(int depth);
  void UpdatePerspectiveAt(int depth);

  DisplayList list_;
  Render::RectF scale9Grid_{0, 0, 0, 0};
  MovieDefEntry* defEntry_ = nullptr;
};

// The character a container's definition names by id, or null with the error logged.
class CharacterDef;
CharacterDef* LookupChildCharacter(DisplayObject* container, uint32_t id, const char* errorFormat);

}  // namespace Calyxa::Orl
