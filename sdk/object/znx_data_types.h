/*
 * Expands one X-macro list into the data-type table, one row per type with an identifier, a
 * registered name and a type code. Each row's position in the list is its index in the table.
 * Registered names are matched without regard to case, so their spelling and spaces matter, but
 * case does not. Codes are not unique: many rows share 14, 12, 18 or 20, and three share 0. So the
 * code column cannot tell rows apart; only the identifier and the name can.
 */
#pragma once
// The registered data types. The first manager of a period registers them in one process-wide
// table, in this order, and stores each handle in its own variable (ZnxBoolDT for "Bool",
// ZnxLclTranslationDT for "Lcl Translation"); the last manager empties the table.

#include "sdk/object/znx_data_type.h"

// X(identifier, registered name, type code)
#define ZNX_REGISTERED_DATA_TYPES(X) \
  X(Byte, "Byte", 1) \
  X(UByte, "UByte", 2) \
  X(Short, "Short", 3) \
  X(UShort, "UShort", 4) \
  X(UInteger, "UInteger", 5) \
  X(LongLong, "LongLong", 6) \
  X(ULongLong, "ULongLong", 7) \
  X(HalfFloat, "HalfFloat", 8) \
  X(Bool, "Bool", 9) \
  X(Integer, "Integer", 10) \
  X(Float, "Float", 11) \
  X(Number, "Number", 12) \
  X(Vector2, "Vector2", 13) \
  X(Vector, "Vector", 14) \
  X(Vector4, "Vector4", 15) \
  X(Matrix, "Matrix", 16) \
  X(Enum, "Enum", 17) \
  X(StringList, "stringlist", -17) \
  X(Time, "Time", 19) \
  X(TimeCode, "TimeCode", 14) \
  X(Reference, "Reference", 20) \
  X(WqString, "WqString", 18) \
  X(CharPtr, "charptr", 18) \
  X(Action, "Action", 9) \
  X(Event, "event", 0) \
  X(Compound, "Compound", 0) \
  X(Blob, "Blob", 21) \
  X(Distance, "Distance", 22) \
  X(DateTime, "DateTime", 23) \
  X(Color, "Color", 14) \
  X(ColorAndAlpha, "ColorAndAlpha", 15) \
  X(Object, "object", 20) \
  X(ReferenceProperty, "ReferenceProperty", 20) \
  X(Real, "Real", 12) \
  X(Translation, "Translation", 14) \
  X(Rotation, "Rotation", 14) \
  X(Scaling, "Scaling", 14) \
  X(Quaternion, "Quaternion", 15) \
  X(LclTranslation, "Lcl Translation", 14) \
  X(LclRotation, "Lcl Rotation", 14) \
  X(LclScaling, "Lcl Scaling", 14) \
  X(LclQuaternion, "Lcl Quaternion", 15) \
  X(MatrixTransformation, "Matrix Transformation", 16) \
  X(MatrixTranslation, "Matrix Translation", 16) \
  X(MatrixRotation, "Matrix Rotation", 16) \
  X(MatrixScaling, "Matrix Scaling", 16) \
  X(Emissive, "Emissive", 14) \
  X(EmissiveFactor, "EmissiveFactor", 12) \
  X(Ambient, "Ambient", 14) \
  X(AmbientFactor, "AmbientFactor", 12) \
  X(Diffuse, "Diffuse", 14) \
  X(DiffuseFactor, "DiffuseFactor", 12) \
  X(NormalMap, "NormalMap", 14) \
  X(Bump, "Bump", 12) \
  X(Transparent, "Transparent", 14) \
  X(TransparencyFactor, "TransparencyFactor", 12) \
  X(Specular, "Specular", 14) \
  X(SpecularFactor, "SpecularFactor", 12) \
  X(Shininess, "Shininess", 12) \
  X(Reflection, "Reflection", 14) \
  X(ReflectionFactor, "ReflectionFactor", 12) \
  X(Displacement, "Displacement", 14) \
  X(VectorDisplacement, "VectorDisplacement", 14) \
  X(UnknownFactor, "Unknown Factor", 12) \
  X(UnknownTexture, "Unknown texture", 14) \
  X(Url, "Url", 18) \
  X(XRefUrl, "XRefUrl", 18) \
  X(LayerElementUndefined, "LayerElementUndefined", 0) \
  X(LayerElementNormal, "LayerElementNormal", 15) \
  X(LayerElementBinormal, "LayerElementBinormal", 15) \
  X(LayerElementTangent, "LayerElementTangent", 15) \
  X(LayerElementMaterial, "LayerElementMaterial", 20) \
  X(LayerElementTexture, "LayerElementTexture", 20) \
  X(LayerElementPolygonGroup, "LayerElementPolygonGroup", 10) \
  X(LayerElementUV, "LayerElementUV", 13) \
  X(LayerElementVertexColor, "LayerElementVertexColor", 15) \
  X(LayerElementSmoothing, "LayerElementSmoothing", 10) \
  X(LayerElementCrease, "LayerElementCrease", 12) \
  X(LayerElementHole, "LayerElementHole", 9) \
  X(LayerElementUserData, "LayerElementUserData", 20) \
  X(LayerElementVisibility, "LayerElementVisibility", 9) \
  X(Intensity, "Intensity", 12) \
  X(ConeAngle, "Cone angle", 12) \
  X(Fog, "Fog", 12) \
  X(Shape, "Shape", 12) \
  X(FieldOfView, "FieldOfView", 12) \
  X(FieldOfViewX, "FieldOfViewX", 12) \
  X(FieldOfViewY, "FieldOfViewY", 12) \
  X(OpticalCenterX, "OpticalCenterX", 12) \
  X(OpticalCenterY, "OpticalCenterY", 12) \
  X(Roll, "Roll", 12) \
  X(CameraIndex, "Camera Index", 10) \
  X(TimeWarp, "TimeWarp", 12) \
  X(Visibility, "Visibility", 12) \
  X(VisibilityInheritance, "Visibility Inheritance", 9) \
  X(TranslationUV, "Translation UV", 14) \
  X(ScalingUV, "Scaling UV", 14) \
  X(TextureRotation, "TextureRotation", 14) \
  X(HSB, "HSB", 14) \
  X(Orientation, "Orientation", 14) \
  X(LookAt, "Look at", 14) \
  X(Occlusion, "Occlusion", 12) \
  X(Weight, "Weight", 12) \
  X(IKReachTranslation, "IK Reach Translation", 12) \
  X(IKReachRotation, "IK Reach Rotation", 12) \
  X(Presets, "Presets", 17) \
  X(Statistics, "Statistics", 18) \
  X(Units, "Units", 18) \
  X(Warning, "Warning", 18) \
  X(Web, "Web", 18) \
  X(TextLine, "TextLine", 18) \
  X(Alias, "Alias", 17)

// Turns a row into a declaration of the variable that holds its handle. For example,
// X(LclTranslation, "Lcl Translation", 14) becomes extern ZnxDataType ZnxLclTranslationDT;. The
// name and code arguments are ignored here.
#define ZNX_DECLARE_DATA_TYPE(id, name, code) extern ZnxDataType Znx##id##DT;
// Declares every variable in list order. A new row therefore gets its variable without further
// edits, but adding one shifts the table indices of every later row.
ZNX_REGISTERED_DATA_TYPES(ZNX_DECLARE_DATA_TYPE)
#undef ZNX_DECLARE_DATA_TYPE
