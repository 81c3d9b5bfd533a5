// libFuzzer target: arbitrary bytes as an IFF chunk file in a memory stream, in both builds (8-
// and 16-byte headers), walked by the chunk reader: groups entered and ended, chunks read in
// place, read in part, skipped or read whole, and whole groups skipped.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/cache/iff/iff_stream.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

template <class S>
void Walk(std::vector<uint8_t> bytes, uint8_t choices) {
  using Size = typename S::Width::Size;
  S* s = IffOpenMemory<S>(bytes.data(), bytes.size(), "r");
  if (!s) return;
  uint32_t turn = choices;
  for (int step = 0; step < 4096; ++step) {
    IffTag id = 0;
    IffTag type = 0;
    Size size = 0;
    const int result = IffReadChunkHeader(s, &id, &size);
    turn = turn * 1103515245u + 12345u;
    if (result == 31) {
      if ((turn >> 16) % 5 == 0) {
        if (IffEndReadChunk(s) != 0 || IffSkipChunkData(s) != 0) break;
      } else if (IffReadGroupHeader(s, &id, &type) != 0) {
        break;
      }
    } else if (result == 0) {
      switch ((turn >> 16) % 4) {
        case 0: IffReadChunkDataInPlace(s, static_cast<typename S::Width::Offset>(size & 0xFFFF)); break;
        case 1: {
          uint8_t part[32];
          IffReadChunkBytes(s, part, sizeof part);
          break;
        }
        case 2: break;
        default: IffSeek(s, 3, 1); break;
      }
      if (IffEndReadChunk(s) != 0) break;
    } else if (result == 1 && s->current != &s->root) {
      if (IffEndReadGroup(s) != 0) break;
    } else {
      break;
    }
  }
  IffClose(s);
  // The same bytes once more, skipping the first group whole and reading what follows.
  S* again = IffOpenMemory<S>(bytes.data(), bytes.size(), "r");
  if (!again) return;
  IffSkipGroup(again);
  IffTag id = 0;
  Size size = 0;
  if (void* block = IffReadChunkAlloc(again, &id, &size)) ZnxFree(block);
  IffClose(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  if (data[0] & 1)
    Walk<IffStream8>(bytes, data[0]);
  else
    Walk<IffStream>(bytes, data[0]);
  return 0;
}
