/*
 * Implements the writer base: defaults for the optional operations, plus helpers that every writer
 * shares. The plug-in helpers get the manager's plug-in list and walk it in order.
 * PluginsWriteBegin and PluginsWriteEnd notify each plug-in, and WritePluginParameters serializes
 * each plug-in's parameters through the virtual WriteObjectProperties. The tree helpers walk node
 * children: one follows the first child down a single-child chain under a step limit, and the
 * other recurses through its own virtual operation so that an override sees every node.
 */
#include "sdk/io/znx_format_writer.h"

#include <cstring>

#include "sdk/foundation/znx_array.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_object_id.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_plugin.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

ZnxFormatWriter::ZnxFormatWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : mStatus(status), mManager(manager), mId(id) {}

ZnxFormatWriter::~ZnxFormatWriter() = default;

bool ZnxFormatWriter::FileCreate(ZnxUserStream*, void*) { return false; }

void ZnxFormatWriter::WriteObjectProperties(ZnxObject*) {}

ZnxNode* ZnxFormatWriter::FindSelectedChainNode(ZnxScene* scene) {
  ZnxNode* root = scene ? scene->GetRootNode() : nullptr;
  // Only a root with exactly one child starts a chain.
  if (!root || root->GetChildCount() != 1) return nullptr;
  // Bounded by the number of live objects, so a looped chain from a file still ends.
  int64_t steps = mManager ? int64_t{mManager->GetObjectCount()} + 1 : (int64_t{1} << 24);
  for (ZnxNode* node = root->GetChild(0); node && steps-- > 0; node = node->GetChild(0)) {
    if (node->GetSelected()) return node;
    // A fork or a leaf ends the chain. For root→a→b→c with only c selected the result is c, but if
    // b also has a second child the walk stops at b and returns null.
    if (node->GetChildCount() != 1) return nullptr;
  }
  return nullptr;
}

void ZnxFormatWriter::PluginsWriteBegin(ZnxScene* scene) {
  if (!mManager) return;
  ZnxArray<ZnxPlugin*> plugins;
  mManager->GetPlugins(plugins);
  for (ZnxPlugin* plugin : plugins) plugin->OnWriteBegin(scene);
}

void ZnxFormatWriter::PluginsWriteEnd(ZnxScene* scene) {
  if (!mManager) return;
  ZnxArray<ZnxPlugin*> plugins;
  mManager->GetPlugins(plugins);
  for (ZnxPlugin* plugin : plugins) plugin->OnWriteEnd(scene);
}

void ZnxFormatWriter::WritePluginParameters(ZnxFieldStream* stream, bool writeIdentity) {
  if (!mManager || !stream) return;
  ZnxArray<ZnxPlugin*> plugins;
  mManager->GetPlugins(plugins);
  for (ZnxPlugin* plugin : plugins) {
    const ZnxPluginDefinition& definition = plugin->GetDefinition();
    // A plug-in named Hair, for example, gets a temporary object named "Hair Parameters".
    ZnxString objectName = definition.mName;
    objectName += " Parameters";
    ZnxObject* parameters = ZnxObject::Create(mManager, objectName.CStr());
    // A plug-in whose object cannot be created writes no field, and the remaining plug-ins still
    // write theirs.
    if (!parameters) continue;
    plugin->OnWriteParameters(parameters);
    stream->BeginField("PluginParameters");
    if (writeIdentity) stream->WriteInt64(ZnxNativeObjectId(parameters));
    stream->WriteString(definition.mName.CStr());
    stream->WriteString(definition.mVersion.CStr());
    stream->BeginBlock();
    // The default writes nothing, so a writer that does not override it produces an empty block.
    WriteObjectProperties(parameters);
    stream->EndBlock();
    stream->EndField();
    // The object exists only for this one field and is destroyed after it is written.
    parameters->Destroy();
  }
}

bool ZnxFormatWriter::FindNodeNamesWithBlanks(ZnxNode* node, ZnxString& text) {
  if (!node) return true;
  bool clean = true;
  const char* name = node->GetName();
  if (name && std::strpbrk(name, " \t\n")) {
    text += "\n    ";
    text += name;
    clean = false;
  }
  const int32_t count = node->GetChildCount();
  for (int32_t i = 0; i < count; ++i) {
    // The walk goes on past a match, so every offending name in the tree is listed, in pre-order.
    if (!FindNodeNamesWithBlanks(node->GetChild(i), text)) clean = false;
  }
  return clean;
}

ZnxIOSettings* ZnxFormatWriter::GetIOSettings() { return mIOSettings; }

void ZnxFormatWriter::SetIOSettings(ZnxIOSettings* settings) { mIOSettings = settings; }

void ZnxFormatWriter::SetProgress(ZnxProgress*) {}

bool ZnxFormatWriter::SupportsStreams() const { return false; }

bool ZnxFormatWriter::SetVersionName(const char* name) {
  // A null name is stored as the empty string.
  mVersionName = name ? name : "";
  return true;
}

bool ZnxFormatWriter::IsBuiltIn() const {
  const ZnxIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
  return registry && registry->IsBuiltInWriter(mId);
}
