#pragma once
// The execute tag an ImportAssets tag leaves in its frame's init actions: when the frame runs,
// the imported movie's own init actions run first. It names the import by its sequence number,
// which is the imported definition's place in the binding's list of imports.

#include "uikit/orl/display/execute_tag.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieDefImpl;

class ImportTag : public ExecuteTag {
 public:
  explicit ImportTag(uint32_t sequenceNumber) : sequenceNumber_(sequenceNumber) {}

  bool IsImportTag() const override { return true; }
  uint32_t GetSequenceNumber() const { return sequenceNumber_; }
  // The definition the import bound in `boundDef` (counted), or null (not bound, a font-library
  // import, or the movie's import of itself).
  MovieDefImpl* GetImportedDefAddRef(MovieDefImpl* boundDef) const;

 private:
  uint32_t sequenceNumber_;
};

}  // namespace Calyxa::Orl
