#pragma once
// The kinds of value a channel tree node animates: size, channel count and names, neutral
// value and text form. The standard descriptors live in one process-wide table sorted by name
// (byte-wise, case-sensitive), built on first use; they are separate from the property data
// types of the object model.

#include <cstdint>

class CurveChannelDataType {
 public:
  // A descriptor with the base behaviour; registers itself when asked. The name must outlive
  // the descriptor.
  CurveChannelDataType(const char* name, bool registerIt);
  virtual ~CurveChannelDataType() = default;
  CurveChannelDataType(const CurveChannelDataType&) = delete;
  CurveChannelDataType& operator=(const CurveChannelDataType&) = delete;

  // Writes the neutral value.
  virtual bool Reset(void* value) const;
  // Parses the text form; false on malformed text (values read before the fault stay).
  virtual bool FromText(const char* text, void* value) const;
  // At most size - 1 characters and a terminating zero; false for no buffer or a size of 0.
  virtual bool ToText(char* buffer, int32_t size, const void* value) const;
  // Null where the family names no channels.
  virtual const char* GetChannelName(int32_t index) const;

  const char* GetName() const { return mName; }
  int32_t GetValueSize() const { return mValueSize; }
  int32_t GetChannelCount() const { return mChannelCount; }
  const CurveChannelDataType* GetBaseType() const { return mBaseType; }

  // Appends the descriptor to the table (which grows as needed) and keeps it sorted; answers
  // the descriptor registered before under the same name, or null.
  const CurveChannelDataType* RegisterDataType();

  // "Trigger" answers the "Action" type; any other name is looked up exactly.
  static const CurveChannelDataType* FindDataType(const char* name);
  static int32_t GetDataTypeCount();
  // Null for an index outside the table.
  static const CurveChannelDataType* GetDataTypeAt(int32_t index);

  // "Time" for the time type, "Number" for every other (null included).
  static const CurveChannelDataType* GetComponentType(const CurveChannelDataType* type);
  // "Bool", "Action", "Integer", "Enum", "Camera Index" and "Visibility".
  static bool IsDiscreteType(const CurveChannelDataType* type);
  // Per channel within the tolerance; the time type and channel-less types compare bytes.
  static bool ValuesEqual(const CurveChannelDataType* type, const void* a, const void* b,
                          double tolerance);

  // Handles of the standard descriptors.
  static const CurveChannelDataType* Number();
  static const CurveChannelDataType* Time();
  static const CurveChannelDataType* Vector();
  static const CurveChannelDataType* Vector4();
  static const CurveChannelDataType* Matrix();
  static const CurveChannelDataType* LclTranslation();
  static const CurveChannelDataType* LclRotation();
  static const CurveChannelDataType* LclScaling();
  static const CurveChannelDataType* LclQuaternion();
  static const CurveChannelDataType* TimeWarp();

 protected:
  // Families set their shape after the base construction.
  void SetShape(int32_t valueSize, int32_t channelCount, const CurveChannelDataType* base) {
    mValueSize = valueSize;
    mChannelCount = channelCount;
    mBaseType = base ? base : this;
  }

 private:
  int32_t mValueSize = 0;
  int32_t mChannelCount = 0;
  const char* mName;
  const CurveChannelDataType* mBaseType;
};
