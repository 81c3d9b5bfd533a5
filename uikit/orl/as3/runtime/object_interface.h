#pragma once
// The movie's side of the host values it hands out: a managed value holds a reference (a string
// node, a UTF-16 buffer, an object) that this interface took and gives back. It keeps the list of
// the managed values still alive, so that a movie going away first can take its references back
// and leave the host's values undefined instead of pointing into a dead heap.
//
// Through it the host also works on the script objects its values hold: members and calls,
// arrays and byte arrays, and for display objects their place, matrices, colour, text and
// timeline. Every operation runs on the movie's thread; a script error it raises is printed and
// dropped, and the operation reports failure.

#include "uikit/orl/host_value.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class MemoryHeap;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class GcObject;
class MovieRoot;
class Object;

class ObjectInterface : public HostValueInterface {
 public:
  ObjectInterface(MemoryHeap* heap, MovieRoot* root) : heap_(heap), root_(root) {}
  ~ObjectInterface() { DetachAll(); }
  ObjectInterface(const ObjectInterface&) = delete;
  ObjectInterface& operator=(const ObjectInterface&) = delete;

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

  // ---- the host's operations (object_interface_members.cpp) ----
  bool HasMember(const HostValue& object, const char* name) override;
  bool GetMember(const HostValue& object, const char* name, HostValue* out) override;
  bool SetMember(const HostValue& object, const char* name, const HostValue& value) override;
  bool Invoke(const HostValue& object, HostValue* out, const char* name, const HostValue* args, unsigned count) override;
  bool InvokeClosure(const HostValue& closure, HostValue* out, const HostValue* args, unsigned count) override;
  bool DeleteMember(const HostValue& object, const char* name) override;
  uint32_t GetArraySize(const HostValue& array) override;
  bool SetArraySize(const HostValue& array, uint32_t size) override;
  bool GetElement(const HostValue& array, uint32_t index, HostValue* out) override;
  bool SetElement(const HostValue& array, uint32_t index, const HostValue& value) override;
  bool PushBack(const HostValue& array, const HostValue& value) override;
  bool PopBack(const HostValue& array, HostValue* out) override;
  bool RemoveElements(const HostValue& array, uint32_t index, int64_t count) override;
  bool IsInstanceOf(const HostValue& object, const char* className) override;
  bool IsByteArray(const HostValue& object) override;
  uint32_t GetByteArraySize(const HostValue& object) override;
  bool SetByteArraySize(const HostValue& object, uint32_t size) override;
  bool ReadFromByteArray(const HostValue& object, void* destination, size_t length) override;
  uint8_t* GetByteArrayData(const HostValue& object) override;

  // ---- display objects (object_interface_display.cpp) ----
  bool IsDisplayObjectActive(const HostValue& object) override;
  bool GetParent(const HostValue& object, HostValue* out) override;
  bool GetDisplayInfo(const HostValue& object, HostDisplayInfo* out) override;
  bool SetDisplayInfo(const HostValue& object, const HostDisplayInfo& info) override;
  bool GetWorldMatrix(const HostValue& object, Render::Matrix2x4* out) override;
  bool GetDisplayMatrix(const HostValue& object, Render::Matrix2x4* out) override;
  bool SetDisplayMatrix(const HostValue& object, const Render::Matrix2x4& m) override;
  bool GetMatrix3D(const HostValue& object, Render::Matrix3x4* out) override;
  bool SetMatrix3D(const HostValue& object, const Render::Matrix3x4& m) override;
  bool GetCxform(const HostValue& object, Render::Cxform* out) override;
  bool SetCxform(const HostValue& object, const Render::Cxform& cx) override;
  bool GetText(const HostValue& object, HostValue* out, bool html) override;
  bool CreateEmptyMovieClip(const HostValue& container, HostValue* out, const char* name) override;
  bool AttachMovie(const HostValue& container, HostValue* out, const char* symbol, const char* name) override;
  bool GotoAndPlayFrame(const HostValue& object, uint32_t frame, bool play) override;
  bool GotoAndPlayLabel(const HostValue& object, const char* label, bool play) override;
  // ---- visits, byte-array writes, texts, strings and user data (object_interface_host.cpp) ----
  bool VisitMembers(const HostValue& object, HostMemberVisitor* visitor) override;
  bool VisitElements(const HostValue& array, HostElementVisitor* visitor, uint32_t start, int64_t count) override;
  bool WriteToByteArray(const HostValue& object, const void* source, size_t length) override;
  bool SetTextW(const HostValue& object, const char16_t* text, bool html) override;
  bool SetText(const HostValue& object, const char* text, bool html) override;
  bool ToString(const HostValue& value, StringBuffer* out) override;
  bool SetUserData(const HostValue& object, ObjectUserDataHandler* userData, bool isDisplayObject) override;

  // Binds `out` to a script object: a display-object value for display objects, an array value
  // for Arrays, else an object value.
  void BindValue(HostValue* out, Object* object);
  // The script object a value of this interface holds (a closure's owner too), or null.
  Object* ObjectOf(const HostValue& value) const;
  // Takes every reference back; the values become undefined.
  void DetachAll();

 private:
  void Link(HostValue& value, uint32_t type);
  static HostValue* Prev(const HostValue& v) { return reinterpret_cast<HostValue*>(v.Reserved[0]); }
  static HostValue* Next(const HostValue& v) { return reinterpret_cast<HostValue*>(v.Reserved[1]); }

  // An error a script raised during an operation is printed and dropped: true when there was one.
  bool DropException();
  bool MakeChildOf(const HostValue& container, HostValue* out, const char* className, const char* name);
  bool GotoFrame(const HostValue& object, int64_t frame, bool play);

  MemoryHeap* heap_;
  MovieRoot* root_;
  HostValue* head_ = nullptr;
  size_t count_ = 0;
};

}  // namespace Calyxa::Orl::AS3
