#pragma once
// The value record a host and a movie's scripts exchange: a type word and a payload, and for
// values that come from the movie an interface that holds a reference to the script value.
// The host makes a value by setting the type and the payload (the two leading words are -1).

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class StringBuffer;
}

namespace Calyxa::Render {
struct Cxform;
struct Matrix2x4;
struct Matrix3x4;
}  // namespace Calyxa::Render

namespace Calyxa::Orl::AS3 {

class ObjectUserDataHandler;
struct HostValue;

// A display object's place as the host reads and sets it: pixels, degrees and percent. `Flags`
// says which fields hold a value (read) or are to be applied (set).
struct HostDisplayInfo {
  enum Flag : uint16_t {
    Flag_X = 0x1,
    Flag_Y = 0x2,
    Flag_Rotation = 0x4,
    Flag_XScale = 0x8,
    Flag_YScale = 0x10,
    Flag_Alpha = 0x20,
    Flag_Visible = 0x40,
    Flag_Z = 0x80,
    Flag_XRotation = 0x100,
    Flag_YRotation = 0x200,
    Flag_ZScale = 0x400,
    Flag_FieldOfView = 0x800,
    Flag_Matrix3D = 0x1000,
    Flag_Projection = 0x2000,
    Flag_EdgeAAMode = 0x4000,
  };
  double X = 0, Y = 0, Rotation = 0, XScale = 100, YScale = 100, Alpha = 100;
  double Z = 0, XRotation = 0, YRotation = 0, ZScale = 100, FieldOfView = 0;
  float ProjectionMatrix[12] = {};
  float Matrix3D[16] = {};
  uint32_t EdgeAAMode = 0;
  uint16_t Flags = 0;
  uint8_t Visible = 1;
};

// What a host's walk over an object's members or an array's elements is told, one at a time.
class HostMemberVisitor {
 public:
  // Whether the declared (fixed) members are wanted besides the dynamic ones.
  virtual bool WantsFixedMembers() const { return false; }
  virtual void Visit(const char* name, const HostValue& value) = 0;

 protected:
  ~HostMemberVisitor() = default;
};

class HostElementVisitor {
 public:
  virtual void Visit(uint32_t index, const HostValue& value) = 0;

 protected:
  ~HostElementVisitor() = default;
};

// What a host does with the script object a value holds. Every operation takes the value that
// holds the object (a value of another interface, or one holding no object, gets the failing
// answer). The movie's interface answers them; another interface answers only what it knows,
// the rest fail (false, 0 or null) and change nothing.
class HostValueInterface {
 public:
  // Drops the managed reference the value holds.
  virtual void ReleaseValue(HostValue* value) = 0;
  // Makes `copy` (undefined) a managed value of its own holding what `source` holds; false, the
  // copy left undefined, when it cannot.
  virtual bool CopyValue(HostValue* copy, const HostValue& source) {
    (void)copy, (void)source;
    return false;
  }

  // ---- members and calls (names in the public namespace) ----
  virtual bool HasMember(const HostValue& object, const char* name) { return (void)object, (void)name, false; }
  // False, `out` undefined, when there is no such member.
  virtual bool GetMember(const HostValue& object, const char* name, HostValue* out) {
    return (void)object, (void)name, (void)out, false;
  }
  virtual bool SetMember(const HostValue& object, const char* name, const HostValue& value) {
    return (void)object, (void)name, (void)value, false;
  }
  // Calls the method of that name with the object as this; `out` may be null.
  virtual bool Invoke(const HostValue& object, HostValue* out, const char* name, const HostValue* args, unsigned count) {
    return (void)object, (void)out, (void)name, (void)args, (void)count, false;
  }
  // Calls the function a closure value holds.
  virtual bool InvokeClosure(const HostValue& closure, HostValue* out, const HostValue* args, unsigned count) {
    return (void)closure, (void)out, (void)args, (void)count, false;
  }
  virtual bool DeleteMember(const HostValue& object, const char* name) { return (void)object, (void)name, false; }
  virtual bool VisitMembers(const HostValue& object, HostMemberVisitor* visitor) {
    return (void)object, (void)visitor, false;
  }

  // ---- arrays ----
  virtual uint32_t GetArraySize(const HostValue& array) { return (void)array, 0; }
  virtual bool SetArraySize(const HostValue& array, uint32_t size) { return (void)array, (void)size, false; }
  // False, `out` undefined, for an index at or past the end.
  virtual bool GetElement(const HostValue& array, uint32_t index, HostValue* out) {
    return (void)array, (void)index, (void)out, false;
  }
  virtual bool SetElement(const HostValue& array, uint32_t index, const HostValue& value) {
    return (void)array, (void)index, (void)value, false;
  }
  // `count` elements from `start` (to the end when negative).
  virtual bool VisitElements(const HostValue& array, HostElementVisitor* visitor, uint32_t start, int64_t count) {
    return (void)array, (void)visitor, (void)start, (void)count, false;
  }
  virtual bool PushBack(const HostValue& array, const HostValue& value) { return (void)array, (void)value, false; }
  // `out` may be null.
  virtual bool PopBack(const HostValue& array, HostValue* out) { return (void)array, (void)out, false; }
  // `count` elements from `index` (to the end when negative).
  virtual bool RemoveElements(const HostValue& array, uint32_t index, int64_t count) {
    return (void)array, (void)index, (void)count, false;
  }

  // ---- classes and byte arrays ----
  // `className` as "flash.display.Sprite" or "Main".
  virtual bool IsInstanceOf(const HostValue& object, const char* className) {
    return (void)object, (void)className, false;
  }
  virtual bool IsByteArray(const HostValue& object) { return (void)object, false; }
  virtual uint32_t GetByteArraySize(const HostValue& object) { return (void)object, 0; }
  virtual bool SetByteArraySize(const HostValue& object, uint32_t size) { return (void)object, (void)size, false; }
  // Reads `length` bytes at the array's position, which moves on.
  virtual bool ReadFromByteArray(const HostValue& object, void* destination, size_t length) {
    return (void)object, (void)destination, (void)length, false;
  }
  virtual bool WriteToByteArray(const HostValue& object, const void* source, size_t length) {
    return (void)object, (void)source, (void)length, false;
  }
  // The bytes themselves; null for anything else. Valid until the array changes.
  virtual uint8_t* GetByteArrayData(const HostValue& object) { return (void)object, nullptr; }

  // ---- display objects ----
  // Whether the script object still has its display object.
  virtual bool IsDisplayObjectActive(const HostValue& object) { return (void)object, false; }
  // `out` becomes the parent's script object, or null.
  virtual bool GetParent(const HostValue& object, HostValue* out) { return (void)object, (void)out, false; }
  virtual bool GetDisplayInfo(const HostValue& object, HostDisplayInfo* out) { return (void)object, (void)out, false; }
  virtual bool SetDisplayInfo(const HostValue& object, const HostDisplayInfo& info) {
    return (void)object, (void)info, false;
  }
  // The matrices' translations count in pixels.
  virtual bool GetWorldMatrix(const HostValue& object, Render::Matrix2x4* out) { return (void)object, (void)out, false; }
  virtual bool GetDisplayMatrix(const HostValue& object, Render::Matrix2x4* out) {
    return (void)object, (void)out, false;
  }
  virtual bool SetDisplayMatrix(const HostValue& object, const Render::Matrix2x4& m) {
    return (void)object, (void)m, false;
  }
  virtual bool GetMatrix3D(const HostValue& object, Render::Matrix3x4* out) { return (void)object, (void)out, false; }
  virtual bool SetMatrix3D(const HostValue& object, const Render::Matrix3x4& m) { return (void)object, (void)m, false; }
  virtual bool GetCxform(const HostValue& object, Render::Cxform* out) { return (void)object, (void)out, false; }
  virtual bool SetCxform(const HostValue& object, const Render::Cxform& cx) { return (void)object, (void)cx, false; }
  // A text field's text (HTML with `html`) as a String value; another object's "text" or
  // "htmlText" member.
  virtual bool GetText(const HostValue& object, HostValue* out, bool html) {
    return (void)object, (void)out, (void)html, false;
  }
  virtual bool SetTextW(const HostValue& object, const char16_t* text, bool html) {
    return (void)object, (void)text, (void)html, false;
  }
  virtual bool SetText(const HostValue& object, const char* text, bool html) {
    return (void)object, (void)text, (void)html, false;
  }
  // A new empty Sprite added to a container under `name`; `out` (may be null) holds it.
  virtual bool CreateEmptyMovieClip(const HostValue& container, HostValue* out, const char* name) {
    return (void)container, (void)out, (void)name, false;
  }
  // A new instance of the class a symbol is bound to, added to a container under `name`.
  virtual bool AttachMovie(const HostValue& container, HostValue* out, const char* symbol, const char* name) {
    return (void)container, (void)out, (void)symbol, (void)name, false;
  }
  // `frame` counts from 1; the frame's scripts have run when these return.
  virtual bool GotoAndPlayFrame(const HostValue& object, uint32_t frame, bool play) {
    return (void)object, (void)frame, (void)play, false;
  }
  // False, the playhead where it was, for a label the timeline lacks.
  virtual bool GotoAndPlayLabel(const HostValue& object, const char* label, bool play) {
    return (void)object, (void)label, (void)play, false;
  }

  // ---- the rest ----
  // Appends the value's text form.
  virtual bool ToString(const HostValue& value, StringBuffer* out) { return (void)value, (void)out, false; }
  // Attaches the host's user data to the script object (a null one detaches what was there); it
  // is told the object, the flag, and when it is replaced or the object dies.
  virtual bool SetUserData(const HostValue& object, ObjectUserDataHandler* userData, bool isDisplayObject) {
    return (void)object, (void)userData, (void)isDisplayObject, false;
  }

 protected:
  ~HostValueInterface() = default;
};

struct HostValue {
  enum Type : uint32_t {
    Type_Undefined = 0,
    Type_Null = 1,
    Type_Boolean = 2,
    Type_Int = 3,
    Type_UInt = 4,
    Type_Number = 5,
    Type_String = 6,      // UTF-8 text
    Type_WideString = 7,  // UTF-16 text
    Type_Object = 8,
    Type_Array = 9,
    Type_DisplayObject = 10,
    Type_Closure = 11,
    Type_Mask = 0x0F,
    Flag_Managed = 0x40,    // holds a reference through its interface
    Flag_Requested = 0x80,  // an output whose wanted type is in the low four bits
  };

  HostValue() { Payload.Number = 0; }
  HostValue(const HostValue&) = delete;
  HostValue& operator=(const HostValue&) = delete;
  ~HostValue() { Clear(); }

  uint32_t GetType() const { return TypeWord & Type_Mask; }
  // Drops a managed reference; the value becomes undefined.
  void Clear() {
    if ((TypeWord & Flag_Managed) && Interface) Interface->ReleaseValue(this);
    TypeWord = Type_Undefined;
    Interface = nullptr;
  }
  void SetInt(int32_t v) { Clear(), TypeWord = Type_Int, Payload.Int = v; }
  void SetUInt(uint32_t v) { Clear(), TypeWord = Type_UInt, Payload.UInt = v; }
  void SetNumber(double v) { Clear(), TypeWord = Type_Number, Payload.Number = v; }
  void SetBoolean(bool v) { Clear(), TypeWord = Type_Boolean, Payload.Boolean = v; }
  void SetString(const char* text) { Clear(), TypeWord = Type_String, Payload.Text = text; }
  void SetWideString(const char16_t* text) { Clear(), TypeWord = Type_WideString, Payload.WideText = text; }
  void SetNull() { Clear(), TypeWord = Type_Null; }
  // A copy that lives apart from its source: a managed source gives a copy with its own
  // reference (undefined when that cannot be taken); any other is copied field by field.
  void CopyFrom(const HostValue& source) {
    if (&source == this) return;
    Clear();
    if ((source.TypeWord & Flag_Managed) && source.Interface) {
      source.Interface->CopyValue(this, source);
      return;
    }
    TypeWord = source.TypeWord & ~uint32_t(Flag_Managed);
    Payload = source.Payload;
    Extra = source.Extra;
  }
  // The operations of the interface of a value that holds a script object; without one each
  // fails and changes nothing.
  bool HasObject() const { return Interface && GetType() >= Type_Object && GetType() <= Type_Closure; }
  bool GetMember(const char* name, HostValue* out) const {
    if (HasObject()) return Interface->GetMember(*this, name, out);
    if (out) out->Clear();
    return false;
  }
  bool SetMember(const char* name, const HostValue& value) const {
    return HasObject() && Interface->SetMember(*this, name, value);
  }
  bool Invoke(const char* method, HostValue* out = nullptr, const HostValue* args = nullptr, unsigned count = 0) const {
    return HasObject() && Interface->Invoke(*this, out, method, args, count);
  }
  bool SetElement(uint32_t index, const HostValue& value) const {
    return HasObject() && Interface->SetElement(*this, index, value);
  }
  bool GotoAndStop(const char* label) const { return HasObject() && Interface->GotoAndPlayLabel(*this, label, false); }
  bool GotoAndPlay(const char* label) const { return HasObject() && Interface->GotoAndPlayLabel(*this, label, true); }

  // Clears the values from the last to the first.
  static void DestroyArray(HostValue* values, size_t count) {
    while (count > 0) values[--count].Clear();
  }

  int64_t Reserved[2] = {-1, -1};
  HostValueInterface* Interface = nullptr;
  uint32_t TypeWord = Type_Undefined;
  union {
    double Number;
    int32_t Int;
    uint32_t UInt;
    bool Boolean;
    const char* Text;
    const char16_t* WideText;
    void* Object;
  } Payload;
  uint64_t Extra = 0;
};

}  // namespace Calyxa::Orl::AS3
