// The eighteen built-in functions of binding operators.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_operator_function.h"
#include "sdk/shading/znx_operator_values.h"

namespace {

using Op = ZnxBindingOperator;

// The value is reset first so that a reused value holds nothing from an earlier read; the
// operator's entry for the argument name then fills its type and value slots.
bool OperatorArgument(Op* op, ZnxObject* object, const char* name, ZnxOperatorValue& value) {
  value.Reset();
  return op->GetEntryValue(object, name, value.TypeSlot(), value.ValueSlot());
}

bool OperatorGiveFloat(float value, int32_t* outType, void** outValue) {
  *outValue = ZnxOperatorNewFloat(value);
  *outType = eZnxFloat;
  // Returns false when the allocation gives null; the type is written either way.
  return *outValue != nullptr;
}

bool OperatorGiveInt(int32_t value, int32_t* outType, void** outValue) {
  *outValue = ZnxOperatorNewInt(value);
  *outType = eZnxInt;
  return *outValue != nullptr;
}

// The type is read before Release hands the value's buffer over to the caller; this step never
// fails.
bool OperatorGive(ZnxOperatorValue& value, int32_t* outType, void** outValue) {
  *outType = value.GetType();
  *outValue = value.Release();
  return true;
}

void OperatorSetProperty(Op* op, ZnxObject* object, const char* name, const void* value,
                         int32_t type) {
  ZnxProperty property;
  // An entry with no property behind it is skipped silently, and the caller is not told.
  if (op->GetEntryProperty(object, name, &property)) property.Set(value, type);
}

// The process-wide symbol ids: one per distinct (text, kind), from 1 on.
ZnxArray<ZnxString*>& OperatorSymbols() {
  static ZnxArray<ZnxString*> symbols;
  return symbols;
}

// The key joins kind and text with a unit separator, so the same text under two kinds gets two
// ids. The search is linear and ids follow insertion order: a first text gets 1, a second distinct
// one 2, and repeating the first gives 1 again.
int32_t OperatorSymbolId(const ZnxString& text, const char* kind) {
  ZnxString key(kind);
  key += '\x1f';
  key += text;
  ZnxArray<ZnxString*>& symbols = OperatorSymbols();
  for (int32_t i = 0; i < symbols.GetCount(); ++i) {
    if (*symbols[i] == key) return i + 1;
  }
  // The count after adding is the new id, one past the last index.
  symbols.Add(ZnxNew<ZnxString>(key));
  return symbols.GetCount();
}

void OperatorClearSymbols() {
  ZnxArray<ZnxString*>& symbols = OperatorSymbols();
  // Frees every stored key; after Clear, the next new key gets id 1 again.
  for (ZnxString* symbol : symbols) ZnxDelete(symbol);
  symbols.Clear();
}

// Two float arguments combined into a float.
template <float (*Combine)(float, float)>
class OperatorBinaryFloat : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue x, y;
    // Both X and Y must be readable; if either fails, the result is false and no output is
    // allocated.
    if (!OperatorArgument(op, object, "X", x) || !OperatorArgument(op, object, "Y", y)) {
      return false;
    }
    // Both arguments are converted to float before Combine, whatever type their entries hold.
    return OperatorGiveFloat(Combine(x.ToFloat(), y.ToFloat()), outType, outValue);
  }
};

float OperatorAdd(float a, float b) { return a + b; }
float OperatorSubtract(float a, float b) { return a - b; }
float OperatorMultiply(float a, float b) { return a * b; }
float OperatorPower(float a, float b) {
  // Computed as exp(b · ln a) in double, so a must be positive for the logarithm to be finite; for
  // example, a = 2 and b = 3 give exp(3 · 0.693...) = 8.
  return float(std::exp(double(b) * std::log(double(a))));
}

class OperatorAssign : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue x;
    // The argument's value passes through with its own type, without conversion.
    return OperatorArgument(op, object, "X", x) && OperatorGive(x, outType, outValue);
  }
};

class OperatorMultiplyDistance : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue x, y;
    if (!OperatorArgument(op, object, "X", x) || !OperatorArgument(op, object, "Y", y)) {
      return false;
    }
    // X is converted to the unit with scale factor 100 before it is multiplied by Y.
    const float metres = x.ToDistance().ValueIn(ZnxSystemUnit(100.0));
    return OperatorGiveFloat(metres * y.ToFloat(), outType, outValue);
  }
  bool ReverseEvaluate(Op* op, ZnxObject* object, int32_t inType, const void* inValue,
                       void** outValue, int32_t* outType, bool setObject,
                       int32_t index) override {
    if (!op || !object || !inValue || !outValue || !outType) return false;
    const float one = 1.0f;
    // Index 0 takes a distance and passes it through unchanged. When setObject is true, X becomes
    // that distance and Y becomes 1, so the product rests on X alone.
    if (index == 0) {
      if (inType != eZnxDistance) return false;
      const ZnxDistance distance = *static_cast<const ZnxDistance*>(inValue);
      *outValue = ZnxOperatorNewDistance(distance);
      *outType = eZnxDistance;
      if (setObject) {
        OperatorSetProperty(op, object, "X", &distance, eZnxDistance);
        OperatorSetProperty(op, object, "Y", &one, eZnxFloat);
      }
      return *outValue != nullptr;
    }
    // Any index other than 0 or 1, or a non-float value at index 1, fails.
    if (index != 1 || inType != eZnxFloat) return false;
    ZnxOperatorValue x;
    if (!OperatorArgument(op, object, "X", x)) return false;
    const ZnxSystemUnit unit = x.ToDistance().GetUnit();
    const float v = *static_cast<const float*>(inValue);
    // The float is rescaled into X's current unit by 100 over that unit's scale factor. With a
    // factor of 2.54, a value of 1 becomes about 39.37; with a factor of 100 it stays the same.
    const float inUnit = float(v * (100.0 / unit.GetScaleFactor()));
    if (!OperatorGiveFloat(inUnit, outType, outValue)) return false;
    if (setObject) {
      // X is rewritten in its own unit and Y is set to 1, so the whole value is carried by X.
      const ZnxDistance distance(inUnit, unit);
      OperatorSetProperty(op, object, "X", &distance, eZnxDistance);
      OperatorSetProperty(op, object, "Y", &one, eZnxFloat);
    }
    return true;
  }
};

// A float function of "X" with its inverse.
template <float (*Forward)(float), float (*Backward)(float)>
class OperatorUnaryFloat : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue x;
    if (!OperatorArgument(op, object, "X", x)) return false;
    return OperatorGiveFloat(Forward(x.ToFloat()), outType, outValue);
  }
  bool ReverseEvaluate(Op* op, ZnxObject* object, int32_t inType, const void* inValue,
                       void** outValue, int32_t* outType, bool setObject, int32_t) override {
    // Only float inputs are reversed, and the index is ignored.
    if (!op || !object || !inValue || !outValue || !outType || inType != eZnxFloat) return false;
    const float out = Backward(*static_cast<const float*>(inValue));
    if (!OperatorGiveFloat(out, outType, outValue)) return false;
    // When setObject is true, X receives the inverted value so that a forward evaluation
    // reproduces the input.
    if (setObject) OperatorSetProperty(op, object, "X", &out, eZnxFloat);
    return true;
  }
};

float OperatorOneOver(float v) { return 1.0f / v; }
// The single-precision constants 3C8EFA35 and 42652EE1, in float arithmetic.
float OperatorToRadians(float v) { return v * 0.017453292f; }
// The two factors are the forward and inverse of DegreeToRadian; 0.017453292 × 57.29578 ≈ 1.0, so
// in float arithmetic each undoes the other.
float OperatorToDegrees(float v) { return v * 57.29578f; }

class OperatorVectorToRadians : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue x;
    if (!OperatorArgument(op, object, "X", x)) return false;
    // Only the first three components are scaled, and in double precision, unlike the float unary
    // functions.
    const ZnxVector4 v = x.ToDouble3();
    const double k = 0.017453292519943295;
    *outValue = ZnxOperatorNewDouble3(v[0] * k, v[1] * k, v[2] * k);
    *outType = eZnxDouble3;
    return *outValue != nullptr;
  }
  bool ReverseEvaluate(Op* op, ZnxObject* object, int32_t inType, const void* inValue,
                       void** outValue, int32_t* outType, bool setObject, int32_t) override {
    if (!op || !object || !inValue || !outValue || !outType || inType != eZnxDouble3) {
      return false;
    }
    // The input is read as three doubles and scaled back by the inverse factor;
    // 0.017453292519943295 × 57.29577951308232 ≈ 1.
    const double* in = static_cast<const double*>(inValue);
    const double k = 57.29577951308232;
    *outValue = ZnxOperatorNewDouble3(in[0] * k, in[1] * k, in[2] * k);
    *outType = eZnxDouble3;
    if (!*outValue) return false;
    // X receives the freshly allocated result itself, the same buffer handed out through outValue.
    if (setObject) OperatorSetProperty(op, object, "X", *outValue, eZnxDouble3);
    return true;
  }
};

class OperatorSphericalToCartesian : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue rho, theta, phi, yUp;
    // All four arguments must be readable; rho, theta and phi are converted to float.
    if (!OperatorArgument(op, object, "rho", rho) || !OperatorArgument(op, object, "theta", theta) ||
        !OperatorArgument(op, object, "phi", phi) || !OperatorArgument(op, object, "YUp", yUp)) {
      return false;
    }
    const float r = rho.ToFloat(), t = theta.ToFloat(), p = phi.ToFloat();
    const float x = r * std::sin(p) * std::cos(t);
    // With YUp true, the polar axis is Y and the sine-of-theta term goes to Z, negated; otherwise
    // the polar axis is Z.
    if (yUp.ToBool()) {
      *outValue = ZnxOperatorNewDouble3(x, r * std::cos(p), -r * std::sin(p) * std::sin(t));
    } else {
      *outValue = ZnxOperatorNewDouble3(x, r * std::sin(p) * std::sin(t), r * std::cos(p));
    }
    *outType = eZnxDouble3;
    return *outValue != nullptr;
  }
  // Ignores setObject and the index, so nothing on the object is changed.
  bool ReverseEvaluate(Op* op, ZnxObject* object, int32_t inType, const void* inValue,
                       void** outValue, int32_t* outType, bool, int32_t) override {
    if (!op || !object || !inValue || !outValue || !outType || inType != eZnxDouble3) {
      return false;
    }
    const double* in = static_cast<const double*>(inValue);
    const float x = float(in[0]), y = float(in[1]), z = float(in[2]);
    // The output packs the radius, then atan2(x, y), then atan2(z, planar), where planar is the
    // length in the X–Y plane; for example, (0, 1, 0) gives (1, 0, 0).
    const float planar = std::sqrt(x * x + y * y);
    *outValue = ZnxOperatorNewDouble3(std::sqrt(x * x + y * y + z * z), std::atan2(x, y),
                                      std::atan2(z, planar));
    *outType = eZnxDouble3;
    return *outValue != nullptr;
  }
};

class OperatorIsSceneYUp : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    // The scene is taken from the object's destination objects; without a scene or its global
    // settings, the call fails.
    ZnxScene* scene = object->GetDestinationObject<ZnxScene>();
    if (!scene || !scene->GetGlobalSettings()) return false;
    int32_t sign = 1;
    // Any up axis other than Z yields true.
    const int32_t up = scene->GetGlobalSettings()->GetAxisSystem().GetUpAxis(sign);
    *outValue = ZnxOperatorNewBool(up != ZnxAxisSystem::eZAxis);
    *outType = eZnxBool;
    return *outValue != nullptr;
  }
};

class OperatorSymbolIdFunction : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue text;
    if (!OperatorArgument(op, object, "StringEntry", text)) return false;
    // The text's id comes from the shared symbol table under the kind "UVMapName", so equal texts
    // give equal ids until the built-ins are unregistered.
    return OperatorGiveInt(OperatorSymbolId(text.ToText(), "UVMapName"), outType, outValue);
  }
  bool ReverseEvaluate(Op* op, ZnxObject* object, int32_t inType, const void* inValue,
                       void** outValue, int32_t* outType, bool setObject, int32_t) override {
    if (!op || !object || !inValue || !outValue || !outType || inType != eZnxInt) return false;
    char text[48];
    // The integer becomes a name such as "UVChannel_2", which is registered or found to obtain its
    // id.
    std::snprintf(text, sizeof(text), "UVChannel_%d", *static_cast<const int32_t*>(inValue));
    const int32_t id = OperatorSymbolId(text, "UVMapName");
    if (!OperatorGiveInt(id, outType, outValue)) return false;
    if (setObject) {
      // The property receives the name built from the id, not from the input; the two agree only
      // when the id equals the input number.
      std::snprintf(text, sizeof(text), "UVChannel_%d", id);
      const ZnxString name(text);
      OperatorSetProperty(op, object, "StringEntry", &name, eZnxString);
    }
    return true;
  }
};

class OperatorSpotDistribution : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue x;
    if (!OperatorArgument(op, object, "X", x)) return false;
    const int32_t v = x.ToInt();
    // An input of 1 becomes 4, and every other value passes through unchanged.
    return OperatorGiveInt(v == 1 ? 4 : v, outType, outValue);
  }
};

class OperatorConditional : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue predicate;
    // When the predicate cannot be read, chooseTrue is false and the ifFalse entry is still
    // fetched into the outputs, but the result is false.
    const bool evaluated = OperatorArgument(op, object, "predicate", predicate);
    const bool chooseTrue = evaluated && predicate.ToBool();
    // The chosen entry's value is written straight into the caller's outputs, with its own type.
    const bool chosen =
        op->GetEntryValue(object, chooseTrue ? "ifTrue" : "ifFalse", outType, outValue);
    return evaluated && chosen;
  }
  bool ReverseEvaluate(Op* op, ZnxObject* object, int32_t inType, const void* inValue,
                       void** outValue, int32_t* outType, bool setObject, int32_t) override {
    if (!op || !object || !inValue || !outValue || !outType || inType != eZnxInt) return false;
    // Only integers are accepted; the value is echoed back and, when setObject is true, stored as
    // the predicate.
    const int32_t v = *static_cast<const int32_t*>(inValue);
    if (!OperatorGiveInt(v, outType, outValue)) return false;
    if (setObject) OperatorSetProperty(op, object, "predicate", &v, eZnxInt);
    return true;
  }
};

bool OperatorSameDouble3(const void* a, const void* b) {
  const double* x = static_cast<const double*>(a);
  const double* y = static_cast<const double*>(b);
  // Exact comparison of three doubles, with no tolerance.
  return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

class OperatorSwitch : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue selector;
    if (!OperatorArgument(op, object, "switch", selector)) return false;
    char name[32];
    // The selector picks the entry named "case_" plus its integer, for example "case_3". A missing
    // case falls back to "default", and the result is false only when neither can be read.
    std::snprintf(name, sizeof(name), "case_%d", selector.ToInt());
    return op->GetEntryValue(object, name, outType, outValue) ||
           op->GetEntryValue(object, "default", outType, outValue);
  }
  bool ReverseEvaluate(Op* op, ZnxObject* object, int32_t inType, const void* inValue,
                       void** outValue, int32_t* outType, bool setObject, int32_t) override {
    if (!op || !object || !inValue || !outValue || !outType) return false;
    ZnxProperty first;
    // Without a case_0 entry, the reverse fails outright.
    if (!op->GetEntryProperty(object, "case_0", &first)) return false;
    int32_t found = 0;
    // The cases are compared only with an in value of the type the first case holds.
    const int32_t caseType = first.GetPropertyDataType().GetType();
    if ((caseType == eZnxDouble3 || caseType == eZnxFloat) && inType == caseType) {
      // Cases are tried from case_1 up to the entry count minus one. case_0 itself is never
      // compared, so a match with it and no match at all both give 0.
      for (uint64_t i = 1; i < op->GetEntryCount() && i < uint64_t(INT32_MAX); ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "case_%d", int32_t(i));
        ZnxOperatorValue value;
        // A case that cannot be read, or that holds another type, is skipped.
        if (!OperatorArgument(op, object, name, value) || value.GetType() != caseType) continue;
        const bool equal = caseType == eZnxFloat
                               ? *static_cast<const float*>(value.GetValue()) ==
                                     *static_cast<const float*>(inValue)
                               : OperatorSameDouble3(value.GetValue(), inValue);
        if (equal) {
          found = int32_t(i);
          break;
        }
      }
    }
    // The index found, or 0, is returned and, when setObject is true, stored as the switch
    // selector.
    if (!OperatorGiveInt(found, outType, outValue)) return false;
    if (setObject) OperatorSetProperty(op, object, "switch", &found, eZnxInt);
    return true;
  }
};

class OperatorTrsToMatrix : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxOperatorValue t, r, s;
    if (!OperatorArgument(op, object, "T", t) || !OperatorArgument(op, object, "R", r) ||
        !OperatorArgument(op, object, "S", s)) {
      return false;
    }
    ZnxAffineMatrix m;
    // Translation and scaling get a fourth component of 1, and the rotation is passed as its three
    // components.
    ZnxVector4 translation = t.ToDouble3();
    translation[3] = 1.0;
    ZnxVector4 scaling = s.ToDouble3();
    scaling[3] = 1.0;
    m.SetTRS(translation, r.ToDouble3(), scaling);
    // The matrix buffer is allocated by type; if it is null, false is returned with the outputs
    // untouched.
    void* buffer = ZnxTypeAllocateValue(eZnxDouble4x4);
    if (!buffer) return false;
    *static_cast<ZnxMatrix*>(buffer) = ZnxMatrix(m);
    *outValue = buffer;
    *outType = eZnxDouble4x4;
    return true;
  }
};

// The global transform of the node behind the entry named after the function.
template <bool kDirection>
class OperatorNodeQuery : public ZnxOperatorFunction {
 public:
  bool Evaluate(Op* op, ZnxObject* object, int32_t* outType, void** outValue) override {
    if (!op || !object || !outType || !outValue) return false;
    ZnxProperty property;
    // The entry read is named after the function itself, "NodeDirection" or "NodePosition".
    if (!op->GetEntryProperty(object, kDirection ? "NodeDirection" : "NodePosition", &property)) {
      return false;
    }
    ZnxObjectFilterRef nodes = ZnxObjectFilter::OfClass(ZnxNode::ClassId);
    // The first source of that property that is a node is used; with no node there is no result.
    auto* node = static_cast<ZnxNode*>(property.GetSourceMatching(nodes.Get(), 0));
    if (!node) return false;
    // The global transform is evaluated at time 0; direction returns its rotation and position
    // returns its fourth row.
    const ZnxAffineMatrix& m = node->EvaluateGlobalTransform(ZnxTime(0), 0, true, false);
    *outValue = ZnxOperatorNewDouble4(kDirection ? m.GetRotation() : m.GetRow(3));
    *outType = eZnxDouble4;
    return *outValue != nullptr;
  }
};

template <typename F>
class OperatorCreator : public ZnxOperatorFunctionCreator {
 public:
  explicit OperatorCreator(const char* name) : mName(name) {}
  // Only the pointer is kept, so the name must outlive the creator; every built-in name here is a
  // string literal.
  const char* GetFunctionName() const override { return mName; }
  // Each call creates a new function object with ZnxNew.
  ZnxOperatorFunction* CreateFunction() const override { return ZnxNew<F>(); }

 private:
  const char* mName;
};

// Function-local statics give the same creator addresses on every call, which
// UnregisterBuiltInFunctions relies on when it compares them with what the registry holds.
ZnxOperatorFunctionCreator* const* OperatorBuiltInCreators(int32_t& count) {
  static OperatorCreator<OperatorAssign> assign("AssignOp");
  static OperatorCreator<OperatorConditional> conditional("ConditionalOperator");
  static OperatorCreator<OperatorSwitch> switcher("SwitchOperator");
  static OperatorCreator<OperatorTrsToMatrix> trs("TRSToMatrix");
  static OperatorCreator<OperatorBinaryFloat<OperatorAdd>> add("AddOp");
  static OperatorCreator<OperatorBinaryFloat<OperatorSubtract>> subtract("SubstractOp");
  static OperatorCreator<OperatorBinaryFloat<OperatorMultiply>> multiply("MultiplyOp");
  static OperatorCreator<OperatorMultiplyDistance> multiplyDistance("MultiplyDistOp");
  static OperatorCreator<OperatorUnaryFloat<OperatorOneOver, OperatorOneOver>> oneOver(
      "OneOverXOp");
  static OperatorCreator<OperatorBinaryFloat<OperatorPower>> power("PowerOp");
  static OperatorCreator<OperatorUnaryFloat<OperatorToRadians, OperatorToDegrees>> radians(
      "DegreeToRadian");
  static OperatorCreator<OperatorVectorToRadians> vectorRadians("VectorDegreeToVectorRadian");
  static OperatorCreator<OperatorSphericalToCartesian> spherical("SphericalToCartesian");
  static OperatorCreator<OperatorIsSceneYUp> yUp("IsSceneYUp");
  static OperatorCreator<OperatorSymbolIdFunction> symbol("SymbolIDOp");
  static OperatorCreator<OperatorSpotDistribution> spot("SpotDistributionChooser");
  static OperatorCreator<OperatorNodeQuery<false>> position("NodePosition");
  static OperatorCreator<OperatorNodeQuery<true>> direction("NodeDirection");
  static ZnxOperatorFunctionCreator* const creators[] = {
      &assign, &conditional, &switcher, &trs, &add, &subtract, &multiply, &multiplyDistance,
      &oneOver, &power, &radians, &vectorRadians, &spherical, &yUp, &symbol, &spot,
      &position, &direction};
  // The count comes from the array itself, 18 entries, so adding a creator to the list updates it.
  count = int32_t(sizeof(creators) / sizeof(creators[0]));
  return creators;
}

}  // namespace

void ZnxBindingOperator::RegisterBuiltInFunctions() {
  int32_t count = 0;
  ZnxOperatorFunctionCreator* const* creators = OperatorBuiltInCreators(count);
  // Registers every built-in creator under its function name.
  for (int32_t i = 0; i < count; ++i) ZnxOperatorFunctionRegistry::Register(creators[i]);
}

void ZnxBindingOperator::UnregisterBuiltInFunctions() {
  int32_t count = 0;
  ZnxOperatorFunctionCreator* const* creators = OperatorBuiltInCreators(count);
  for (int32_t i = 0; i < count; ++i) {
    // Only the built-in creator itself: a caller's creator registered first under the name
    // stays.
    if (ZnxOperatorFunctionRegistry::Find(creators[i]->GetFunctionName()) == creators[i]) {
      ZnxOperatorFunctionRegistry::Unregister(creators[i]->GetFunctionName());
    }
  }
  // Clears the symbol ids last, so ids handed out by SymbolIDOp restart at 1 after the functions
  // are registered again.
  OperatorClearSymbols();
}
