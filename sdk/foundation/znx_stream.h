#pragma once
// The stream interface a host implements to hand the SDK a source or destination of its own.
// A ZnxFile attached to one (ZnxFile::OpenStream) forwards its operations to it.

#include <cstdint>

class ZnxStream {
 public:
  // 0 not open, 1 open, 2 emptied (see Discard).
  virtual int32_t GetState() = 0;
  virtual bool Open(void* data) = 0;
  virtual bool Close() = 0;
  // Closes and throws the content away.
  virtual bool Discard() = 0;
  virtual int32_t Write(const void* buffer, int32_t size) = 0;
  virtual int32_t Read(void* buffer, int32_t size) = 0;
  // Reads byte by byte through Read while fewer than size - 1 bytes are stored. With
  // `stopAtSpace`, a blank or a byte from 9 to 13 ends the text unstored (but consumed);
  // without it, every byte is stored and a CR or LF ends the text after being stored. Null,
  // with the buffer untouched, when Read delivers nothing before the first byte; a size of 1
  // or less gives an empty text without reading.
  virtual char* ReadString(char* buffer, int32_t size, bool stopAtSpace);
  // Registry index of the reader or writer that should handle this stream, or -1.
  virtual int32_t PreferredReaderId() = 0;
  virtual int32_t PreferredWriterId() = 0;
  // Origin 0 start, 1 current, 2 end. Positions are 64-bit so that a stream may pass 2 GiB.
  virtual void Seek(const int64_t* offset, const int32_t* origin) = 0;
  virtual int64_t GetPosition() = 0;
  virtual void SetPosition(int64_t position) = 0;
  // 0 when there is no error.
  virtual int32_t GetError() = 0;
  virtual void ClearError() = 0;
  virtual ~ZnxStream();
};

// The name the file IO layer knows this interface by.
using ZnxUserStream = ZnxStream;
