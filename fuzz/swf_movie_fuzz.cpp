// libFuzzer target of the UI kit's movie loader: the input goes to the loader as a byte block
// (with zlib support, waiting for completion), then the header check runs again over it and
// every tag is walked, nested tags of DefineSprite included, with the stream's record readers
// and a MemoryBitReader run over each body.

#include "uikit/kernel/loader.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/memory_bit_reader.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_header.h"
#include "uikit/orl/stream.h"

#include <cstddef>
#include <cstdint>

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  gZlib = new ZlibSupport;
  gLoader = new Loader(nullptr, gZlib);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Orl::LoaderImpl* impl = gLoader->GetLoaderImpl();
  auto* states = new Orl::LoadStates(impl);
  Orl::MovieDefImpl* def = impl->CreateMovieFromBytes(states, data, size, Orl::LoaderImpl::Load_WaitCompletion,
                                                        nullptr, 0);
  if (def) {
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
