#pragma once
// The material schema (".material"): a network of shading nodes in the ".nodes" compound, one
// compound per node with its "type" (and "target") as strings, its parameters in "params" and
// its connections in ".connections" (pairs of an input name and "node.output" or "node").

#include <cstddef>
#include <string>
#include <vector>

#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/archive/abc_property.h"

namespace Abc {

class IMaterialSchema : public ICompoundProperty {
 public:
  static constexpr const char* kTitle = "AbcMaterial_Material_v1";
  static constexpr const char* kDefaultName = ".material";

  class NetworkNode {
   public:
    NetworkNode() = default;
    explicit NetworkNode(const ICompoundProperty& node);

    bool valid() const { return mNode.valid(); }
    const std::string& getName() const { return mNode.getName(); }
    // False when the node has no readable type.
    bool getType(std::string& type) const;
    bool getTarget(std::string& target) const;
    ICompoundProperty getParameters() const { return ICompoundProperty(mNode, "params"); }
    size_t getNumConnections() const { return mConnections.size() / 2; }
    // The input, and the node and output it is connected to (the output empty when the
    // connection names the node alone).
    bool getConnection(size_t index, std::string& input, std::string& node, std::string& output) const;

   private:
    ICompoundProperty mNode;
    std::vector<std::string> mConnections;
  };

  IMaterialSchema() = default;
  explicit IMaterialSchema(const ICompoundProperty& compound)
      : ICompoundProperty(compound), mNodes(compound, ".nodes") {}

  size_t getNumNetworkNodes() const { return mNodes.getNumProperties(); }
  // The i-th property of the network: an invalid node when it is no compound.
  NetworkNode getNetworkNode(size_t index) const;

 private:
  ICompoundProperty mNodes;
};

using IMaterial = ISchemaObject<IMaterialSchema>;

}  // namespace Abc
