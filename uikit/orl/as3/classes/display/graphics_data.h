#pragma once
// The graphics-data classes of flash.display (GraphicsPath, GraphicsStroke and the fills): plain
// objects whose public fields are slots that scripts read and write, replayed by
// Graphics.drawGraphicsData. Object fields hold counted references, text fields counted string
// nodes (null when a script stored null).

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstdint>

namespace Calyxa {
class ASString;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

// A String slot's storage: one counted node, or null.
class StringSlot {
 public:
  StringSlot() = default;
  StringSlot(const StringSlot&) = delete;
  StringSlot& operator=(const StringSlot&) = delete;
  ~StringSlot();
  void Set(const ASString& text);
  void Set(const char* text, VM& vm);
  // The text, or "" for null.
  const char* Text() const;
  bool Is(const char* text) const;
  // The string, or null.
  void Load(Value& out) const;

 private:
  ASStringNode* node_ = nullptr;
};

struct BitmapFillFields {
  GcPtr<Object> bitmapData;
  GcPtr<Object> matrix;
  bool repeat = true;
  bool smooth = false;
};

struct GradientFillFields {
  GcPtr<Object> alphas;
  GcPtr<Object> colors;
  double focalPointRatio = 0;
  StringSlot interpolationMethod;
  GcPtr<Object> matrix;
  GcPtr<Object> ratios;
  StringSlot spreadMethod;
  StringSlot type;
};

struct PathFields {
  GcPtr<Object> commands;
  GcPtr<Object> data;
};

struct SolidFillFields {
  double alpha = 0;
  uint32_t color = 0;
};

struct StrokeFields {
  StringSlot caps;
  GcPtr<Object> fill;
  StringSlot joints;
  double miterLimit = 0;
  bool pixelHinting = false;
  StringSlot scaleMode;
  double thickness = 0;
};

// Each instance keeps its fields first after the instance header, where its slots point.
template <typename F>
class GraphicsDataInstance : public ObjectInstance {
 public:
  explicit GraphicsDataInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  F fields;
};

class GraphicsBitmapFillInstance : public GraphicsDataInstance<BitmapFillFields> {
 public:
  using GraphicsDataInstance::GraphicsDataInstance;
  void AS3Constructor(unsigned argc, const Value* argv) override;
};

class GraphicsGradientFillInstance : public GraphicsDataInstance<GradientFillFields> {
 public:
  explicit GraphicsGradientFillInstance(InstanceTraits* traits);
  void AS3Constructor(unsigned argc, const Value* argv) override;
};

class GraphicsPathInstance : public GraphicsDataInstance<PathFields> {
 public:
  explicit GraphicsPathInstance(InstanceTraits* traits);
  void AS3Constructor(unsigned argc, const Value* argv) override;
  // Appends a command and its numbers, making the vectors first when they are missing; false
  // with an exception pending (RangeError 1126 for a fixed vector).
  bool Append(int32_t command, const double* numbers, unsigned count);

  StringSlot winding;
};

class GraphicsSolidFillInstance : public GraphicsDataInstance<SolidFillFields> {
 public:
  using GraphicsDataInstance::GraphicsDataInstance;
  void AS3Constructor(unsigned argc, const Value* argv) override;
};

class GraphicsStrokeInstance : public GraphicsDataInstance<StrokeFields> {
 public:
  explicit GraphicsStrokeInstance(InstanceTraits* traits);
  void AS3Constructor(unsigned argc, const Value* argv) override;
};

class GraphicsEndFillInstance : public ObjectInstance {
 public:
  explicit GraphicsEndFillInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
};

extern const ClassTypeRecord kIGraphicsDataType;
extern const ClassTypeRecord kIGraphicsFillType;
extern const ClassTypeRecord kIGraphicsPathType;
extern const ClassTypeRecord kGraphicsPathType;

}  // namespace Calyxa::Orl::AS3
