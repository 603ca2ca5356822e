/*
 * Draws the component's bitmap as a grid of rows by columns cells whose vertices move each update
 * for the bend or water effect. setupFromTable reads the grid size and effect, then buildMesh
 * fills mesh_ with its copies base_ (rest positions, relative to the centre) and draw_, plus six
 * 16-bit indices per cell. updateComponent writes mesh_ from base_ for the current time, and
 * render transforms mesh_ into draw_ in world space and submits it as one indexed draw. The
 * vectors are indexed by rows_ and columns_, so buildMesh must run again whenever those change.
 */
#include "scene/animated_grid_component.h"

#include <algorithm>
#include <cmath>

#include "diag/log.h"
#include "render/render.h"

namespace quib {
namespace {
constexpr float kPi = 3.14159274f;
}  // namespace

AnimatedGridComponent::AnimatedGridComponent() { id_ = "animated_grid"; }

void AnimatedGridComponent::setupFromTable(lua_State* state) {
  BitmapComponent::setupFromTable(state);
  // Starting from the current values lets missing keys keep the present grid.
  int rows = rows_;
  int columns = columns_;
  if (LuaTableHasNumber(state, "rows")) rows = LuaTableGetInt(state, "rows");
  if (LuaTableHasNumber(state, "columns")) columns = LuaTableGetInt(state, "columns");
  if (rows < 1 || columns < 1) {
    QUIB_WARNING("AnimatedGridComponent: %d rows and %d columns: each is at least 1", rows,
                 columns);
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
  }
  // In 64 bits: rows and columns may each be as large as INT_MAX here.
  int64_t vertices = (static_cast<int64_t>(rows) + 1) * (static_cast<int64_t>(columns) + 1);
  // 255 x 255 cells need 256 * 256 = 65536 vertices and are refused, keeping the previous rows and
  // columns; 254 x 255 need 65280 and pass.
  if (vertices > kMaxVertices) {
    QUIB_WARNING("AnimatedGridComponent: %d x %d cells need more than %d vertices: kept %d x %d",
                 rows, columns, kMaxVertices, rows_, columns_);
  } else {
    rows_ = rows;
    columns_ = columns;
  }
  // An unknown fx name leaves the effect as it was.
  if (auto fx = LuaTableGetString(state, "fx")) {
    if (*fx == "bend") {
      effect_ = kBend;
      // Choosing bend resets range (degrees) and speed (period in seconds) before any overrides
      // are read.
      range_ = 5;
      speed_ = 3;
      if (LuaTableHasNumber(state, "range")) {
        range_ = static_cast<float>(LuaTableGetNumber(state, "range"));
      }
      if (LuaTableHasNumber(state, "speed")) {
        float speed = static_cast<float>(LuaTableGetNumber(state, "speed"));
        // The period is used in fmod and as a divisor, so zero, negative, NaN or infinite values
        // are refused.
        if (speed > 0 && std::isfinite(speed)) {
          speed_ = speed;
        } else {
          QUIB_WARNING("AnimatedGridComponent: bend speed %g is not a period: 3 is used",
                       static_cast<double>(speed));
        }
      }
    } else if (*fx == "water") {
      effect_ = kWater;
    }
  }
  // Rebuilt on every setup, using the width, height and centre from the bitmap's sprite.
  buildMesh();
}

void AnimatedGridComponent::buildMesh() {
  int rows = rows_;
  int columns = columns_;
  // The vertex of row i and column j sits at i * (columns + 1) + j.
  mesh_.assign(static_cast<size_t>((rows + 1) * (columns + 1)), RenderVertex{});
  for (int i = 0; i <= rows; ++i) {
    for (int j = 0; j <= columns; ++j) {
      RenderVertex& vertex = mesh_[static_cast<size_t>(i * (columns + 1) + j)];
      // Positions run from -centre to size - centre, so the centre is the origin of base_.
      vertex.x = -centerX() + static_cast<float>(j) * (width() / static_cast<float>(columns));
      vertex.y = -centerY() + static_cast<float>(i) * (height() / static_cast<float>(rows));
      vertex.z = 0;
      vertex.color = 0xffffffffu;
      vertex.u = static_cast<float>(j) / static_cast<float>(columns);
      vertex.v = static_cast<float>(i) / static_cast<float>(rows);
    }
  }
  // base_ keeps the rest positions that every update starts from, so offsets never accumulate.
  base_ = mesh_;
  draw_ = mesh_;
  indices_.clear();
  indices_.reserve(static_cast<size_t>(6 * rows * columns));
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // a is a cell's top-left vertex, a + 1 top-right, a + columns + 2 bottom-right and a +
      // columns + 1 bottom-left, giving two triangles; with 1 column the first cell is 0,1,3 and
      // 0,3,2.
      int a = (columns + 1) * i + j;
      for (int index : {a, a + 1, a + columns + 2, a, a + columns + 2, a + columns + 1}) {
        indices_.push_back(static_cast<uint16_t>(index));
      }
    }
  }
}

void AnimatedGridComponent::updateComponent(float dt) {
  time_ += dt;
  int columns = columns_;
  if (effect_ == kBend) {
    // Keeps time within one period so it does not grow without bound.
    time_ = std::fmod(time_, speed_);
    // Swings between plus and minus range degrees over one period of speed_ seconds.
    float angle = std::sin(time_ * 2 * kPi / speed_) * range_ * kDegreesToRadians;
    for (size_t k = 0; k < mesh_.size(); ++k) {
      int i = static_cast<int>(k) / (columns + 1);
      // Row 0 turns by the full angle and the last row not at all, each about the centre.
      float a = angle * (1 - static_cast<float>(i) / static_cast<float>(rows_));
      float c = std::cos(a);
      float s = std::sin(a);
      mesh_[k].x = base_[k].x * c - base_[k].y * s;
      mesh_[k].y = base_[k].x * s + base_[k].y * c;
    }
  } else if (effect_ == kWater) {
    for (size_t k = 0; k < mesh_.size(); ++k) {
      // Row and column of the vertex; the offset grows with the row, so row 0 stays put.
      float i = static_cast<float>(static_cast<int>(k) / (columns + 1));
      float j = static_cast<float>(static_cast<int>(k) % (columns + 1));
      mesh_[k].x = base_[k].x + 4 * i * std::cos(2 * (i + j) + 4 * time_) / 6;
      mesh_[k].y = base_[k].y + 4 * i * std::sin((i + j) + 4 * time_) / 5;
    }
  }
}

void AnimatedGridComponent::render() {
  updateWorldTransform();
  // Without a texture or a mesh nothing is drawn.
  if (!texture_ || mesh_.empty()) return;
  NodeTransform t = effectiveTransform();
  uint32_t color = PackColor(this->color()[0], this->color()[1], this->color()[2], drawAlpha());
  float a = t.angle * kDegreesToRadians;
  float c = std::cos(a);
  float s = std::sin(a);
  // Each vertex is scaled, rotated by the angle, then moved to the position; mesh_ itself is left
  // as it is.
  for (size_t k = 0; k < mesh_.size(); ++k) {
    float x = mesh_[k].x * t.scale_x;
    float y = mesh_[k].y * t.scale_y;
    draw_[k] = mesh_[k];
    draw_[k].x = x * c - y * s + t.x;
    draw_[k].y = x * s + y * c + t.y;
    draw_[k].color = color;
  }
  // Pending batched sprites are flushed first, so they are drawn before this mesh.
  FlushBatches(kAllBatchLayers);
  beginRenderState();
  DrawIndexed(draw_.data(), static_cast<int>(draw_.size()), indices_.data(),
              static_cast<int>(indices_.size()), texture_, kAddressWrap, sprite_);
  endRenderState();
}

}  // namespace quib
