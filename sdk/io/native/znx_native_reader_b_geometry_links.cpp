// The legacy "Link" and "Shape" fields a geometry block may hold: older writers kept a
// geometry's skin clusters and blend-shape targets inside the geometry itself.

#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_string.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// Import settings properties that switch off reading the Link and Shape fields; both are read with
// a default of true, so settings without the property still read the fields.
constexpr const char* kGeometryLinksLinkOption = "Import|AdvOptGrp|FileFormat|Znx|Link";
constexpr const char* kGeometryLinksShapeOption = "Import|AdvOptGrp|FileFormat|Znx|Shape";

// An object of the class inside the scene being read, or through the manager without one.
template <typename T>
T* GeometryLinksCreate(ZnxManager* manager, ZnxScene* scene, const char* name) {
  // With no target scene in the read context, the object is created through the manager alone and
  // belongs to no scene.
  return scene ? T::Create(scene, name) : T::Create(manager, name);
}

}  // namespace

// Every path returns true: a null geometry or stream, a disabled setting and a Link that fails to
// read all end quietly, so a caller cannot tell whether anything was read.
bool ZnxNativeReaderB::ReadGeometryLinks(ZnxGeometry* geometry) {
  ZnxFieldStream* stream = GetStream();
  if (!geometry || !stream) return true;
  // Reading stops here only when settings exist and the property is false; a context without
  // settings reads the links.
  if (mContext->mIOSettings && !mContext->mIOSettings->GetBoolProp(kGeometryLinksLinkOption, true)) return true;
  ZnxSkin* skin = nullptr;
  const int32_t links = stream->GetFieldCount("Link");
  for (int32_t i = 0; i < links; ++i) {
    // An occurrence that cannot be opened is skipped without CloseField, since nothing was opened.
    if (!stream->OpenFieldOccurrence("Link", i)) continue;
    ZnxCluster* cluster = ZnxCluster::Create(mManager, "");
    // A cluster that fails to read is destroyed and the loop moves on to the next Link.
    if (cluster && !ReadLinkCluster(cluster)) {
      cluster->Destroy();
    } else if (cluster) {
      // The skin is made on the first cluster that reads and only when the geometry has no skin
      // deformer yet, so a block whose Links all fail adds no skin.
      if (!skin && geometry->GetDeformerCount(ZnxDeformer::eSkin) < 1) {
        skin = ZnxSkin::Create(mManager, "");
        if (skin) geometry->AddDeformer(skin);
      }
      if (skin) skin->AddCluster(cluster);
    }
    stream->CloseField();
  }
  return true;
}

// Returns false only when the blend shape, a shape or a channel cannot be created; such a failure
// also stops the loop at the next test of result.
bool ZnxNativeReaderB::ReadGeometryShapes(ZnxGeometry* geometry) {
  ZnxFieldStream* stream = GetStream();
  if (!geometry || !stream) return true;
  if (mContext->mIOSettings && !mContext->mIOSettings->GetBoolProp(kGeometryLinksShapeOption, true)) return true;
  const int32_t shapes = stream->GetFieldCount("Shape");
  // Only a geometry that holds targets gets a blend shape.
  if (shapes == 0) return true;
  ZnxScene* scene = mContext->mTargetScene;
  // The blend shape is created and added before any target is read, so it is on the geometry even
  // if every target later fails.
  ZnxBlendShape* blendShape = GeometryLinksCreate<ZnxBlendShape>(mManager, scene, "");
  if (!blendShape) return false;
  geometry->AddDeformer(blendShape);
  ZnxString blendName;
  bool result = true;
  for (int32_t i = 0; i < shapes && result; ++i) {
    if (!stream->OpenFieldOccurrence("Shape", i)) continue;
    // A field without values gives an empty text, which yields a shape with an empty name.
    const ZnxString text = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
    const char* cut = std::strstr(text.Buffer(), "::");
    // The text after the first "::" is the target's full name; e.g. "Prefix::Face.Smile" gives
    // full "Face.Smile", channel "Smile" and, for the first occurrence, blend shape name "Face".
    const ZnxString full = cut ? cut + 2 : text.Buffer();
    ZnxString channelName = full;
    if (const char* dot = std::strrchr(full.Buffer(), '.')) {
      channelName = dot + 1;
      // Only the first occurrence names the blend shape; if its name has no dot, or occurrence 0
      // could not be opened, the name stays empty.
      if (i == 0) blendName = ZnxString(full.Buffer(), static_cast<uint64_t>(dot - full.Buffer()));
    }
    ZnxShape* shape = GeometryLinksCreate<ZnxShape>(mManager, scene, full.Buffer());
    if (!shape) {
      result = false;
    } else if (!ReadGeometryShape(shape, geometry)) {
      shape->Destroy();
    } else {
      auto* channel = GeometryLinksCreate<ZnxBlendShapeChannel>(mManager, scene, channelName.Buffer());
      if (!channel) {
        result = false;
      } else {
        blendShape->AddBlendShapeChannel(channel);
        // The target is added at full weight 100; if adding fails, both the shape and the channel
        // already added to the blend shape are destroyed.
        if (!channel->AddTargetShape(shape, 100.0)) {
          shape->Destroy();
          channel->Destroy();
        }
      }
    }
    stream->CloseField();
  }
  // On failure the method returns before naming the blend shape or checking its channels, so it
  // stays on the geometry as it is.
  if (!result) return false;
  blendShape->SetName(blendName.Buffer());
  // A blend shape left with no channels, e.g. when every target failed to read, is destroyed after
  // naming.
  if (blendShape->GetBlendShapeChannelCount() == 0) blendShape->Destroy();
  return true;
}
