// The content declarations of a 6.x Objects section (geometry, materials, textures, thumbnails,
// deformers, poses) and the 6.x-only content fields; the other content kinds are in
// znx_native_reader_a_shared_content.cpp. The field readers themselves are shared with the
// 7.x reader, which reads either layout.

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_subdiv.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_object_routines.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

bool ContentAIs(const char* text, const char* name) { return text && std::strcmp(text, name) == 0; }

}  // namespace

// Creates the shared ZnxNativeReaderB on the first call and reuses it for every later declaration.
// Each call rebinds the reader's context to this reader's current stream, declared-name set,
// progress and IO settings, so the content reader continues from the same stream position that
// this reader has reached. Call it before each content read; UnbindContentReader clears the
// borrowed pointers afterwards.
ZnxNativeReaderB* ZnxNativeReaderA::GetContentReader() {
  if (!mContentReader) mContentReader = ZnxNew<ZnxNativeReaderB>(mManager, mImporter, GetId(), mStatus);
  ZnxNativeReadContext* context = mContentReader->GetContext();
  context->mStream = mStream;
  context->mDeclaredNames = &mDeclared;
  context->mProgress = mProgress;
  context->mProgressSuppressed = mProgressSuppressed;
  // Legacy links and shapes of 6.x geometry are made through the manager, as the 6.x
  // layout has them.
  context->mTargetScene = nullptr;
  // The settings are copied again on every call, so a change made to this reader's settings
  // between declarations also reaches the content reader.
  mContentReader->SetIOSettings(GetIOSettings());
  return mContentReader;
}

// Clears the pointers lent by GetContentReader so the content reader keeps no reference to this
// reader's stream, name set or progress. mProgressSuppressed and mTargetScene are left as they
// are. If the content reader was never made, this does nothing.
void ZnxNativeReaderA::UnbindContentReader() {
  if (!mContentReader) return;
  ZnxNativeReadContext* context = mContentReader->GetContext();
  context->mStream = nullptr;
  context->mDeclaredNames = nullptr;
  context->mProgress = nullptr;
}

// Dispatches on type, then on subType. object is reset to null first, and every type handled here
// returns true even when nothing is created; for example, a deformer in a plain document leaves
// object null. Any other type is passed to ReadSharedContentDeclaration, whose result is returned
// unchanged.
bool ZnxNativeReaderA::ReadContentDeclaration(ZnxDocument* document, const char* type, const char* subType,
                                              const char* name, const char* declaredName, ZnxObject* reference,
                                              ZnxObject*& object) {
  object = nullptr;
  // scene is null when the document is not a ZnxScene; the deformer and pose branches test it
  // before building anything.
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  // Captures by reference so that it writes the caller's object. It is used for unrecognised
  // subtypes, which get an object of the base class given here.
  auto generic = [&](const ZnxClassId& base, ZnxObjectAllocator allocator) {
    object = CreateGenericDeclared(base, allocator, type, subType, name, reference);
  };
  // Each known geometry subtype is fetched or created under its name with the reader's templates.
  // Its fields are read only when creation succeeded; otherwise object ends up null.
  if (ContentAIs(type, "Geometry")) {
    ZnxNativeReaderB* content = GetContentReader();
    if (ContentAIs(subType, "Mesh")) {
      auto* mesh = GetOrCreateObject<ZnxMesh>(mManager, name, reference, mTemplates);
      if (mesh) content->ReadMesh(mesh);
      object = mesh;
    } else if (ContentAIs(subType, "Subdiv")) {
      auto* subdivision = GetOrCreateObject<ZnxSubDiv>(mManager, name, reference, mTemplates);
      // Subdiv fields are read by this class from mStream rather than by the content reader. The
      // GetContentReader call above has already bound the same stream.
      if (subdivision) ReadSubdivision(subdivision);
      object = subdivision;
    } else if (ContentAIs(subType, "Nurb")) {
      auto* nurbs = GetOrCreateObject<ZnxNurbs>(mManager, name, reference, mTemplates);
      if (nurbs) content->ReadNurbs(nurbs);
      object = nurbs;
    } else if (ContentAIs(subType, "NurbsSurface")) {
      auto* surface = GetOrCreateObject<ZnxNurbsSurface>(mManager, name, reference, mTemplates);
      if (surface) content->ReadNurbsSurface(surface);
      object = surface;
    } else if (ContentAIs(subType, "Patch")) {
      auto* patch = GetOrCreateObject<ZnxPatch>(mManager, name, reference, mTemplates);
      if (patch) content->ReadPatch(patch);
      object = patch;
    } else if (ContentAIs(subType, "NurbsCurve")) {
      auto* curve = GetOrCreateObject<ZnxNurbsCurve>(mManager, name, reference, mTemplates);
      if (curve) content->ReadNurbsCurve(curve);
      object = curve;
    } else if (ContentAIs(subType, "TrimNurbsSurface")) {
      auto* trim = GetOrCreateObject<ZnxTrimNurbsSurface>(mManager, name, reference, mTemplates);
      if (trim) content->ReadTrimNurbsSurface(trim);
      object = trim;
    } else if (ContentAIs(subType, "Boundary")) {
      auto* boundary = GetOrCreateObject<ZnxBoundary>(mManager, name, reference, mTemplates);
      if (boundary) content->ReadBoundary(boundary);
      object = boundary;
    } else {
      generic(ZnxGeometry::ClassId, &ZnxGeometry::Allocate);
    }
    return true;
  }
  if (ContentAIs(type, "Material")) {
    // The first declaration under a name is the material; later ones are skipped.
    if (FindDeclared(declaredName)) return true;
    ZnxNativeReaderB* content = GetContentReader();
    // The shared reader applies its context's templates: lend it this read's.
    ZnxNativePropertyTemplates& templates = content->GetContext()->mTemplates;
    // The first swap hands this read's templates to the shared reader, and the second swap after
    // ReadMaterial restores both sides. This works without copying the template set.
    templates.Swap(mTemplates);
    // The cast gives null when the reference is not a surface material, and the content reader
    // then works without one.
    object = content->ReadMaterial(name, subType, ZnxObjectCast<ZnxSurfaceMaterial>(reference));
    templates.Swap(mTemplates);
    return true;
  }
  if (ContentAIs(type, "Texture")) {
    // The subType is not consulted: every texture declaration becomes a ZnxFileTexture.
    auto* texture = GetOrCreateObject<ZnxFileTexture>(mManager, name, reference, mTemplates, "QRNLTextureDefinition");
    if (texture) GetContentReader()->ReadTexture(texture);
    object = texture;
    return true;
  }
  if (ContentAIs(type, "Thumbnail")) {
    auto* thumbnail = GetOrCreateObject<ZnxThumbnail>(mManager, name, reference, mTemplates);
    if (thumbnail) GetContentReader()->ReadThumbnail(thumbnail);
    object = thumbnail;
    return true;
  }
  if (ContentAIs(type, "Deformer")) {
    // Deformers belong to scenes only: a plain document makes nothing of them.
    if (!scene) return true;
    // Skin, Cluster and VertexCacheDeformer get their own classes and readers; any other subtype
    // falls to a generic ZnxDeformer.
    if (ContentAIs(subType, "Skin")) {
      auto* skin = GetOrCreateObject<ZnxSkin>(mManager, name, reference, mTemplates);
      if (skin) GetContentReader()->ReadDeformerSkin(skin);
      object = skin;
    } else if (ContentAIs(subType, "Cluster")) {
      auto* cluster = GetOrCreateObject<ZnxCluster>(mManager, name, reference, mTemplates);
      if (cluster) GetContentReader()->ReadCluster(cluster);
      object = cluster;
    } else if (ContentAIs(subType, "VertexCacheDeformer")) {
      auto* deformer = GetOrCreateObject<ZnxVertexCacheDeformer>(mManager, name, reference, mTemplates);
      if (deformer) GetContentReader()->ReadVertexCacheDeformer(deformer);
      object = deformer;
    } else {
      generic(ZnxDeformer::ClassId, &ZnxDeformer::Allocate);
    }
    return true;
  }
  if (ContentAIs(type, "Pose")) {
    // The scene creates the character pose and returns its index. A negative index means no pose
    // was made, and nothing is read.
    if (scene && ContentAIs(subType, "CharacterPose")) {
      const int32_t index = scene->CreateCharacterPose(name);
      ZnxCharacterPose* pose = index >= 0 ? scene->GetCharacterPose(index) : nullptr;
      // A pose without its scene is dropped; it is the scene's, neither recorded nor connected.
      if (pose && !GetContentReader()->ReadCharacterPose(pose)) scene->DestroyCharacterPose(index);
      return true;
    }
    // Poses other than BindPose or RestPose, and any pose outside a scene, are skipped without
    // error.
    if (!scene || !(ContentAIs(subType, "BindPose") || ContentAIs(subType, "RestPose"))) return true;
    ZnxPose* pose = ZnxPose::Create(mManager, name);
    if (!pose) return true;
    // bind is true for BindPose and false for RestPose. The same flag sets the pose type and
    // steers ReadPose.
    const bool bind = ContentAIs(subType, "BindPose");
    pose->SetPoseType(bind);
    // The pose joins the scene only after a successful read; on failure it is destroyed, so no
    // half-read pose remains. object stays null either way.
    if (GetContentReader()->ReadPose(scene, pose, bind)) {
      scene->AddPose(pose);
    } else {
      pose->Destroy();
    }
    // A pose is the scene's; it is neither recorded nor connected to the document.
    return true;
  }
  // All other types, such as models, are handled by the shared declaration reader.
  return ReadSharedContentDeclaration(document, type, subType, name, reference, object);
}

// Reads the subdivision fields by name, and each missing field reads as 0. For example, LevelCount
// 2, CurrentLevel 1 and Smoothness 3 give an object whose smoothness is 3. It returns false only
// when subdivision is null or no stream is bound.
bool ZnxNativeReaderA::ReadSubdivision(ZnxSubDiv* subdivision) {
  ZnxFieldStream* stream = mStream;
  if (!subdivision || !stream) return false;
  stream->ReadIntField("GeometryVersion", 0);  // read, not used
  subdivision->InitSubdivLevel(stream->ReadIntField("LevelCount", 0), 0, 3);
  subdivision->SetCurrentLevel(stream->ReadIntField("CurrentLevel", 0));
  subdivision->SetSmoothness(stream->ReadIntField("Smoothness", 0));
  return true;
}

// LightTypeVersion gates the older fields. Above 201 (for example 202), the color, Intensity,
// ConeAngle and Fog are read, and ConeAngle goes into OuterAngle. At 201 or below, or when the
// field is missing (0), those properties keep their current values. LightType and CastLight are
// read in both cases, and CastLight defaults to true.
bool ZnxNativeReaderA::ReadLightAttribute(ZnxLight* light) {
  ZnxFieldStream* stream = mStream;
  if (!light || !stream) return false;
  if (stream->ReadIntField("LightTypeVersion", 0) > 201) {
    // The color is set only when the Color field is present; its three doubles are read in order.
    if (stream->OpenField("Color")) {
      double color[3];
      for (double& value : color) value = stream->ReadDouble();
      stream->CloseField();
      light->Color.Set(color, 14);
    }
    light->Intensity.Set<double>(stream->ReadDoubleField("Intensity", 0.0));
    light->OuterAngle.Set<double>(stream->ReadDoubleField("ConeAngle", 0.0));
    light->Fog.Set<double>(stream->ReadDoubleField("Fog", 0.0));
  }
  light->LightType.Set<int32_t>(stream->ReadIntField("LightType", 0));
  light->CastLightOnObject.Set<bool>(stream->ReadBoolField("CastLight", true));
  return true;
}
