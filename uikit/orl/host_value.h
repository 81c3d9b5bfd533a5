#pragma once
// The value record a host and a movie's scripts exchange: a type word and a payload, and for
// values that come from the movie an interface that holds a reference to the script value.
// The host makes a value by setting the type and the payload (the two leading words are -1).

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {
struct Matrix2x4;
}

namespace Calyxa::Orl::AS3 {

struct HostValue;

class HostValueInterface {
 public:
  // The display matrix of the display object the value holds; false when it holds none.
  virtual bool GetDisplayMatrix(const HostValue& value, Render::Matrix2x4* out) = 0;
  // Drops the managed reference the value holds.
  virtual void ReleaseValue(HostValue* value) = 0;
  // Makes `copy` (undefined) a managed value of its own holding what `source` holds; false, the
  // copy left undefined, when it cannot.
  virtual bool CopyValue(HostValue* copy, const HostValue& source) {
    (void)copy, (void)source;
    return false;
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
