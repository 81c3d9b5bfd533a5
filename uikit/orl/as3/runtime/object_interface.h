#pragma once
// The movie's side of the host values it hands out: a managed value holds a reference (a string
// node, a UTF-16 buffer, an object) that this interface took and gives back. It keeps the list of
// the managed values still alive, so that a movie going away first can take its references back
// and leave the host's values undefined instead of pointing into a dead heap.

#include "uikit/orl/host_value.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class MemoryHeap;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class GcObject;

class ObjectInterface : public HostValueInterface {
 public:
  explicit ObjectInterface(MemoryHeap* heap) : heap_(heap) {}
  ~ObjectInterface() { DetachAll(); }
  ObjectInterface(const ObjectInterface&) = delete;
  ObjectInterface& operator=(const ObjectInterface&) = delete;

  bool GetDisplayMatrix(const HostValue& value, Render::Matrix2x4* out) override;
  void ReleaseValue(HostValue* value) override;
  // Strings and objects take one more reference; a UTF-16 text gets a buffer of its own.
  bool CopyValue(HostValue* copy, const HostValue& source) override;

  // Make value a managed value of the type (a Type_ kind) holding the reference given: the
  // string node's count, a UTF-16 buffer of the movie's heap, or the object's count (with the
  // closure's extra word). Each takes its own reference.
  void SetString(HostValue& value, ASStringNode* node);
  // False when memory is short (the value stays undefined).
  bool SetWideString(HostValue& value, const char16_t* text, size_t length);
  void SetObject(HostValue& value, uint32_t type, GcObject* object, uint64_t extra = 0);
  // The object of a managed object, array, display object or closure value.
  static GcObject* GetObject(const HostValue& value);

  size_t GetManagedCount() const { return count_; }
  // Takes every reference back; the values become undefined.
  void DetachAll();

 private:
  void Link(HostValue& value, uint32_t type);
  static HostValue* Prev(const HostValue& v) { return reinterpret_cast<HostValue*>(v.Reserved[0]); }
  static HostValue* Next(const HostValue& v) { return reinterpret_cast<HostValue*>(v.Reserved[1]); }

  MemoryHeap* heap_;
  HostValue* head_ = nullptr;
  size_t count_ = 0;
};

}  // namespace Calyxa::Orl::AS3
