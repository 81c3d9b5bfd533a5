// The document asset (axis system, unit, document information), the visual scene with its
// extensions, and the passes that wait until every node exists.

#include <vector>

#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/formats/collada/znx_collada_element.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_display_layer.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_system_unit_conversion.h"

using namespace ZnxColladaUtils;

// Copies the document's asset fields into the settings and the document info, either of which may
// be null and is then skipped. A repeated element overwrites the earlier value, and the result is
// always true.
bool ZnxColladaReader::ReadAsset(_xmlNode* asset, ZnxGlobalSettings* settings,
                                 ZnxDocumentInfo* info) {
  for (_xmlNode* child : ChildElements(asset)) {
    if (IsNamed(child, "up_axis")) {
      const ZnxString token = ElementToken(child);
      // An unrecognized token keeps this default, which is the same triple the Y_UP case sets, and
      // it is still applied to the settings after the warning.
      ZnxAxisSystem axes(2, 2, 0);
      if (token == "X_UP") {
        axes = ZnxAxisSystem(1, 2, 0);
      } else if (token == "Y_UP") {
        axes = ZnxAxisSystem(2, 2, 0);
      } else if (token == "Z_UP") {
        axes = ZnxAxisSystem(3, -2, 0);
      } else {
        LogWarning((ZnxString("Unrecognized up_axis value: ") + token).CStr());
      }
      if (settings) settings->SetAxisSystem(axes);
    } else if (IsNamed(child, "unit")) {
      if (settings) settings->SetSystemUnit(ReadUnit(child));
    } else if (IsNamed(child, "contributor")) {
      for (_xmlNode* field : ChildElements(child)) {
        // Without document info the contributor's fields are not read, and only author and
        // comments are taken from it.
        if (!info) break;
        if (IsNamed(field, "author")) info->mAuthor = ElementToken(field);
        if (IsNamed(field, "comments")) info->mComment = ElementToken(field);
      }
    } else if (info && IsNamed(child, "title")) {
      info->mTitle = ElementToken(child);
    } else if (info && IsNamed(child, "subject")) {
      info->mSubject = ElementToken(child);
    } else if (info && IsNamed(child, "keywords")) {
      info->mKeywords = ElementToken(child);
    } else if (info && IsNamed(child, "revision")) {
      info->mRevision = ElementToken(child);
    }
  }
  return true;
}

// Returns false only for a null scene. Top-level nodes are attached under the root and extra
// techniques are dispatched by profile. Unknown children are logged as errors without stopping the
// read.
bool ZnxColladaReader::ReadVisualScene(_xmlNode* visualScene, ZnxScene* scene) {
  if (!scene) return false;
  const ZnxString id = GetAttribute(visualScene, "id");
  SetNameAndColladaId(scene, GetAttribute(visualScene, "name").CStr(), id.CStr());
  ZnxSystemUnit fileUnit;
  // The file's unit comes from the file-wide settings when present, else from the scene's
  // settings, else it stays default-constructed; the visual scene's own asset unit may replace it
  // below.
  if (mFileGlobalSettings) {
    fileUnit = mFileGlobalSettings->GetSystemUnit();
  } else if (ZnxGlobalSettings* settings = scene->GetGlobalSettings()) {
    fileUnit = settings->GetSystemUnit();
  }
  ZnxSystemUnit unit = fileUnit;
  ZnxNode* root = scene->GetRootNode();
  for (_xmlNode* child : ChildElements(visualScene)) {
    if (IsNamed(child, "node")) {
      if (ZnxNode* node = ReadNode(child); node && root) root->AddChild(node);
    } else if (IsNamed(child, "extra")) {
      std::vector<_xmlNode*> techniques;
      CollectChildElements(child, "technique", techniques);
      for (_xmlNode* technique : techniques) {
        const ZnxString profile = GetAttribute(technique, "profile");
        if (profile == "VEP3D") {
          ReadVep3dExtension(technique, scene);
        } else if (profile == "FCOLLADA") {
          ReadFColladaSceneExtension(technique, scene);
        } else if (profile == "PRUV") {
          ReadPruvSceneExtension(technique);
        } else {
          LogWarning((ZnxString("The unsupported technique element with profile ") +
                      Quote(profile.CStr()) + " in visual_scene element " + Quote(id.CStr()))
                         .CStr());
        }
      }
    } else if (IsNamed(child, "asset")) {
      if (_xmlNode* unitElement = FindChildElement(child, "unit")) unit = ReadUnit(unitElement);
    } else {
      LogError((ZnxString("Structure ") + NameOf(child) + " unknown").CStr());
    }
  }
  // Skins bind joints, which must all exist first.
  const std::map<std::string, _xmlNode*> skins = mPendingSkins;
  // The loop walks a copy of mPendingSkins, so BuildSkin may change the member map without
  // invalidating the iteration.
  for (const auto& [controller, skin] : skins) BuildSkin(skin);
  // Look-at targets are resolved by id only now that every node is registered; an id with no node
  // leaves that node without a target.
  for (const auto& [node, target] : mLookAtTargets) {
    const auto found = mNodesById.find(target);
    if (found != mNodesById.end()) node->SetTarget(found->second);
  }
  // Runs last, after skins and targets are resolved, so the conversion sees the finished tree;
  // with no unit in the visual scene's asset, unit equals fileUnit and nothing is converted.
  if (unit != fileUnit && root) ZnxConvertNodeTree(fileUnit, root, unit);
  return true;
}

bool ZnxColladaReader::ReadVep3dExtension(_xmlNode* technique, ZnxScene* scene) {
  ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  for (_xmlNode* child : ChildElements(technique)) {
    if (!IsNamed(child, "frame_rate")) {
      LogWarning((ZnxString("The unsupported element in visual_scene VEP3D extension: ") +
                  Quote(NameOf(child)))
                     .CStr());
      continue;
    }
    const double rate = ElementNumber(child);
    // The rate is matched against the known time modes with a tolerance of 1e-8. A result of 0 or
    // the custom mode stores the rate as the custom frame rate and selects the custom mode.
    int32_t mode = ZnxTime::TimeModeFromFrameRate(rate, 1e-8);
    if (mode == 0 || mode == ZnxTime::kCustomMode) {
      if (settings) settings->SetCustomFrameRate(rate);
      mode = ZnxTime::kCustomMode;
    }
    if (settings) settings->SetTimeMode(mode);
  }
  return true;
}

bool ZnxColladaReader::ReadFColladaSceneExtension(_xmlNode* technique, ZnxScene* scene) {
  ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  for (_xmlNode* child : ChildElements(technique)) {
    const bool start = IsNamed(child, "start_time");
    if (!start && !IsNamed(child, "end_time")) {
      LogWarning((ZnxString("The unsupported element in visual_scene FCOLLADA extension: ") +
                  Quote(NameOf(child)))
                     .CStr());
      continue;
    }
    // Without settings the elements are still checked, so unsupported ones are warned about, but
    // nothing is stored.
    if (!settings) continue;
    ZnxTime time;
    time.SetSecondDouble(ElementNumber(child));
    // Each element changes only its own end of the current default span, so start_time and
    // end_time may come in either order; both values are seconds.
    ZnxTimeSpan span = settings->GetTimelineDefaultTimeSpan();
    if (start) {
      span.SetStart(time);
    } else {
      span.SetStop(time);
    }
    settings->SetTimelineDefaultTimeSpan(span);
  }
  return true;
}

bool ZnxColladaReader::ReadPruvSceneExtension(_xmlNode* technique) {
  for (_xmlNode* child : ChildElements(technique)) {
    if (!IsNamed(child, "layer")) {
      LogWarning((ZnxString("The unsupported element in visual_scene PRUV extension: ") +
                  Quote(NameOf(child)))
                     .CStr());
      continue;
    }
    const ZnxString name = GetAttribute(child, "name");
    // Layers without a name are skipped, as is every layer when the reader has no scene.
    if (name.IsEmpty() || !mScene) continue;
    ZnxDisplayLayer* layer = ZnxDisplayLayer::Create(mScene, name.CStr());
    if (!layer) continue;
    ZnxColladaText text(child);
    const char* cursor = text.GetText();
    ZnxString nodeId;
    // The layer's text is read token by token as node ids, and ids that match no read node are
    // skipped silently.
    while (cursor && ParseToken(cursor, nodeId, &cursor)) {
      const auto found = mNodesById.find(nodeId.CStr());
      if (found != mNodesById.end()) layer->AddMember(found->second);
    }
  }
  return true;
}
