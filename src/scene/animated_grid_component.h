// AnimatedGridComponent: a bitmap drawn as a grid mesh whose vertices can sway ("bend": the
// rows swing about the pivot, the top row fully, the bottom row not at all) or ripple
// ("water": the swing grows downwards).
#pragma once

#include <cstdint>
#include <vector>

#include "render/render_types.h"
#include "scene/bitmap_component.h"

namespace quib {

class AnimatedGridComponent : public BitmapComponent {
 public:
  static constexpr char kLuaClassName[] = "AnimatedGridComponent";

  enum Effect : int { kNone = 0, kBend = 1, kWater = 2 };
  // The mesh is drawn with 16-bit indices.
  static constexpr int kMaxVertices = 65535;

  AnimatedGridComponent();

  void setupFromTable(lua_State* state) override;
  void updateComponent(float dt) override;
  void render() override;

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const std::vector<RenderVertex>& mesh() const { return mesh_; }
  const std::vector<uint16_t>& indices() const { return indices_; }

 private:
  void buildMesh();

  int rows_ = 3;
  int columns_ = 1;
  std::vector<RenderVertex> mesh_;
  std::vector<RenderVertex> base_;
  std::vector<RenderVertex> draw_;
  std::vector<uint16_t> indices_;
  int effect_ = kNone;
  float time_ = 0;
  float range_ = 5;
  float speed_ = 3;
};

}  // namespace quib
