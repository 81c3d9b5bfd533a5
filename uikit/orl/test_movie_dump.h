#pragma once
// Test support: a loaded movie as stable text, for tests that compare what the loader made
// against what a movie holds. The header in the line format of testdata/swf_walk.py, the tag
// records as the Stream walks them, then frames, labels and the character table by id and kind.

#include "uikit/kernel/stream.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_header.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace Calyxa::Testing {

// "header MAGIC VERSION LENGTH XMIN XMAX YMIN YMAX RATE COUNT": the magic from the header flags,
// the rate as its 8.8 fixed-point word.
inline std::string DumpMovieHeader(const Orl::MovieHeaderInfo& header) {
  const bool compressed = header.Flags & Orl::MovieHeaderInfo::Flag_Compressed;
  const bool own = header.Flags & Orl::MovieHeaderInfo::Flag_OwnFormat;
  const char* magic = own ? (compressed ? "CZL" : "ORL") : (compressed ? "CWS" : "FWS");
  char line[160];
  std::snprintf(line, sizeof(line), "header %s %d %u %.0f %.0f %.0f %.0f %u %u\n", magic, header.Version,
                header.FileLength, header.FrameRect.x1, header.FrameRect.x2, header.FrameRect.y1, header.FrameRect.y2,
                unsigned(header.FrameRate * 256.0f + 0.5f), header.FrameCount);
  return line;
}

// "tag TYPE OFFSET LENGTH DATAOFFSET" for every tag from the stream's position up to an End tag
// or the end of the data; offsets count in the uncompressed file (a compressed body's stream
// counts from the byte after the 8-byte header).
inline std::string DumpTagWalk(Orl::Stream* stream, const Orl::MovieBodyInfo& body, bool compressed) {
  const int32_t shift = compressed ? 8 : 0;
  std::string text;
  while (stream->GetPosition() < body.DataEnd) {
    Orl::TagInfo tag;
    stream->ReadTagHeader(&tag);
    char line[96];
    std::snprintf(line, sizeof(line), "tag %u %d %u %d\n", tag.TagType, tag.TagOffset + shift, tag.TagLength,
                  tag.TagDataOffset + shift);
    text += line;
    stream->CloseTag();
    if (tag.TagType == Orl::Tag_End) break;
  }
  return text;
}

// The header check over the bytes, then the walk of their tags; "" when the check fails.
inline std::string DumpMovieBytes(File* file, ZlibSupport* zlib) {
  Orl::Stream stream(nullptr, nullptr);
  Orl::MovieHeaderInfo header;
  Orl::MovieBodyInfo body;
  if (!Orl::ReadMovieHeader(&stream, &header, &body, file, nullptr, zlib, nullptr, false)) return "";
  // The exporter information was read with the header: its tag is walked too.
  const bool compressed = header.Flags & Orl::MovieHeaderInfo::Flag_Compressed;
  if (header.Flags & Orl::MovieHeaderInfo::Flag_OwnFormat) {
    Orl::RectF rect;
    stream.SetPosition(compressed ? 0 : body.DataStart + 8);
    stream.ReadRect(&rect);
    stream.ReadU32();
  }
  return DumpMovieHeader(header) + DumpTagWalk(&stream, body, compressed);
}

// Frames (with the count of execute tags each holds), labels, scenes, exports, the character
// table by id and kind, and the bind state of a loaded definition.
inline std::string DumpMovieDef(Orl::MovieDefImpl* movieDef) {
  Orl::MovieDataDef* dataDef = movieDef->GetDataDef();
  Orl::MovieLoadData* data = dataDef->GetLoadData();
  std::string text = DumpMovieHeader(dataDef->GetHeader());
  char line[200];
  std::snprintf(line, sizeof(line), "attributes 0x%X\nframes %u loaded %u state %d bound %u bind 0x%X\n",
                dataDef->GetFileAttributes(), dataDef->GetFrameCount(), data->GetLoadedFrames(), data->GetLoadState(),
                movieDef->GetLoadingFrame(), movieDef->GetBindState());
  text += line;
  for (uint32_t frame = 0; frame < data->GetPlaylistSize(); ++frame) {
    Orl::FrameTagList init;
    dataDef->GetInitActions(frame, &init);
    std::snprintf(line, sizeof(line), "frame %u tags %u init %u\n", frame, dataDef->GetPlaylist(frame).Count,
                  init.Count);
    text += line;
  }
  for (uint32_t frame = 0; frame < dataDef->GetFrameCount(); ++frame) {
    ArrayBuf<String> labels;
    if (!dataDef->GetFrameLabels(frame, &labels)) continue;
    std::vector<std::string> names;
    for (size_t i = 0; i < labels.GetSize(); ++i) names.push_back(labels[i].ToCStr());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) text += "label " + std::to_string(frame) + " " + name + "\n";
  }
  uint32_t sceneCount = 0;
  Orl::SceneInfo* scenes = dataDef->GetScenes(&sceneCount);
  for (uint32_t i = 0; i < sceneCount; ++i) {
    std::snprintf(line, sizeof(line), "scene %s offset %u frames %u", scenes[i].Name.ToCStr(), scenes[i].Offset,
                  scenes[i].FrameCount);
    text += line;
    for (size_t j = 0; j < scenes[i].Labels.GetSize(); ++j) {
      text += " " + std::string(scenes[i].Labels[j].Name.ToCStr()) + "@" + std::to_string(scenes[i].Labels[j].Frame);
    }
    text += "\n";
  }
  auto describe = [&](const Orl::ResourceHandle& handle) {
    if (handle.IsIndex()) {
      std::snprintf(line, sizeof(line), "binding %u", handle.GetBindingIndex());
    } else if (Orl::Resource* resource = handle.GetResource()) {
      const uint32_t type = resource->GetResourceTypeCode();
      const uint32_t kind =
          (type & Orl::ResourceType_CharacterDefBit) ? static_cast<Orl::CharacterDef*>(resource)->GetCharacterKind() : 0;
      std::snprintf(line, sizeof(line), "type 0x%04X kind %u", type, kind);
    } else {
      std::snprintf(line, sizeof(line), "none");
    }
    return std::string(line);
  };
  std::vector<std::string> exports;
  data->VisitExports([&](const String& name, const Orl::ResourceHandle& handle) {
    exports.push_back("export " + std::string(name.ToCStr()) + " " + describe(handle) + "\n");
  });
  std::sort(exports.begin(), exports.end());
  for (const std::string& e : exports) text += e;
  std::vector<std::string> resources;
  data->VisitResources([&](uint32_t id, const Orl::ResourceHandle& handle) {
    char head[32];
    std::snprintf(head, sizeof(head), "resource 0x%05X ", id);
    resources.push_back(head + describe(handle) + "\n");
  });
  std::sort(resources.begin(), resources.end());
  for (const std::string& r : resources) text += r;
  return text;
}

}  // namespace Calyxa::Testing
