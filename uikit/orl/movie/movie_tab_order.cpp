// Focus navigation: the tab order of a focus group, Tab and arrow keys choosing the next focus,
// and the request that carries the choice to the end of the input pass.

#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/interactive_cast.h"
#include "uikit/orl/movie/movie_impl.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

namespace {

constexpr uint32_t kTab = 9, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
// Trees built by scripts may nest deeply: the collection stops there.
constexpr int kMaxDepth = 256;
// Tops, bottoms or centres this close (twips) put two objects in one row.
constexpr float kRowSlack = 20;

// An object qualifies only if it is interactive, tab-enabled (unless includeAll lifts that test),
// and allows focus for the given keyboard; navigation repeats this test on the stored order, so
// entries that changed since the order was built are skipped.
bool IsCandidate(DisplayObject* object, MovieImpl* movie, uint32_t keyboard, bool includeAll) {
  InteractiveObject* interactive = AsInteractive(object);
  return interactive && (includeAll || interactive->IsTabEnabled()) && interactive->IsFocusAllowed(movie, keyboard);
}

// A depth-first walk that appends each candidate before its children, children in index order, and
// notes whether any candidate has a positive companion tab index, which later picks the sort.
struct Collector {
  MovieImpl* Movie;
  uint32_t Controller;
  bool IncludeAll;
  ArrayBuf<DisplayObject*>* Out;
  bool AnyTabIndex = false;

  void Visit(DisplayObject* object, int depth) {
    InteractiveObject* interactive = AsInteractive(object);
    // A non-interactive or invisible object, or one past kMaxDepth, ends the walk of its whole
    // subtree, not just itself.
    if (!interactive || !object->GetVisible() || depth > kMaxDepth) return;
    if (IsCandidate(object, Movie, Controller, IncludeAll)) {
      Out->PushBack(object);
      if (interactive->QueryCompanionTabIndex() > 0) AnyTabIndex = true;
    }
    // Only containers are descended into; IFlag_TabChildrenOff keeps the object itself as a
    // candidate but hides all its children.
    if (!(object->GetFlags() & DisplayObject::Flag_Container) ||
        (interactive->GetInteractiveFlags() & InteractiveObject::IFlag_TabChildrenOff)) {
      return;
    }
    auto* container = static_cast<DisplayObjContainer*>(object);
    for (size_t i = 0; i < container->GetChildCount(); ++i) Visit(container->GetChildAt(i), depth + 1);
  }
};

// Movie twips of an object's bounds, for the row order.
RectF WorldBounds(DisplayObject* object) {
  // Bounds are taken in the object's own space with an identity matrix, then enclosed through its
  // world matrix into an axis-aligned box; arrow navigation instead uses FocusBoundsOf in level
  // space.
  Matrix2x4 identity, world;
  identity.SetIdentity();
  RectF local, out;
  object->GetBounds(&local, identity);
  object->GetWorldMatrix(&world);
  world.EncloseTransform(&out, local);
  return out;
}

// Any one of the three tests is enough: a at y 0..400 and b at y 15..600 have tops 15 twips apart,
// so they share a row though their bottoms and centres do not; the relation is not transitive.
bool SameRow(const RectF& a, const RectF& b) {
  return std::fabs(a.y1 - b.y1) <= kRowSlack || std::fabs(a.y2 - b.y2) <= kRowSlack ||
         std::fabs((a.y1 + a.y2) / 2 - (b.y1 + b.y2) / 2) <= kRowSlack;
}

// An arrow's view of two rectangles: along = the key's axis, across = the other one, sign = +1
// toward larger coordinates.
struct ArrowAxis {
  // True for Left and Right, false for Up and Down.
  bool Horizontal;
  float Sign;

  // alongAxis picks the key's axis, false the other one: with Horizontal true, Lo(r, true) is x1
  // and Lo(r, false) is y1.
  float Lo(const RectF& r, bool alongAxis) const { return alongAxis == Horizontal ? r.x1 : r.y1; }
  float Hi(const RectF& r, bool alongAxis) const { return alongAxis == Horizontal ? r.x2 : r.y2; }
  // The edge of r on the key's side, and the other edge.
  float Front(const RectF& r) const { return Sign > 0 ? Hi(r, true) : Lo(r, true); }
  // For Right, Front is x2 and Back is x1; for Left they swap.
  float Back(const RectF& r) const { return Sign > 0 ? Lo(r, true) : Hi(r, true); }
};

}  // namespace

// Returns false, leaving out untouched, for a non-interactive object; otherwise the focus bounds
// enclosed through the level matrix.
bool MovieImpl::FocusBoundsOf(DisplayObject* object, RectF* out) const {
  InteractiveObject* interactive = AsInteractive(object);
  if (!interactive) return false;
  RectF local;
  interactive->GetFocusBounds(&local);
  Matrix2x4 level;
  object->GetLevelMatrix(&level);
  level.EncloseTransform(out, local);
  return true;
}

// The order is cached per group and kept until ResetTabOrders clears it; an order built with
// includeAll also serves later requests without it, since navigation filters each entry again.
void MovieImpl::BuildTabOrder(FocusMoveRequest* request) {
  FocusGroup* group = request->Group;
  if (!group) return;
  // An includeAll request cannot use an order built without it, as objects that are not
  // tab-enabled are missing from it.
  if (request->IncludeAll && (group->TabOrderState & FocusGroup::Tab_Built) &&
      !(group->TabOrderState & FocusGroup::Tab_BuiltWithAll)) {
    group->TabOrder.Truncate(0);
    group->TabOrderState = 0;
  }
  if (group->TabOrderState & FocusGroup::Tab_Built) return;
  group->TabOrder.Truncate(0);
  Collector collector{this, request->Controller, request->IncludeAll, &group->TabOrder};
  // A scope object limits the walk to its subtree; otherwise every container level root is walked
  // from the highest level index down, so higher levels come first and keep that place among ties.
  if (DisplayObject* scope = group->GetTabScopeObject()) {
    collector.Visit(scope, 0);
  } else {
    for (size_t level = levels_.GetSize(); level-- > 0;) {
      DisplayObject* root = levels_[level].Root;
      if (root->GetFlags() & DisplayObject::Flag_Container) collector.Visit(root, 0);
    }
  }
  DisplayObject** begin = &group->TabOrder[0];
  DisplayObject** end = begin + group->TabOrder.GetSize();
  if (begin != end) {
    // The row order is no strict weak order; a merge sort stays within the array whatever the
    // comparisons answer.
    if (collector.AnyTabIndex) {
      // Each index is cast to 16 bits before comparing; objects with equal indices keep their
      // collection order.
      std::stable_sort(begin, end, [](DisplayObject* a, DisplayObject* b) {
        return uint16_t(AsInteractive(a)->QueryCompanionTabIndex()) < uint16_t(AsInteractive(b)->QueryCompanionTabIndex());
      });
    } else {
      // Bounds walk the object's subtree: taken once per object, not once per comparison.
      struct Placed {
        DisplayObject* Object;
        RectF Bounds;
      };
      // Pairs each object with its bounds so the comparator reads stored values.
      ArrayBuf<Placed> placed;
      // Without memory for the bounds the collection order stays.
      const size_t count = placed.Resize(size_t(end - begin)) ? size_t(end - begin) : 0;
      for (size_t i = 0; i < count; ++i) placed[i] = Placed{begin[i], WorldBounds(begin[i])};
      Placed* first = placed.GetData();
      // Rows by vertical centre, then left to right by horizontal centre: A centred at (500, 200)
      // and B at (100, 210) share a row, so B comes first.
      std::stable_sort(first, first + count, [](const Placed& a, const Placed& b) {
        const RectF &ra = a.Bounds, &rb = b.Bounds;
        if (!SameRow(ra, rb)) return (ra.y1 + ra.y2) / 2 < (rb.y1 + rb.y2) / 2;
        return (ra.x1 + ra.x2) / 2 < (rb.x1 + rb.x2) / 2;
      });
      // The sorted objects are written back over the group's order.
      for (size_t i = 0; i < count; ++i) begin[i] = placed[i].Object;
    }
  }
  group->TabOrderState = uint8_t(FocusGroup::Tab_Built | (request->IncludeAll ? FocusGroup::Tab_BuiltWithAll : 0));
}

// Only the first call of an input pass takes effect; it copies the group's last key and rectangle
// so a repeated arrow continues its column, builds the order, and finds the focused object's
// index, which stays -1 when nothing is focused or the focus is not in the order.
void MovieImpl::BeginTabNavigation(FocusMoveRequest* request, uint32_t keyCode, uint32_t controller, uint8_t modifiers,
                                   bool includeAll, FocusGroup* group) {
  if (request->Active) return;
  // Without an explicit group, the controller's own focus group is used.
  request->Group = group ? group : &focusGroups_[GetControllerFocusGroup(controller)];
  request->LastKey = request->Group->LastKey;
  request->LastRect = request->Group->LastRect;
  request->IncludeAll = includeAll;
  request->KeyCode = int32_t(keyCode);
  request->Controller = uint8_t(controller);
  request->Modifiers = modifiers;
  BuildTabOrder(request);
  request->CurrentIndex = -1;
  request->CandidateIndex = -1;
  DisplayObject* focused = request->Group->Focused.Get();
  request->SetCurrent(focused);
  if (focused) {
    const ArrayBuf<DisplayObject*>& order = request->Group->TabOrder;
    for (size_t i = 0; i < order.GetSize(); ++i) {
      if (order[i] == focused) {
        request->CurrentIndex = int32_t(i);
        break;
      }
    }
  }
  request->Active = true;
}

// Commits the CandidateIndex chosen by NavigateByKey; nothing happens unless the request is
// active, the order is built and the index lies inside it.
void MovieImpl::ApplyTabNavigation(FocusMoveRequest* request) {
  if (!request->Active || !request->Group) return;
  FocusGroup& group = *request->Group;
  if (!(group.TabOrderState & FocusGroup::Tab_Built)) return;
  if (request->CandidateIndex < 0 || size_t(request->CandidateIndex) >= group.TabOrder.GetSize()) return;
  DisplayObject* object = group.TabOrder[size_t(request->CandidateIndex)];
  // The reference taken here is held across the focus change and the rectangle update below, then
  // dropped.
  object->AddRef();
  // The key and rectangle move back to the group only on a real change, so the next request starts
  // from them.
  if (group.Focused.Get() != object) {
    group.LastKey = request->LastKey;
    group.LastRect = request->LastRect;
    SetFocusWithEvents(object, object, request->Controller, Focus_Keyboard, request);
  }
  // Text fields show no focus rectangle; the rectangles are marked dirty only when the shown state
  // flips.
  const bool show = object->GetType() != DisplayObject::Type_TextField;
  if (group.FocusRectShown != show) {
    group.FocusRectShown = show;
    focusRectsDirty_ = true;
  }
  object->Release();
}

// Only Tab and the four arrows navigate; the result is CandidateIndex alone, applied later by
// ApplyTabNavigation.
void MovieImpl::NavigateByKey(uint32_t keyCode, uint8_t modifiers, uint32_t keyboard, FocusMoveRequest* request) {
  const bool arrow = keyCode >= kLeft && keyCode <= kDown;
  if (keyCode != kTab && !arrow) return;
  FocusGroup& group = focusGroups_[GetControllerFocusGroup(keyboard)];
  if (arrow && !group.FocusRectShown && !request->NavigateAnyway) return;
  BeginTabNavigation(request, keyCode, keyboard, modifiers, request->IncludeAll, &group);
  // A request begun by a script on a group of its own (a scratch group under a container) walks
  // that group's order.
  const ArrayBuf<DisplayObject*>& order = request->Group ? request->Group->TabOrder : group.TabOrder;
  const int32_t n = int32_t(order.GetSize());
  if (n == 0) return;
  const int32_t current = request->CurrentIndex;

  if (keyCode == kTab) {
    const bool backwards = (modifiers & 0x01) != 0;
    // A cyclic walk: with n = 3 and no focus, forward tries 0 first and backward starts at n so it
    // tries 2 first; from index 2 forward wraps to 0. With a focus the n-th step lands on it
    // again, so a lone candidate reselects itself.
    int32_t index = current < 0 && backwards ? n : current;
    for (int32_t step = 0; step < n; ++step) {
      index = backwards ? (index - 1 + n) % n : (index + 1) % n;
      if (IsCandidate(order[size_t(index)], this, keyboard, request->IncludeAll)) {
        request->CandidateIndex = index;
        return;
      }
    }
    return;
  }

  InteractiveObject* focused = AsInteractive(request->Current);
  if (!focused) return;
  // Arrows stop when the focused object has no rectangle on, unless the flag field is 1 or the
  // request forces navigation.
  if (!focused->IsFocusRectOn() && GetFlagField(Flag_FieldArrowsWithoutRect) != 1 && !request->NavigateAnyway) return;
  RectF r;
  FocusBoundsOf(focused, &r);
  const bool vertical = keyCode == kUp || keyCode == kDown;
  // A new key records the current rectangle; a repeated key replaces the across-axis extent with
  // the recorded one.
  if (int32_t(keyCode) != request->LastKey) {
    request->LastRect = r;
    request->LastKey = int32_t(keyCode);
  } else if (vertical) {
    // The column stays while the same key repeats, so a narrow object does not drift sideways.
    r.x1 = request->LastRect.x1;
    r.x2 = request->LastRect.x2;
  } else {
    r.y1 = request->LastRect.y1;
    r.y2 = request->LastRect.y2;
  }
  const ArrowAxis axis{!vertical, (keyCode == kRight || keyCode == kDown) ? 1.0f : -1.0f};
  const bool forwards = axis.Sign > 0;

  int32_t best = -1;
  bool bestInLine = false;
  float bestGap = 0, bestOffset = 0;
  float bestDistance = INFINITY;
  // With a focus, n - 1 visits skip it; without one, the start sits just outside the order so
  // every entry is visited once.
  const int32_t visits = current < 0 ? n : n - 1;
  int32_t index = current < 0 ? (forwards ? -1 : n) : current;
  for (int32_t step = 0; step < visits; ++step) {
    index = forwards ? (index + 1) % n : (index - 1 + n) % n;
    DisplayObject* entry = order[size_t(index)];
    if (!IsCandidate(entry, this, keyboard, request->IncludeAll)) continue;
    RectF c;
    if (!FocusBoundsOf(entry, &c)) continue;
    // Overlap across the key's axis, and whether c starts past r in the key's direction.
    const float overlap = std::fmin(axis.Hi(c, false), axis.Hi(r, false)) - std::fmax(axis.Lo(c, false), axis.Lo(r, false));
    // Right, r at x 0..400, y 0..400, c at x 600..1000, y 100..500: overlap 300 ≥ 40 and c's front
    // 1000 ≥ 401, so c is in line.
    const bool beyond = axis.Sign > 0 ? axis.Front(c) >= axis.Front(r) + 1 : axis.Front(c) <= axis.Front(r) - 1;
    const bool inLine = axis.Hi(c, false) >= axis.Lo(r, false) && axis.Hi(r, false) >= axis.Lo(c, false) &&
                        overlap >= 40 && beyond;
    // Twips past r's front edge, measured from the nearer of r's front and c's back.
    const float start = axis.Sign > 0 ? std::fmax(axis.Front(r), axis.Back(c)) : std::fmin(axis.Front(r), axis.Back(c));
    // For the example, start is max(400, 600) = 600, gap floor(200 / 20) = 10 pixels, offset
    // floor((300 - 200) / 20) = 5.
    const float gap = std::floor((start - axis.Front(r)) / 20);
    const float offset = std::floor(((axis.Lo(c, false) + axis.Hi(c, false)) / 2 - (axis.Lo(r, false) + axis.Hi(r, false)) / 2) / 20);
    // The first in-line candidate replaces any off-line best without the reach test.
    if (inLine && !bestInLine) {
      best = index;
      bestInLine = true;
      bestGap = gap;
      bestOffset = offset;
      continue;
    }
    if (bestInLine && !inLine) continue;
    const bool validExtent = axis.Lo(c, false) <= axis.Hi(c, false);
    // Reach is how far c extends past start, in pixels: 20 in the example; a candidate behind r
    // gets a negative reach and is dropped.
    const float reach = std::round((axis.Front(c) - start) * axis.Sign / 20);
    if (!validExtent || !(reach >= 4)) continue;
    // In-line candidates compare by smaller |gap|, then smaller |offset|; off-line ones by squared
    // pixel distance. On a tie the one visited earlier, nearer the focus in tab order, stays.
    if (bestInLine) {
      if (std::fabs(gap) < std::fabs(bestGap) ||
          (std::fabs(gap) == std::fabs(bestGap) && std::fabs(offset) < std::fabs(bestOffset))) {
        best = index;
        bestGap = gap;
        bestOffset = offset;
      }
    } else if (gap * gap + offset * offset < bestDistance) {
      best = index;
      bestDistance = gap * gap + offset * offset;
    }
  }
  // Stays -1 when nothing qualifies, which ApplyTabNavigation ignores.
  request->CandidateIndex = best;
}

// Clears each built order among the first focusGroupCount_ groups, capped at kFocusGroups, so the
// next BuildTabOrder collects afresh.
void MovieImpl::ResetTabOrders() {
  for (uint32_t g = 0; g < focusGroupCount_ && g < kFocusGroups; ++g) {
    FocusGroup& group = focusGroups_[g];
    if (!(group.TabOrderState & FocusGroup::Tab_Built)) continue;
    group.TabOrder.Truncate(0);
    group.TabOrderState = 0;
  }
}

}  // namespace Calyxa::Orl
