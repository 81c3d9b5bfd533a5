#pragma once
// Compressed movies and compressed blocks inside movies. ZlibSupport is the loader state that
// enables them: it makes ZlibFile, a read-only file that inflates another file on the fly and
// seeks back within the last 4096 bytes without starting over, and inflates a block of the
// movie-data stream into a buffer of known size.

#include "uikit/kernel/file.h"
#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa {

namespace Orl {
class Stream;
}

class ZlibFile : public File {
 public:
  static constexpr uint32_t kHistorySize = 4096;
  static constexpr uint32_t kInputSize = 4096;
  // Past 2 GiB positions are counted in 64 bits, as in the other files.
  static constexpr uint64_t kUnlimited = 0x7FFFFFFFFFFFFFFF;

  // Keeps a reference to `inner`, whose position is the start of the compressed data. The
  // inflated data ends at `declaredLength` at the latest (a movie's header declares it), so a
  // seek to the end never inflates more than that.
  explicit ZlibFile(File* inner, uint64_t declaredLength = kUnlimited);

  const char* GetFilePath() override;
  bool IsValid() override { return state_ != nullptr; }
  bool IsWritable() override { return false; }
  int32_t Tell() override { return Narrow(LTell()); }
  int64_t LTell() override;
  int32_t GetLength() override { return Narrow(LGetLength()); }
  int64_t LGetLength() override;
  // 1 after a failed initialisation or corrupt data, else 0.
  int32_t GetErrorCode() override;
  int32_t Write(const uint8_t*, int32_t) override { return 0; }
  int32_t Read(uint8_t* buffer, int32_t count) override;
  int32_t SkipBytes(int32_t count) override;
  int32_t BytesAvailable() override;
  bool Flush() override { return true; }
  int32_t Seek(int32_t offset, int32_t origin = Seek_Set) override;
  int64_t LSeek(int64_t offset, int32_t origin = Seek_Set) override;
  bool ChangeSize(int32_t) override { return false; }
  int32_t CopyFromStream(File*, int32_t) override { return 0; }
  // Gives unread compressed bytes back to the inner file, closes it; true when zlib ended well.
  bool Close() override;

  // Inflation restarts since creation, for tests of the history.
  uint32_t GetRestartCount() const;

 protected:
  ~ZlibFile() override;

 private:
  struct InflateState;

  uint32_t Inflate(uint8_t* out, uint32_t count);
  int64_t MoveTo(int64_t target);
  void Restart();
  // Returns zlib's end result.
  int EndState(bool closeInner);

  InflateState* state_ = nullptr;
};

class ZlibSupport : public State {
 public:
  ZlibSupport() : State(State_ZlibSupport) {}

  // A new ZlibFile over `inner` in the heap that owns this object; not valid when `inner` is
  // missing or not valid.
  virtual File* CreateZlibFile(File* inner, uint64_t declaredLength = ZlibFile::kUnlimited);
  // Inflates the zlib block at the stream's position into `dest` and leaves the stream right
  // after the block. False, with the reason logged to the stream's log, when it failed.
  virtual bool Orl_InflateWrapper(Orl::Stream* stream, void* dest, int32_t destSize);
};

}  // namespace Calyxa
