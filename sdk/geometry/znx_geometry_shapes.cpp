// The target shapes a geometry reaches through its blend shapes, the shape properties the
// native writers animate, and the renaming of shapes and their curves for the older native
// format.

#include <cstdio>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// Deformer type that picks blend shapes out of a geometry's deformers. Every blend-shape index b
// in this file counts only deformers of this type, so a skin in front of a blend shape does not
// shift it.
constexpr int32_t kBlendShape = ZnxDeformer::eBlendShape;
// Appended to a shape name to form the curve property name used by the older native format.
constexpr const char* kShapeSuffix = " (Shape)";

// The status argument is optional throughout. Success clears it so a code left by an earlier call
// does not linger.
void SucceedShape(ZnxStatus* status) {
  if (status) status->Clear();
}

void FailShape(ZnxStatus* status, int32_t code) {
  if (status) status->SetCode(code);
}

// The name with trailing white space removed and the suffix added unless it already ends so.
ZnxString WithShapeSuffix(const char* name) {
  ZnxString text = ZnxString(name).Trim(0);
  const uint64_t length = text.GetLen();
  const uint64_t suffix = 8;  // " (Shape)"
  // The length check keeps Right from being asked for more characters than the text holds. "ab"
  // gets the suffix, while "ab (Shape)" comes back as it is.
  if (length >= suffix && text.Right(suffix).Compare(kShapeSuffix) == 0) return text;
  text += kShapeSuffix;
  return text;
}

// Formats one integer into a 64-byte buffer, so snprintf cuts longer results short. The format
// must take exactly one int: "Shape %02d" with 3 gives "Shape 03".
ZnxString Numbered(const char* format, int32_t number) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, number);
  return ZnxString(buffer);
}

// Every channel of every blend shape of the geometry, in order, until the visitor says stop.
template <typename Visit>
void ForEachChannel(const ZnxGeometry& geometry, Visit&& visit) {
  for (int32_t b = 0, nb = geometry.GetDeformerCount(kBlendShape); b < nb; ++b) {
    auto* blendShape = static_cast<ZnxBlendShape*>(geometry.GetDeformer(b, kBlendShape));
    // Null blend shapes and null channels are skipped rather than passed to the visitor. A visitor
    // returning false ends both loops at once.
    if (!blendShape) continue;
    for (int32_t c = 0, nc = blendShape->GetBlendShapeChannelCount(); c < nc; ++c) {
      ZnxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
      if (channel && !visit(channel)) return;
    }
  }
}

// Yields no curve node when the property is invalid or there is no layer, so callers can pass the
// result of a failed lookup straight in.
ZnxAnimCurveNode* CurveNodeOf(ZnxProperty property, ZnxAnimLayer* layer) {
  return property.IsValid() && layer ? property.GetCurveNodeInLayer(layer) : nullptr;
}

}  // namespace

// Resolves a blend-shape index and a channel index inside it. A bad index or a null blend shape
// sets IndexOutOfRange and returns null, and success clears the status. The addressed methods
// below start here and share this handling.
ZnxBlendShapeChannel* ZnxGeometry::GetChannel(int32_t b, int32_t c, ZnxStatus* status) const {
  auto* blendShape = b >= 0 && b < GetDeformerCount(kBlendShape)
                         ? static_cast<ZnxBlendShape*>(GetDeformer(b, kBlendShape))
                         : nullptr;
  if (!blendShape || c < 0 || c >= blendShape->GetBlendShapeChannelCount()) {
    FailShape(status, ZnxStatus::IndexOutOfRange);
    return nullptr;
  }
  SucceedShape(status);
  return blendShape->GetBlendShapeChannel(c);
}

bool ZnxGeometry::AddShape(int32_t b, int32_t c, ZnxShape* shape, double percent,
                           ZnxStatus* status) {
  // The null check comes before the indices, so a null shape reports InvalidParameter even when b
  // and c are also wrong.
  if (!shape) {
    FailShape(status, ZnxStatus::InvalidParameter);
    return false;
  }
  ZnxBlendShapeChannel* channel = GetChannel(b, c, status);
  // On bad indices GetChannel has already set the status. Otherwise the result is the channel's
  // own answer to adding the target.
  return channel && channel->AddTargetShape(shape, percent);
}

void ZnxGeometry::ClearShape() {
  // Walks all deformers, not only blend shapes, from the end. Disconnecting one shortens the list,
  // so counting down keeps the indices still to visit valid. A skin or other deformer stays
  // connected.
  for (int32_t i = GetDeformerCount() - 1; i >= 0; --i) {
    ZnxDeformer* deformer = GetSourceObject<ZnxDeformer>(i);
    if (deformer && deformer->GetDeformerType() == kBlendShape)
      GetRootProperty().DisconnectSource(deformer);
  }
}

int32_t ZnxGeometry::GetShapeCount() const {
  int32_t count = 0;
  // Sums the targets of each channel in the same flat order that GetShapeAt indexes.
  ForEachChannel(*this, [&](ZnxBlendShapeChannel* channel) {
    count += channel->GetTargetShapeCount();
    return true;
  });
  return count;
}

int32_t ZnxGeometry::GetShapeCount(int32_t b, int32_t c, ZnxStatus* status) const {
  ZnxBlendShapeChannel* channel = GetChannel(b, c, status);
  // -1 marks bad indices, which keeps them apart from a valid channel with no targets.
  return channel ? channel->GetTargetShapeCount() : -1;
}

ZnxShape* ZnxGeometry::GetShape(int32_t b, int32_t c, int32_t t, ZnxStatus* status) const {
  ZnxBlendShapeChannel* channel = GetChannel(b, c, status);
  if (!channel) return nullptr;
  if (t < 0 || t >= channel->GetTargetShapeCount()) {
    FailShape(status, ZnxStatus::IndexOutOfRange);
    return nullptr;
  }
  return channel->GetTargetShape(t);
}

// Maps a flat index onto a channel by subtracting each channel's target count until the index
// falls inside one. With channels of 1 and 2 targets, index 2 skips the first channel (2 - 1 = 1)
// and yields target 1 of the second. channelOut stays null when the index is negative or past the
// total.
ZnxShape* ZnxGeometry::GetShapeAt(int32_t index, ZnxBlendShapeChannel** channelOut) const {
  if (channelOut) *channelOut = nullptr;
  ZnxShape* shape = nullptr;
  if (index < 0) return nullptr;
  ForEachChannel(*this, [&](ZnxBlendShapeChannel* channel) {
    const int32_t targets = channel->GetTargetShapeCount();
    if (index >= targets) {
      index -= targets;
      return true;
    }
    if (channelOut) *channelOut = channel;
    shape = channel->GetTargetShape(index);
    return false;
  });
  return shape;
}

ZnxAnimCurve* ZnxGeometry::GetShapeChannel(int32_t b, int32_t c, ZnxAnimLayer* layer, bool create,
                                           ZnxStatus* status) {
  // A missing layer is checked before the indices and reported as UnknownError, not
  // IndexOutOfRange.
  if (!layer) {
    FailShape(status, ZnxStatus::UnknownError);
    return nullptr;
  }
  ZnxBlendShapeChannel* channel = GetChannel(b, c, status);
  // The percentage's own curve: its curve node on the layer, first channel, first curve;
  // with create, whatever is missing is made, the curve starting at the current percentage.
  return channel ? channel->DeformPercent.GetCurve(layer, create) : nullptr;
}

void ZnxGeometry::SetShapeDeformPercent(int32_t b, int32_t c, double value) {
  // With bad indices the channel passed on is null. Setting then changes nothing, and getting
  // yields 0.0.
  ZnxBlendShapeChannel::SetDeformPercent(GetChannel(b, c), value);
}

double ZnxGeometry::GetShapeDeformPercent(int32_t b, int32_t c) const {
  return ZnxBlendShapeChannel::GetDeformPercent(GetChannel(b, c));
}

// ---- shape properties and the older native names ---------------------------------------------

bool ZnxGeometry::EnsureShapeProperty(const char* name) {
  // An existing property of that name counts as success whatever its type. A new one is a number,
  // made animatable and set to 0.0, and the result is whether that set worked.
  if (!name) return false;
  if (FindProperty(name).IsValid()) return true;
  ZnxProperty property = ZnxProperty::Create(this, ZnxNumberDT, name, "");
  if (!property.IsValid()) return false;
  property.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  return property.Set(0.0);
}

// A geometry property named like the shape wins over the channel's DeformPercent. With neither, an
// invalid property is returned.
ZnxProperty ZnxGeometry::ShapeProperty(ZnxShape* shape, ZnxBlendShapeChannel* channel) const {
  ZnxProperty property = FindProperty(shape->GetName());
  if (property.IsValid()) return property;
  return channel ? channel->DeformPercent : ZnxProperty();
}

// The scene is reached through the first node using this geometry, so without a node there is no
// layer. The first anim stack whose name equals the take name supplies its layer 0.
ZnxAnimLayer* ZnxGeometry::TakeLayer(const char* takeName) const {
  ZnxNode* node = GetNode(0);
  ZnxScene* scene = node ? node->GetScene() : nullptr;
  if (!scene || !takeName) return nullptr;
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxAnimStack>(); i < n; ++i) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(i);
    if (stack && ZnxString(stack->GetName()).Compare(takeName) == 0) return stack->GetLayer(0);
  }
  return nullptr;
}

// Overwrites an existing entry in place. Past the end the string is heap-allocated and appended,
// so it lands at index only when index equals the current count.
void ZnxGeometry::StoreName(ZnxArray<ZnxString*>& list, int32_t index, const char* text) {
  if (index < list.GetCount()) {
    *list[index] = text;
    return;
  }
  list.Add(ZnxNew<ZnxString>(text));
}

const char* ZnxGeometry::GetShapeNameListEntry(int32_t list, int32_t index) const {
  // List 0 holds the shapes' own names, list 1 the older shape names and list 2 the older
  // curve-node names, each indexed by flat shape index.
  const ZnxArray<ZnxString*>* lists[3] = {&mShapeNames, &mLegacyNames, &mChannelNames};
  if (list < 0 || list > 2 || index < 0 || index >= lists[list]->GetCount()) return nullptr;
  return (*lists[list])[index]->CStr();
}

void ZnxGeometry::ClearShapeNameLists() {
  // String-pointer arrays free their strings when cleared.
  mShapeNames.Clear();
  mLegacyNames.Clear();
  mChannelNames.Clear();
}

void ZnxGeometry::MergeLegacyShapeCurves(ZnxAnimLayer* layer) {
  // Runs only on non-mesh geometry with a node and a layer. For each shape whose same-named
  // property is animated on the layer, the older property is looked up first by the suffixed name,
  // then by 1-based number, e.g. "Shape 02 (Shape)" for index 1.
  if (GetNodeCount() < 1 || !layer || GetAttributeType() == eMesh) return;
  ZnxObjectFilterRef curves = ZnxObjectFilter::OfClass(ZnxAnimCurveBase::ClassId);
  for (int32_t i = 0, n = GetShapeCount(); i < n; ++i) {
    ZnxShape* shape = GetShapeAt(i);
    if (!shape) continue;
    ZnxProperty first = FindProperty(shape->GetName());
    ZnxAnimCurveNode* firstNode = CurveNodeOf(first, layer);
    if (!firstNode) continue;
    ZnxProperty second = FindProperty(WithShapeSuffix(shape->GetName()).CStr());
    if (!second.IsValid()) second = FindProperty(Numbered("Shape %02d (Shape)", i + 1).CStr());
    // The same property, or below the same curve node, leaves nothing separate to merge or
    // destroy.
    if (!second.IsValid() || second == first) continue;
    ZnxAnimCurveNode* secondNode = CurveNodeOf(second, layer);
    if (!secondNode || secondNode == firstNode) continue;
    const int32_t channels = secondNode->GetChannelCount();
    // Curves move only when both nodes have the same channel count. Each curve goes from channel k
    // to channel k, behind the curves already there.
    if (channels == firstNode->GetChannelCount()) {
      for (int32_t k = 0; k < channels; ++k) {
        ZnxProperty from = secondNode->GetChannel(k);
        ZnxProperty to = firstNode->GetChannel(k);
        for (int32_t s = 0, m = from.CountSourcesMatching(curves.Get()); s < m; ++s)
          to.ConnectSource(from.GetSourceMatching(curves.Get(), s));
      }
    }
    // The older node is destroyed even when the channel counts differ and nothing was merged.
    secondNode->Destroy();
  }
}

void ZnxGeometry::ApplyLegacyShapeNames(const char* takeName) {
  // Needs a node and a non-empty take name. Without a matching stack the layer is null: shapes are
  // still renamed, but curve nodes are not.
  if (GetNodeCount() < 1 || !takeName || !*takeName) return;
  const bool mesh = GetAttributeType() == eMesh;
  ZnxAnimLayer* layer = TakeLayer(takeName);
  for (int32_t i = 0, n = GetShapeCount(); i < n; ++i) {
    ZnxBlendShapeChannel* channel = nullptr;
    ZnxShape* shape = GetShapeAt(i, &channel);
    if (!shape) continue;
    const ZnxString name = shape->GetName();
    ZnxProperty property = ShapeProperty(shape, channel);
    if (!property.IsValid()) continue;
    // A mesh keeps the shape name and adds the suffix for the curve. Other geometry gets numbered
    // names, e.g. index 0 gives "Shape 01" and "Shape 01 (Shape)".
    const ZnxString legacy = mesh ? name : Numbered("Shape %02d", i + 1);
    const ZnxString curveName =
        mesh ? WithShapeSuffix(name.CStr()) : Numbered("Shape %02d (Shape)", i + 1);
    StoreName(mShapeNames, i, name.CStr());
    StoreName(mLegacyNames, i, legacy.CStr());
    StoreName(mChannelNames, i, curveName.CStr());
    shape->SetName(legacy.CStr());
    // The curve node takes the shape's original name. When several shapes share one DeformPercent,
    // the last of them names the node.
    if (ZnxAnimCurveNode* node = CurveNodeOf(property, layer)) node->SetName(name.CStr());
  }
}

// Undoes ApplyLegacyShapeNames, but only for shapes whose property has a curve node on the take's
// layer. The shape gets back its recorded name and the node the recorded curve name.
void ZnxGeometry::RestoreShapeNames(const char* takeName) {
  if (GetNodeCount() < 1 || !takeName || !*takeName) return;
  ZnxAnimLayer* layer = TakeLayer(takeName);
  // The loop stops at the shortest of the shape count and the three lists.
  const int32_t n = GetShapeCount();
  for (int32_t i = 0; i < n && i < mShapeNames.GetCount() && i < mLegacyNames.GetCount() &&
                      i < mChannelNames.GetCount();
       ++i) {
    ZnxBlendShapeChannel* channel = nullptr;
    ZnxShape* shape = GetShapeAt(i, &channel);
    if (!shape) continue;
    // ShapeProperty looks the property up under the shape's current name, which is still the older
    // one at this point.
    ZnxAnimCurveNode* node = CurveNodeOf(ShapeProperty(shape, channel), layer);
    if (!node) continue;
    shape->SetName(mShapeNames[i]->CStr());
    node->SetName(mChannelNames[i]->CStr());
  }
}
