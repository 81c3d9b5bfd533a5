#pragma once
// How a primitive is filled: a solid colour, vertex colours, one image or gradient texture, or
// two textures blended, with a vertex format. Equal descriptions share one PrimitiveFill (the
// fill manager keeps the set), so that primitives with equal fills batch together.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Render {

class FillManager;
class GradientData;
class Image;
class PrimitiveFill;
class Texture;
struct VertexFormat;

// The fill a shape asks for one fill style.
struct FillData {
  enum Kind : uint32_t {
    Kind_VertexColor = 1,
    Kind_SolidColor = 2,
    Kind_FillType = 3,  // the fill type alone gives the colour
    Kind_Image = 4,
    Kind_Gradient = 5,
    Kind_FillTypeColor = 6,  // the fill type plus a colour
    Kind_Ready = 7,          // a fill the provider made itself (Ready)
  };

  FillData() = default;
  // The plain form: fill type 4, sampler flags 0, the 12-byte format; kind 1 gets fill type 1
  // and the 4-byte format.
  explicit FillData(uint32_t kind);
  static FillData ForGradient(GradientData* gradient);
  static FillData ForImage(Image* image, uint8_t samplerFlags);
  static FillData ForColor(uint32_t color);
  // Not counted: the fill must live until the mesh's fills are made.
  static FillData ForReadyFill(PrimitiveFill* fill);

  uint32_t Kind = 0;
  uint32_t Color = 0;                    // kinds 2 and 6
  Image* Source = nullptr;               // kind 4
  GradientData* Gradient = nullptr;      // kind 5
  PrimitiveFill* Ready = nullptr;        // kind 7
  uint32_t FillType = 4;                 // kinds 3-6
  uint8_t SamplerFlags = 0;
  const VertexFormat* Format = nullptr;
};

struct PrimitiveFillKey {
  uint32_t Type = 0;
  uint32_t Color = 0;
  uint8_t SamplerFlags[2] = {0, 0};
  Texture* Textures[2] = {nullptr, nullptr};  // counted in a fill's own key
  const VertexFormat* Format = nullptr;

  uint32_t Hash() const;
  bool operator==(const PrimitiveFillKey& o) const;
};

class PrimitiveFill : public RefCountBaseNTS {
 public:
  // Counts the key's textures up.
  explicit PrimitiveFill(const PrimitiveFillKey& key);

  const PrimitiveFillKey& GetKey() const { return key_; }
  uint32_t GetType() const { return key_.Type; }
  uint32_t GetColor() const { return key_.Color; }
  Texture* GetTexture(unsigned i) const { return key_.Textures[i]; }
  uint8_t GetSamplerFlags(unsigned i) const { return key_.SamplerFlags[i]; }
  const VertexFormat* GetFormat() const { return key_.Format; }
  FillManager* GetManager() const { return manager_; }

 protected:
  ~PrimitiveFill() override;

 private:
  friend class FillManager;
  PrimitiveFillKey key_;
  FillManager* manager_ = nullptr;
};

}  // namespace Calyxa::Render
