#pragma once
// A place tag unpacked: what a PlaceObject, PlaceObject2 or PlaceObject3 tag (or a merged
// timeline-snapshot element) asks of the container. Names point into the stored tag, which
// outlives the data. The filter set is counted.

#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {
class FilterSet;
}

namespace Calyxa::Orl {

struct PlaceData {
  // Which fields are set.
  enum Flags : uint16_t {
    Has_Depth = 0x01,
    Has_CharacterId = 0x02,
    Has_Matrix = 0x04,
    Has_Cxform = 0x08,
    Has_Ratio = 0x10,
    Has_Filters = 0x20,
    Has_ClipDepth = 0x40,
    Has_BlendMode = 0x80,
    Has_ClassName = 0x100,
    Has_Visible = 0x200,
  };
  enum PlaceType : uint32_t { Place_Add = 0, Place_Move = 1, Place_Replace = 2 };
  static constexpr uint32_t kNoCharacter = 0x40000;

  PlaceData() { Matrix.SetIdentity(); }
  PlaceData(const PlaceData& other) { *this = other; }
  PlaceData& operator=(const PlaceData& other);
  ~PlaceData();

  // Takes a reference to `filters`, lets go of the old set.
  void SetFilters(Render::FilterSet* filters);
  Render::FilterSet* GetFilters() const { return filters_; }

  Render::Cxform ColorTransform;
  Render::Matrix2x4 Matrix;
  float Ratio = 0;
  int32_t Depth = 0;
  uint32_t CharacterId = kNoCharacter;
  const char* ClassName = nullptr;
  uint16_t ClipDepth = 0;
  uint16_t Flags = 0;
  uint8_t BlendMode = 0;
  uint8_t Visible = 1;
  // Clip-event handlers: an ActionScript 2 feature this kit plays without, so always null.
  void* EventHandlers = nullptr;
  const char* Name = nullptr;
  uint32_t Type = Place_Add;

 private:
  Render::FilterSet* filters_ = nullptr;
};

}  // namespace Calyxa::Orl
