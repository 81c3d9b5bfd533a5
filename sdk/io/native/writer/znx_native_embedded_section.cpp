// The "Embedding" section of a 7.x file: the files the scene's URL properties name, stored
// inside the file with the objects and properties that use them. Files come only from the
// folder of the file being written, its media folder and the scene's own folders and their
// media folders, never from anywhere else a property may point.

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/writer/znx_native_embedded_collector.h"
#include "sdk/io/native/writer/znx_native_embedded_sources.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_scene.h"

void ZnxNativeWriterB::CollectSkippedProperties(const ZnxProperty& property, std::set<std::string>& names) {
  // Iterative: option trees come from settings files.
  std::vector<ZnxProperty> pending{property};
  for (int32_t visited = 0; !pending.empty() && visited < 100000; ++visited) {
    ZnxProperty next = pending.back();
    pending.pop_back();
    if (!next.IsValid()) continue;
    const ZnxString text = next.GetString();
    if (!text.IsEmpty()) names.insert(text.CStr());
    for (ZnxProperty child = next.GetChild(); child.IsValid(); child = child.GetNextSibling()) pending.push_back(child);
  }
}

bool ZnxNativeWriterB::WriteEmbeddedFiles(ZnxScene* scene) {
  ZnxNativeWriterBCore& c = *mCore;
  ZnxFieldStream* s = c.mStream;
  if (!scene || !s || !s->IsBinary() || !c.Option("EMBEDDED", false)) return true;
  const ZnxString& output = c.mOutputPath;
  if (output.IsEmpty()) return true;  // a user stream has no media folder
  std::set<std::string> skipped;
  if (c.mIOSettings)
    CollectSkippedProperties(c.mIOSettings->GetOption(ZnxNativeOptionPath("Embedded_Skipped_Properties").CStr()),
                             skipped);
  const ZnxString full = ZnxPathUtils::Resolve(output.CStr());
  const ZnxString mediaFolder = ZnxPathUtils::ChangeExtension(full.CStr(), ".znm");
  // Paths are made relative to the folder itself, not to the folder it sits in.
  ZnxString mediaFolderSlash = mediaFolder;
  mediaFolderSlash += '/';
  std::vector<std::string> allowed{ZnxPathUtils::GetFolderName(full.CStr()).CStr(), mediaFolder.CStr()};
  const ZnxXRefDocumentFolders folders = ZnxXRefDocumentFolders::FromDocument(scene);
  for (const ZnxString* folder : {&folders.mDocument, &folders.mDocumentMedia, &folders.mSource, &folders.mSourceMedia})
    if (!folder->IsEmpty()) allowed.emplace_back(folder->CStr());

  ZnxEmbeddedFileCollector collector(mManager, "", skipped, allowed);
  collector.ProcessCollection(scene);
  if (collector.GetFiles().empty()) return true;

  s->BeginField("Embedding");
  s->BeginBlock();
  ZnxEmbeddedNameSet used;
  const int64_t rawLimit = s->GetRawSizeLimit() > 0 ? s->GetRawSizeLimit() : ZnxNativeFileSource::kBufferSize;
  for (const auto& [path, entry] : collector.GetFiles()) {
    s->BeginField("File");
    s->BeginBlock();
    const ZnxString name = MakeUniqueEmbeddedName(
        MakeEmbeddedFileName(entry.mUrl.CStr(), mediaFolderSlash.CStr(), path.c_str()), used);
    used.insert(name);
    s->WriteStringField("Filename", name.CStr());
    s->WriteStringField("Original", ZnxPathUtils::GetRelativeFilePath(mediaFolderSlash.CStr(), path.c_str()).CStr());
    ZnxFile file;
    if (file.Open(path.c_str(), 1, true)) {
      file.Seek(0, SEEK_END);
      const int64_t size = file.Tell();
      file.Seek(0, SEEK_SET);
      // The count is a 32-bit value in the file; larger files cannot be stored.
      if (size >= 0 && size <= INT32_MAX) {
        s->BeginField("Content");
        s->WriteInt(static_cast<int32_t>(size));
        s->BeginBlock();
        ZnxNativeFileSource source(&file, size);
        const void* chunk = nullptr;
        int64_t length = 0;
        if (size > 0) s->BeginField("BinaryData");
        while (source.GetNextChunk(&chunk, &length, rawLimit)) s->WriteRaw(chunk, length);
        if (size > 0) s->EndField();
        s->EndBlock();
        s->EndField();
      }
      file.Close();
    }
    s->BeginField("Consumers");
    s->BeginBlock();
    for (const auto& [owner, uses] : entry.mConsumers) {
      for (const auto& [propertyName, part] : uses) {
        s->BeginField("Consumer");
        s->WriteInt64(c.GetObjectId(owner));
        s->WriteString(propertyName.c_str());
        s->WriteInt(part);
        s->EndField();
      }
    }
    s->EndBlock();
    s->EndField();
    s->EndBlock();
    s->EndField();
  }
  s->EndBlock();
  s->EndField();
  return !SectionFailed();
}
