// libFuzzer target of the UI kit's movie loader: the input goes to the loader as a byte block
// (with zlib support and the ActionScript 3 support, waiting for completion), which loads and
// binds it; then every shape of the movie has its bounds computed and its paths walked, and the
// binding's lookups run over every character, every static text definition made into a static
// text's lines and every text field definition into a text field. The header check then runs again over the bytes
// and every tag is walked, nested tags of DefineSprite included, with the stream's record
// readers and a MemoryBitReader run over each body. Every stored place tag, of the root and of
// every sprite, is unpacked, and a timeline snapshot over all frames is replayed into a
// container that does nothing.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/stream.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/display/display_list_tags.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/display/timeline_container.h"
#include "uikit/orl/display/timeline_snapshot.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/memory_bit_reader.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_header.h"
#include "uikit/orl/shape/shape_character_def.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/static_text_character.h"
#include "uikit/orl/text/text_character.h"
#include "uikit/orl/text/text_field.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Calyxa;

namespace {

Loader* gLoader = nullptr;
ZlibSupport* gZlib = nullptr;

constexpr uint32_t kDefineSprite = 39;
constexpr uint32_t kMaxTags = 100000;

// Runs the record readers over one tag body, from the stream and from a copy in memory.
void FuzzTagBody(Orl::Stream* stream, const Orl::TagInfo& tag) {
  uint8_t body[1024];
  const uint32_t length = tag.TagLength < sizeof(body) ? tag.TagLength : uint32_t(sizeof(body));
  stream->ReadToBuffer(body, int32_t(length));
  Orl::MemoryBitReader bits(body, length);
  Render::Matrix2x4 matrix;
  Render::Cxform cxform;
  String text;
  bits.ReadU16();
  bits.ReadMatrix(&matrix);
  bits.ReadCxformRgba(&cxform);
  bits.ReadString(&text);
  bits.ReadCxformRgb(&cxform);
  for (unsigned n = 0; n <= 32 && !bits.IsPastEnd(); n += 7) bits.ReadSInt(n);

  stream->SetPosition(tag.TagDataOffset);
  Orl::RectF rect;
  stream->ReadRect(&rect);
  stream->ReadMatrix(&matrix);
  stream->ReadCxformRgba(&cxform);
  stream->ReadEncodedU32();
  stream->ReadString(&text);
  stream->ReadStringWithLength(&text);
  stream->ReadRgba();
  stream->ReadFloat();
}

void FuzzWalk(Orl::Stream* stream, int32_t end, unsigned depth, uint32_t* budget) {
  while (stream->GetPosition() < end && *budget > 0) {
    --*budget;
    Orl::TagInfo tag;
    const uint32_t type = stream->ReadTagHeader(&tag);
    if (type == kDefineSprite && depth == 0) {
      stream->ReadU16();  // id
      stream->ReadU16();  // frames
      FuzzWalk(stream, tag.TagDataOffset + int32_t(tag.TagLength), depth + 1, budget);
    } else {
      FuzzTagBody(stream, tag);
    }
    stream->CloseTag();
    if (type == Orl::Tag_End) break;
  }
}

class NullContainer : public Orl::TimelineContainer {
 public:
  void AddDisplayObject(const Orl::PlaceData&, const char*, void*, int32_t, uint32_t) override {}
  void MoveDisplayObject(const Orl::PlaceData&) override {}
  void ReplaceDisplayObject(const Orl::PlaceData&, const char*, void*) override {}
  void RemoveDisplayObject(int32_t, uint32_t) override {}
  float GetBackgroundAlpha() const override { return 1.0f; }
  bool IsBackgroundSet() const override { return false; }
  void SetBackgroundColor(uint32_t) override {}
};

// Unpacks every place tag of the frames, then replays a snapshot of all of them.
template <typename Playlist>
void FuzzTimeline(Playlist&& playlist, uint32_t frames) {
  for (uint32_t f = 0; f < frames; ++f) {
    const Orl::FrameTagList list = playlist(f);
    for (uint32_t i = 0; i < list.Count; ++i) {
      if (auto* place = dynamic_cast<Orl::PlaceTag*>(list.Tags[i])) {
        Orl::PlaceData data;
        place->Unpack(&data);
        place->GetPlaceFlags();
      }
    }
  }
  Orl::TimelineSnapshot snapshot;
  if (frames > 0) snapshot.MakeSnapshotFrom(playlist, 0, frames - 1);
  NullContainer container;
  snapshot.ExecuteSnapshot(&container);
}

// Bounds and paths of every shape; every character looked up through the binding.
void FuzzBoundMovie(Orl::MovieDefImpl* def) {
  std::vector<uint32_t> ids;
  def->GetDataDef()->GetLoadData()->VisitResources([&](uint32_t id, const Orl::ResourceHandle&) { ids.push_back(id); });
  for (uint32_t id : ids) {
    Orl::CharacterLookup found;
    if (!def->LookupCharacter(id, &found) || !found.Def) continue;
    if (found.Def->GetResourceTypeCode() == Orl::ResourceType_SpriteDef) {
      auto* sprite = static_cast<Orl::SpriteDef*>(found.Def);
      FuzzTimeline([sprite](uint32_t f) { return sprite->GetPlaylist(f); }, sprite->GetFrameTableSize());
      continue;
    }
    if (found.Def->GetResourceTypeCode() == Orl::ResourceType_TextDef) {
      auto* text = new Orl::StaticTextCharacter(static_cast<Orl::TextCharacter*>(found.Def),
                                                found.Owner ? found.Owner : def, nullptr, nullptr, int32_t(id));
      text->Release();
      continue;
    }
    if (found.Def->GetResourceTypeCode() == Orl::ResourceType_EditTextDef) {
      auto* field = new Orl::TextField(static_cast<Orl::EditTextChar*>(found.Def), found.Owner ? found.Owner : def,
                                       nullptr, nullptr, int32_t(id));
      field->OnLoaded();
      field->GetText(true);
      field->Release();
      continue;
    }
    if (found.Def->GetResourceTypeCode() != Orl::ResourceType_ShapeDef) continue;
    const Orl::ShapeData* shape = static_cast<Orl::ShapeCharacterDef*>(found.Def)->GetShape();
    Orl::ComputeBounds(*shape);
    Orl::ShapePathState state;
    float start[2], coords[4];
    uint32_t styles[3];
    while (shape->ReadPathInfo(&state, start, styles) != Orl::ShapeData::Path_End) {
      while (shape->ReadEdge(&state, coords) != Orl::ShapeData::Edge_End) {
      }
    }
  }
  Orl::MovieDataDef* data = def->GetDataDef();
  FuzzTimeline([data](uint32_t f) { return data->GetPlaylist(f); }, data->GetLoadingFrame());
  if (Orl::FontResource* font = def->GetFontResource("Arial", 0, nullptr)) font->Release();
  if (Orl::Resource* exported = def->GetResource("Main")) exported->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  gZlib = new ZlibSupport;
  gLoader = new Loader(nullptr, gZlib);
  auto* as3 = new Orl::AS3::AS3Support;
  gLoader->SetState(State_AS3Support, as3);
  as3->Release();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  Orl::LoaderImpl* impl = gLoader->GetLoaderImpl();
  auto* states = new Orl::LoadStates(impl);
  Orl::MovieDefImpl* def = impl->CreateMovieFromBytes(states, data, size, 0,
                                                        nullptr, 0);
  if (def) {
    FuzzBoundMovie(def);
    int32_t frame = 0;
    def->GetFrameRect();
    def->GetDataDef()->GetLabeledFrame("2", &frame, true);
    def->WaitForLoadFinish(false);
    def->Release();
  }
  states->Release();

  File* file = new MemoryFile("fuzz", data, int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
  Orl::Stream stream(nullptr, nullptr);
  Orl::MovieHeaderInfo header;
  Orl::MovieBodyInfo body;
  if (Orl::ReadMovieHeader(&stream, &header, &body, file, nullptr, gZlib, nullptr, false)) {
    uint32_t budget = kMaxTags;
    FuzzWalk(&stream, body.DataEnd, 0, &budget);
  }
  stream.ShutDown();
  file->Release();
  return 0;
}
