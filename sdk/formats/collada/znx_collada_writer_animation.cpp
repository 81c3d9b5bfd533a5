// The animation of the chosen stack's first layer into "library_animations": transform
// channels as curves or as sampled matrices, visibility, light colour, intensity and cone,
// camera field of view, and blend-shape weights.

#include <cmath>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/formats/collada/znx_collada_animation.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/formats/collada/znx_collada_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

using namespace ZnxColladaUtils;

namespace {

// More samples than this would come from an interval no scene plays; the rest is cut.
constexpr int64_t kMaxSamples = 1000000;

// Maps a key's interpolation code to its COLLADA name: 2 gives "STEP", 4 "LINEAR", 8 "BEZIER", and
// any other code an empty name.
const char* Interpolation(uint32_t code) {
  switch (code) {
    case 2: return "STEP";
    case 4: return "LINEAR";
    case 8: return "BEZIER";
    default: return "";
  }
}

}  // namespace

// Returns the property's curve in the chosen layer for one channel ("X", "Y", "Z"), or for none
// when channel is null; with no layer chosen or an invalid property the result is null.
ZnxAnimCurve* ZnxColladaWriter::Curve(ZnxProperty& property, const char* channel) {
  if (!mAnimLayer || !property.IsValid()) return nullptr;
  return property.GetCurveInLayer(mAnimLayer, property.GetName(), channel, false);
}

// Null, empty and one-key curves are skipped by every curve writer below, so a property with a
// single key produces no channel.
bool ZnxColladaWriter::Exported(ZnxAnimCurve* curve) const { return curve && curve->KeyGetCount() > 1; }

// Decides whether a node gets an "animation" element by checking the transform, visibility, light,
// camera and blend-shape channels in turn; the first one accepted ends the search. Shape channels
// already count with one key, unlike Exported, so a node whose only motion is a one-key shape
// channel gets an element that stays empty and is then removed.
bool ZnxColladaWriter::HasAnimatedProperties(ZnxNode* node) {
  if (!mAnimLayer) return false;
  for (ZnxProperty* property : {&node->LclTranslation, &node->LclRotation, &node->LclScaling, &node->Visibility}) {
    if (IsAnimated(*property)) return true;
  }
  if (ZnxLight* light = node->GetLight()) {
    for (ZnxProperty* property : {&light->Color, &light->Intensity, &light->OuterAngle}) {
      if (IsAnimated(*property)) return true;
    }
  }
  if (ZnxCamera* camera = node->GetCamera()) {
    for (ZnxProperty* property : {&camera->FieldOfView, &camera->FieldOfViewX, &camera->FieldOfViewY, &camera->FocalLength}) {
      if (IsAnimated(*property)) return true;
    }
  }
  if (ZnxMesh* mesh = node->GetMesh()) {
    for (int32_t b = 0; b < mesh->GetDeformerCount(ZnxDeformer::eBlendShape); ++b) {
      auto* blendShape = static_cast<ZnxBlendShape*>(mesh->GetDeformer(b, ZnxDeformer::eBlendShape));
      for (int32_t c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
        ZnxAnimCurve* curve = mesh->GetShapeChannel(b, c, mAnimLayer, false);
        if (curve && curve->KeyGetCount() > 0) return true;
      }
    }
  }
  return false;
}

bool ZnxColladaWriter::WriteAnimationsRecursive(ZnxNode* node) {
  // The root node is never animated here. Children are visited depth first in child order,
  // whatever the parent wrote. The element id is the node's base with "-anim", passed through
  // UniqueId so that a repeated name gets a suffix.
  if (node != mScene->GetRootNode() && HasAnimatedProperties(node)) {
    _xmlNode* animation = WriteElement(Library(eAnimations), "animation");
    WriteAttribute(animation, "id", UniqueId(NodeBase(node) + "-anim").CStr());
    WriteAttribute(animation, "name", XmlName(node->GetName()).CStr());
    WriteNodeAnimation(node, animation);
    // An animation element without content would not validate.
    if (!animation->children) {
      // Unlinking before freeing takes the element out of the library's child list, so the tree
      // keeps no pointer to freed memory.
      xmlUnlinkNode(animation);
      xmlFreeNode(animation);
    }
  }
  for (int32_t i = 0; i < node->GetChildCount(); ++i) {
    if (!WriteAnimationsRecursive(node->GetChild(i))) return false;
  }
  return true;
}

void ZnxColladaWriter::WriteNodeAnimation(ZnxNode* node, _xmlNode* animation) {
  // Channels target the elements by their ids: the node's, and its light's or camera's.
  const ZnxString id = NodeId(node);
  // A light or camera written earlier has its id in mAttributeIds. Without one, the target falls
  // back to the node's base with "-lib", the same id the morph weights are addressed through.
  auto attribute = mAttributeIds.find(node);
  const ZnxString library = attribute != mAttributeIds.end() ? attribute->second : NodeBase(node) + "-lib";
  const ZnxString morph = NodeBase(node) + "-lib";
  // With mSingleMatrix the transform is one matrix, so the whole local matrix is sampled when
  // translation, rotation or scaling is animated. Otherwise each of the nine axis channels with a
  // written curve goes out on its own, e.g. rotation Y targets "<id>/rotateY.ANGLE", written by
  // ZnxColladaAnimation into the library itself.
  if (!mSingleMatrix) {
    struct Channel {
      ZnxProperty* mProperty;
      const char* mChannel;
      const char* mSid;
      const char* mParameter;
    };
    const Channel channels[] = {{&node->LclTranslation, "X", "translate", "X"}, {&node->LclTranslation, "Y", "translate", "Y"},
                                {&node->LclTranslation, "Z", "translate", "Z"}, {&node->LclRotation, "X", "rotateX", "ANGLE"},
                                {&node->LclRotation, "Y", "rotateY", "ANGLE"},  {&node->LclRotation, "Z", "rotateZ", "ANGLE"},
                                {&node->LclScaling, "X", "scale", "X"},         {&node->LclScaling, "Y", "scale", "Y"},
                                {&node->LclScaling, "Z", "scale", "Z"}};
    for (const Channel& channel : channels) {
      ZnxAnimCurve* curve = Curve(*channel.mProperty, channel.mChannel);
      if (!Exported(curve)) continue;
      ZnxColladaAnimation sampler;
      sampler.FromCurve(curve, 1.0);
      sampler.Write(Library(eAnimations), id.CStr(), (ZnxString(channel.mSid) + "." + channel.mParameter).CStr());
    }
  } else if (IsAnimated(node->LclTranslation) || IsAnimated(node->LclRotation) || IsAnimated(node->LclScaling)) {
    WriteMatrixAnimation(node, animation);
  }
  WriteCurveAnimation(animation, id, Curve(node->Visibility), "visibility", "", false, false);
  if (ZnxLight* light = node->GetLight()) {
    // The colour's X, Y and Z channels become the R, G and B members of the light's "color"
    // element, e.g. "<light id>/color.G".
    const char* const parameters[] = {"R", "G", "B"};
    const char* const channels[] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c) {
      WriteCurveAnimation(animation, library, Curve(light->Color, channels[c]), "color", parameters[c], false, false);
    }
    // Intensity is divided by 100, as WriteLight divides the static value, so a key of 150 is
    // written as 1.5.
    WriteCurveAnimation(animation, library, Curve(light->Intensity), "intensity", "", false, true);
    WriteCurveAnimation(animation, library, Curve(light->OuterAngle), "angle", "", false, false);
  }
  ZnxCamera* camera = node->GetCamera();
  // Only perspective cameras get field-of-view channels. Each aperture mode drives the same xfov
  // or yfov element that WriteCamera writes for it.
  if (camera && camera->FindProperty("CameraProjectionType").Get<int32_t>() == 0) {
    switch (camera->GetApertureMode()) {
      case 0:
        WriteCurveAnimation(animation, library, Curve(camera->FieldOfViewX), "xfov", "", false, false);
        WriteCurveAnimation(animation, library, Curve(camera->FieldOfViewY), "yfov", "", false, false);
        break;
      case 1: WriteCurveAnimation(animation, library, Curve(camera->FieldOfView), "xfov", "", false, false); break;
      case 2: WriteCurveAnimation(animation, library, Curve(camera->FieldOfView), "yfov", "", false, false); break;
      case 3: {
        ZnxAnimCurve* focal = Curve(camera->FocalLength);
        if (!Exported(focal)) break;
        // Focal-length keys have no element of their own to drive, so a temporary curve is built
        // with one key per focal key. Each key keeps the time, interpolation and tangent mode, and
        // its value is the field of view the camera computes for that focal length. The curve is
        // destroyed once written; if it cannot be created, nothing is written.
        ZnxAnimCurve* fov = ZnxAnimCurve::Create(mManager, "tmpFOV");
        if (!fov) break;
        fov->KeyModifyBegin();
        for (int32_t k = 0; k < focal->KeyGetCount(); ++k) {
          const int32_t index = fov->KeyAdd(focal->KeyGetTime(k));
          fov->KeySet(index, focal->KeyGetTime(k), float(camera->ComputeFieldOfView(focal->KeyGetValue(k))),
                      focal->KeyGetInterpolation(k), focal->KeyGetTangentMode(k), 0.0f, 0.0f, 0, 1.0f / 3, 1.0f / 3, 0, 0);
        }
        fov->KeyModifyEnd();
        LogWarning("Camera Focal Length converted to Field Of View");
        // The camera's element holds "xfov" in this mode: the animation drives that one.
        WriteCurveAnimation(animation, library, fov, "xfov", "", false, false);
        fov->Destroy();
        break;
      }
      default: break;
    }
  }
  if (ZnxMesh* mesh = node->GetMesh()) {
    for (int32_t b = 0; b < mesh->GetDeformerCount(ZnxDeformer::eBlendShape); ++b) {
      auto* blendShape = static_cast<ZnxBlendShape*>(mesh->GetDeformer(b, ZnxDeformer::eBlendShape));
      for (int32_t c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
        // Channel c of blend-shape deformer b becomes "Weight_b_c". With morph set, the target for
        // b 0 and c 1 reads "<base>-lib-morph-weights(Weight_0_1)", which names the morph
        // controller's weights source. A key of 50 percent is written as 0.5.
        const ZnxString parameter = ZnxString("Weight_") + FormatInt(b) + "_" + FormatInt(c);
        WriteCurveAnimation(animation, morph, mesh->GetShapeChannel(b, c, mAnimLayer, false), "morph-weights",
                            parameter.CStr(), true, false);
      }
    }
  }
}

void ZnxColladaWriter::WriteMatrixAnimation(ZnxNode* node, _xmlNode* animation) {
  const ZnxString name = NodeBase(node);
  // Samples the node's local matrix once per frame period over the stack's animation interval.
  // Nothing is written when the interval is not found, the period is not positive or the interval
  // runs backwards.
  ZnxTimeSpan span;
  if (!node->GetAnimationInterval(span, mAnimStack, 0)) return;
  const int64_t step = mFramePeriod.Get();
  const int64_t start = span.GetStart().Get();
  const int64_t stop = span.GetStop().Get();
  if (step <= 0 || stop < start) return;
  // The loop stops at kMaxSamples samples, so an interval of exactly kMaxSamples steps, which
  // needs one sample more, is already cut and warned about.
  if ((stop - start) / step >= kMaxSamples) {
    LogWarning(ZnxString("Animation of node ") + name + " is sampled over its first " + FormatInt(kMaxSamples) + " frames only");
  }
  std::vector<double> times;
  std::vector<ZnxAffineMatrix> matrices;
  std::vector<ZnxString> interpolations;
  // Both ends are included, since "t < stop + 1" is "t <= stop" in integer time. An interval from
  // 0 to one second at a thirtieth of a second per frame gives 31 samples when the stop falls on a
  // step.
  for (int64_t t = start; t < stop + 1 && int64_t(times.size()) < kMaxSamples; t += step) {
    times.push_back(ZnxTime(t).GetSecondDouble());
    matrices.push_back(LocalMatrix(node, ZnxTime(t)));
    interpolations.push_back("LINEAR");
  }
  // The sampled sources sit in a nested "animation" element, and every sample is joined linearly
  // to the next. The channel targets the "matrix" element under the node's id.
  _xmlNode* sampled = WriteElement(animation, "animation");
  const ZnxString input = name + "-Matrix-animation-input";
  const ZnxString output = name + "-Matrix-animation-output-transform";
  const ZnxString interpolation = name + "-Interpolations";
  const ZnxString samplerId = name + "-Matrix-animation-transform";
  WriteFloatSource(sampled, input.CStr(), {"TIME"}, times.data(), int32_t(times.size()), true);
  WriteAffineMatrixSource(sampled, output.CStr(), matrices.data(), int32_t(matrices.size()));
  WriteNameSource(sampled, interpolation.CStr(), interpolations, "name", true);
  _xmlNode* sampler = WriteElement(sampled, "sampler");
  WriteAttribute(sampler, "id", samplerId.CStr());
  WriteInput(sampler, "INPUT", input.CStr(), -1, -1);
  WriteInput(sampler, "OUTPUT", output.CStr(), -1, -1);
  WriteInput(sampler, "INTERPOLATION", interpolation.CStr(), -1, -1);
  _xmlNode* channel = WriteElement(sampled, "channel");
  WriteAttribute(channel, "source", MakeUrl(samplerId.CStr()).CStr());
  WriteAttribute(channel, "target", (NodeId(node) + "/matrix").CStr());
}

// Writes one curve as a nested "animation" with time, value, in-tangent, out-tangent and
// interpolation sources, a sampler and a channel. Source ids are "<base>-<target>-animation"
// followed by the role and the parameter, e.g. "Lamp-color-animation-inputR".
void ZnxColladaWriter::WriteCurveAnimation(_xmlNode* parent, const ZnxString& base, ZnxAnimCurve* curve,
                                           const char* target, const char* parameter, bool morph, bool divide) {
  if (!Exported(curve)) return;
  const ZnxString prefix = base + "-" + target + "-animation";
  // Morph weights and divided values go from percent to a fraction. Tangents are scaled by the
  // same factor so that they stay consistent with the values.
  const double scale = morph || divide ? 0.01 : 1.0;
  const int32_t keys = curve->KeyGetCount();
  std::vector<double> times, values, inTangents, outTangents;
  std::vector<ZnxString> interpolations;
  for (int32_t k = 0; k < keys; ++k) {
    const double t = curve->KeyGetTime(k).GetSecondDouble();
    times.push_back(t);
    values.push_back(double(curve->KeyGetValue(k)) * scale);
    double in = 0.0;
    double out = 0.0;
    // A tangent is the weight times the derivative times the length of the interval on its side,
    // in seconds. With keys at 0 and 0.5 s, and a right derivative of 2 with weight 1/3 at the
    // first key, its out-tangent is 1/3 × 2 × 0.5 ≈ 0.333. The first key's in-tangent and the last
    // key's out-tangent stay 0.
    if (k > 0) {
      in = double(curve->KeyGetLeftTangentWeight(k)) * curve->KeyGetLeftDerivative(k) *
           (t - curve->KeyGetTime(k - 1).GetSecondDouble());
    }
    if (k + 1 < keys) {
      out = double(curve->KeyGetRightTangentWeight(k)) * curve->KeyGetRightDerivative(k) *
            (curve->KeyGetTime(k + 1).GetSecondDouble() - t);
    }
    inTangents.push_back(in * scale);
    outTangents.push_back(out * scale);
    interpolations.push_back(Interpolation(curve->KeyGetInterpolation(k)));
  }
  _xmlNode* animation = WriteElement(parent, "animation");
  const std::vector<ZnxString> param{parameter};
  WriteFloatSource(animation, (prefix + "-input" + parameter).CStr(), {"TIME"}, times.data(), keys, true);
  WriteFloatSource(animation, (prefix + "-output" + parameter).CStr(), param, values.data(), keys, true);
  WriteFloatSource(animation, (prefix + "-intan" + parameter).CStr(), param, inTangents.data(), keys, true);
  WriteFloatSource(animation, (prefix + "-outtan" + parameter).CStr(), param, outTangents.data(), keys, true);
  WriteNameSource(animation, (prefix + "-interpolation" + parameter).CStr(), interpolations, "name", true);
  // Only the sampler id goes through UniqueId, so two curves with the same prefix and parameter
  // still get distinct samplers.
  const ZnxString samplerId = UniqueId(prefix + parameter);
  _xmlNode* sampler = WriteElement(animation, "sampler");
  WriteAttribute(sampler, "id", samplerId.CStr());
  WriteInput(sampler, "INPUT", (prefix + "-input" + parameter).CStr(), -1, -1);
  WriteInput(sampler, "OUTPUT", (prefix + "-output" + parameter).CStr(), -1, -1);
  WriteInput(sampler, "IN_TANGENT", (prefix + "-intan" + parameter).CStr(), -1, -1);
  WriteInput(sampler, "OUT_TANGENT", (prefix + "-outtan" + parameter).CStr(), -1, -1);
  WriteInput(sampler, "INTERPOLATION", (prefix + "-interpolation" + parameter).CStr(), -1, -1);
  _xmlNode* channel = WriteElement(animation, "channel");
  WriteAttribute(channel, "source", MakeUrl(samplerId.CStr()).CStr());
  ZnxString targetText = base + "/" + target;
  if (morph) {
    targetText = base + "-" + target + "(" + parameter + ")";
  } else if (*parameter) {
    targetText = targetText + "." + parameter;
  }
  WriteAttribute(channel, "target", targetText.CStr());
}
