#pragma once
// Seeds of the IFF stream target, written by the corpus writer with the stream layer's own
// writer: files of both builds, sizes patched on files and streamed through a pipe. The first
// byte picks the build (bit 0 set: 16-byte headers). tools/fuzz.sh adds the Python fixtures.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "fuzz/cache_seeds.h"
#include "sdk/cache/iff/iff_stream.h"

namespace IffSeeds {

template <class S>
void WriteSample(S* s, bool wide) {
  const IffTag group = wide ? IffMakeTag('F', 'O', 'R', '8') : IffMakeTag('F', 'O', 'R', '4');
  IffBeginGroup(s, wide ? IffMakeTag('C', 'A', 'T', '8') : IffMakeTag('C', 'A', 'T', '4'), IffMakeTag('C', 'A', 'C', 'H'));
  IffBeginGroup(s, group, IffMakeTag('P', 'V', 'C', 'H'));
  IffWriteChunk(s, IffMakeTag('T', 'I', 'M', 'E'), 4, "\0\0\0\xFA");
  IffWriteChunk(s, IffMakeTag('C', 'H', 'N', 'M'), 7, "points");
  IffBeginChunk(s, IffMakeTag('D', 'V', 'C', 'A'), -1);
  IffWriteChunkBytes(s, "0123456789abcdefghijklmn", 24);
  IffEndChunk(s);
  IffEndGroup(s);
  IffEndGroup(s);
}

template <class S>
std::string FileSeed(const std::string& scratch, bool wide) {
  const std::string path = scratch + "/seed.iff";
  S* s = IffOpen<S>(path.c_str(), "w");
  if (!s) return {};
  WriteSample(s, wide);
  return IffClose(s) == 0 ? std::string(1, wide ? '\1' : '\0') + CacheSeeds::ReadBack(path) : std::string();
}

template <class S>
std::string PipeSeed(const std::string& scratch, bool wide) {
  const std::string path = scratch + "/seed.fifo";
  if (mkfifo(path.c_str(), 0600) != 0) return {};
  std::string bytes;
  std::thread reader([&] {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char block[4096];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, block, sizeof block)) > 0) bytes.append(block, size_t(n));
    if (fd >= 0) close(fd);
  });
  S* s = IffOpenFile<S>(path.c_str(), "w");
  if (s) {
    WriteSample(s, wide);
    IffClose(s);
  }
  reader.join();
  unlink(path.c_str());
  return bytes.empty() ? std::string() : std::string(1, wide ? '\1' : '\0') + bytes;
}

template <typename StoreF>
bool WriteIffSeeds(const std::string& corpus, const std::string& scratch, StoreF Store) {
  const std::string folder = corpus + "/iff_stream_fuzz";
  bool ok = Store(folder, "file4.iff", FileSeed<IffStream>(scratch, false));
  ok = Store(folder, "file8.iff", FileSeed<IffStream8>(scratch, true)) && ok;
  ok = Store(folder, "pipe4.iff", PipeSeed<IffStream>(scratch, false)) && ok;
  ok = Store(folder, "pipe8.iff", PipeSeed<IffStream8>(scratch, true)) && ok;
  return ok;
}

}  // namespace IffSeeds
