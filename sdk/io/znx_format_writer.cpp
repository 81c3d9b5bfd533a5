#include "sdk/io/znx_format_writer.h"

#include <cstring>

#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"

ZnxFormatWriter::ZnxFormatWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : mStatus(status), mManager(manager), mId(id) {}

ZnxFormatWriter::~ZnxFormatWriter() = default;

bool ZnxFormatWriter::FileCreate(ZnxUserStream*, void*) { return false; }

void ZnxFormatWriter::WriteObjectProperties(ZnxObject*) {}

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
    if (!FindNodeNamesWithBlanks(node->GetChild(i), text)) clean = false;
  }
  return clean;
}

ZnxIOSettings* ZnxFormatWriter::GetIOSettings() { return mIOSettings; }

void ZnxFormatWriter::SetIOSettings(ZnxIOSettings* settings) { mIOSettings = settings; }

void ZnxFormatWriter::SetProgress(ZnxProgress*) {}

bool ZnxFormatWriter::SupportsStreams() const { return false; }

bool ZnxFormatWriter::SetVersionName(const char* name) {
  mVersionName = name ? name : "";
  return true;
}

bool ZnxFormatWriter::IsBuiltIn() const {
  const ZnxIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
  return registry && registry->IsBuiltInWriter(mId);
}
