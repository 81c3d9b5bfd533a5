#pragma once
// The receiver of the chunk walker's events (qv_iff_file.h). A handler has a kind, 1 to 4, that
// picks which three of its twelve callbacks the walker calls: for kind k the CAT-and-LIST group
// callback (slot 3k-2), the FORM-and-PROP group callback (3k-1) and the chunk callback (3k).
// Every callback answers 0 here.

#include <cstdint>

#include "sdk/cache/iff/iff_error.h"

class qvIffFile;

class IffChunkHandler {
 public:
  virtual ~IffChunkHandler() = default;
  virtual int32_t BeginCatList1(qvIffFile*, IffTag, IffTag) { return 0; }
  virtual int32_t BeginFormProp1(qvIffFile*, IffTag, IffTag) { return 0; }
  virtual int32_t Chunk1(qvIffFile*, IffTag, uint32_t) { return 0; }
  virtual int32_t BeginCatList2(qvIffFile*, IffTag, IffTag) { return 0; }
  virtual int32_t BeginFormProp2(qvIffFile*, IffTag, IffTag) { return 0; }
  virtual int32_t Chunk2(qvIffFile*, IffTag, uint32_t) { return 0; }
  virtual int32_t BeginCatList3(qvIffFile*, IffTag, IffTag) { return 0; }
  virtual int32_t BeginFormProp3(qvIffFile*, IffTag, IffTag) { return 0; }
  virtual int32_t Chunk3(qvIffFile*, IffTag, uint32_t) { return 0; }
  virtual int32_t BeginCatList4(qvIffFile*, IffTag, IffTag) { return 0; }
  virtual int32_t BeginFormProp4(qvIffFile*, IffTag, IffTag) { return 0; }
  virtual int32_t Chunk4(qvIffFile*, IffTag, uint32_t) { return 0; }

  // Ends the process with the library's assertion line unless kind is 1 to 4.
  void setKind(int32_t kind);
  int32_t kind() const { return mKind; }

  int32_t DispatchCatList(qvIffFile* file, IffTag id, IffTag type);
  int32_t DispatchFormProp(qvIffFile* file, IffTag id, IffTag type);
  int32_t DispatchChunk(qvIffFile* file, IffTag id, uint32_t size);

 private:
  int32_t mKind = 0;
};

// The library's failed assertion: "<source>:<line> assertion failed (<expression>)" on standard
// error, then abort.
[[noreturn]] void IffAssertFailed(const char* source, int line, const char* expression);
