#pragma once
// Channel trees (CurveChannelNode) as nested "Channel" fields of the native field stream, the
// form in which the older native layouts keep take animation.

#include <cstdint>

class CurveChannelNode;
class ZnxFieldStream;

// Channel trees nest a few levels; a file nesting deeper is damaged and its deeper channels
// are skipped (the field stream bounds its own blocks too).
struct CurveChannelStorage {
  static constexpr int32_t kMaxDepth = 64;

  // Writes the node as the field fieldName: its name (or "T", "R", "S" with shortNames for the
  // local transform types), then a block with the user name, the time-warp id, the curve, the
  // children as "Channel" fields, the layer id and type and the next layer.
  static bool Store(const CurveChannelNode& node, ZnxFieldStream* stream, bool defaultsOnly, bool shortNames,
                    bool noUserName, const char* fieldName, bool withColor, int32_t keyVersion);
  // A new untyped tree from the next "Channel" field, or null.
  static CurveChannelNode* RetrieveTree(ZnxFieldStream* stream, bool defaultsOnly, bool withColor);
  // Reads the next "Channel" field of the current block into the matching child of parent
  // (created when create is on); null when no field is left.
  static CurveChannelNode* ReadChannel(ZnxFieldStream* stream, CurveChannelNode* parent, bool defaultsOnly,
                                       bool create, bool withColor, int32_t depth = 0);
  // The sub-block of the current field into the node; false when it cannot be entered.
  static bool RetrieveContents(CurveChannelNode* node, ZnxFieldStream* stream, bool defaultsOnly, bool create,
                               bool withColor, int32_t depth = 0);
  // The "LayerChannel" field as the node's next layer (replacing and destroying the old one);
  // null when absent.
  static CurveChannelNode* ReadLayerChannel(CurveChannelNode* node, ZnxFieldStream* stream, bool defaultsOnly,
                                            int32_t depth = 0);
  // The current "Channel" field into the node: its name, then its block.
  static bool RetrieveChannelField(CurveChannelNode* node, ZnxFieldStream* stream, bool defaultsOnly, bool create,
                                   bool withColor);
  static bool RetrieveUserName(CurveChannelNode* node, ZnxFieldStream* stream);
  static int32_t RetrieveLayerInfo(CurveChannelNode* node, ZnxFieldStream* stream, bool defaultsOnly);

 private:
  static void ReadLayerInfo(CurveChannelNode* node, ZnxFieldStream* stream);
  static void ReadTimeWarp(CurveChannelNode* node, ZnxFieldStream* stream);
  static void FixLayerType(CurveChannelNode* node, ZnxFieldStream* stream);
  static CurveChannelNode* MatchChild(CurveChannelNode* parent, const char* name);
  static void Report(ZnxFieldStream* stream, const char* message);
};
