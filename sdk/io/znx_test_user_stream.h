/*
 * Keeps the bytes in one string with one position shared by reads, writes and seeks; GetState is 1
 * only between a successful Open and the next Close or Discard.
 */
#pragma once
// Test helper: a host stream over a std::string, with a switch that makes reads fail.

#include <cstring>
#include <string>

#include "sdk/foundation/znx_stream.h"

class ZnxTestUserStream : public ZnxUserStream {
 public:
  explicit ZnxTestUserStream(std::string bytes = "") : mBytes(std::move(bytes)) {}

  int32_t GetState() override { return mOpen ? 1 : 0; }
  bool Open(void* data) override {
    mOpenData = data;
    mOpen = mOpenResult;
    return mOpen;
  }
  bool Close() override {
    mOpen = false;
    return true;
  }
  bool Discard() override {
    mBytes.clear();
    mOpen = false;
    return true;
  }
  int32_t Write(const void* buffer, int32_t size) override {
    // Writing past the end pads the gap with zero bytes, then overwrites what lies under the
    // position and appends the rest: "abc" at position 1 written with "WXYZ" becomes "aWXYZ",
    // position 5.
    if (mPosition > mBytes.size()) mBytes.resize(mPosition);
    mBytes.replace(mPosition, std::min<size_t>(size, mBytes.size() - mPosition),
                   static_cast<const char*>(buffer), size);
    mPosition += size;
    return size;
  }
  int32_t Read(void* buffer, int32_t size) override {
    // A failing read sets error 1 and leaves the position unmoved.
    if (mFailReads) {
      mError = 1;
      return 0;
    }
    size_t n = mPosition >= mBytes.size() ? 0 : std::min<size_t>(size, mBytes.size() - mPosition);
    std::memcpy(buffer, mBytes.data() + mPosition, n);
    mPosition += n;
    return static_cast<int32_t>(n);
  }
  int32_t PreferredReaderId() override { return -1; }
  int32_t PreferredWriterId() override { return -1; }
  void Seek(const int64_t* offset, const int32_t* origin) override {
    // Origin 1 counts from the position, 2 from the end, anything else from 0; a result below zero
    // stops at 0.
    int64_t base = *origin == 1 ? static_cast<int64_t>(mPosition)
                   : *origin == 2 ? static_cast<int64_t>(mBytes.size()) : 0;
    int64_t to = base + *offset;
    mPosition = to < 0 ? 0 : static_cast<size_t>(to);
  }
  int64_t GetPosition() override { return static_cast<int64_t>(mPosition); }
  void SetPosition(int64_t position) override { mPosition = static_cast<size_t>(position); }
  int32_t GetError() override { return mError; }
  void ClearError() override { mError = 0; }

  std::string mBytes;
  size_t mPosition = 0;
  bool mOpen = false;
  // Set false to make the next Open fail.
  bool mOpenResult = true;
  bool mFailReads = false;
  int32_t mError = 0;
  void* mOpenData = nullptr;
};
