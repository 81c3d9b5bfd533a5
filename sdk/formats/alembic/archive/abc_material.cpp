/*
 * Reads material networks, where each node is a compound under ".nodes". A node's string
 * properties are read from the first sample, and its connections are loaded once, at construction,
 * as a flat list of input and target pairs that getConnection splits on demand.
 */
#include "sdk/formats/alembic/archive/abc_material.h"

namespace Abc {

namespace {

bool ReadStringProperty(const ICompoundProperty& node, const char* name, std::string& value) {
  value.clear();
  const IScalarProperty property(node, name);
  // Only sample 0 is read; a missing property or a non-string sample gives false with value left
  // empty.
  return property.valid() && property.getString(ISampleSelector(uint64_t{0}), value);
}

}  // namespace

IMaterialSchema::NetworkNode::NetworkNode(const ICompoundProperty& node) : mNode(node) {
  const IArrayProperty connections(mNode, ".connections");
  // A failed read clears any partial list, so the node reports no connections rather than a broken
  // pair.
  if (connections.valid() && !connections.getStrings(ISampleSelector(uint64_t{0}), mConnections)) mConnections.clear();
}

bool IMaterialSchema::NetworkNode::getType(std::string& type) const { return ReadStringProperty(mNode, "type", type); }

bool IMaterialSchema::NetworkNode::getTarget(std::string& target) const {
  return ReadStringProperty(mNode, "target", target);
}

bool IMaterialSchema::NetworkNode::getConnection(size_t index, std::string& input, std::string& node,
                                                 std::string& output) const {
  if (index >= getNumConnections()) return false;
  input = mConnections[2 * index];
  const std::string& target = mConnections[2 * index + 1];
  // Splits at the first dot: "surf.out" gives node "surf" and output "out", while "surf" alone
  // gives node "surf" and an empty output, since substr up to npos keeps the whole string.
  const size_t dot = target.find('.');
  node = target.substr(0, dot);
  output = dot == std::string::npos ? std::string() : target.substr(dot + 1);
  return true;
}

IMaterialSchema::NetworkNode IMaterialSchema::getNetworkNode(size_t index) const {
  const PropertyHeader header = mNodes.getPropertyHeader(index);
  // The range test runs first, so any index past the end gives an invalid node.
  if (index >= mNodes.getNumProperties() || header.getPropertyType() != kCompoundProperty) return NetworkNode();
  return NetworkNode(ICompoundProperty(mNodes, header.getName()));
}

}  // namespace Abc
