// FittedComponent: the shared part of the rectangle and the fluid box, visual components
// whose size is set by the script (set_size) or grows at prepare_components to fit a sibling
// component, or the whole object, plus a padding on every side. A resize keeps the pivot at
// its relative place and lets the object's hit shape follow the new size.
#pragma once

#include <string>

#include "scene/visual_component.h"

namespace quib {

class FittedComponent : public VisualComponent {
 public:
  // The fit: nothing unless a fit target was set up; only ever grows the component. Does not
  // resolve relative_to.
  void prepare() override;

  // Resizes to (width, height): the centre scales with the size (unless a side was 0), the
  // subclass adjusts the size (afterResize), then the owner's hit shape refits.
  void resize(float width, float height);

  // set_size (width, height), each 0 when absent.
  int luaSetSize(lua_State* state);

  bool fit() const { return fit_; }
  const std::string& fitTarget() const { return fit_target_; }
  float padding() const { return padding_; }

 protected:
  // "fit_to_component" and, with it, "padding".
  void readFitKeys(lua_State* state);
  // The subclass's own sizing after the new size is set.
  virtual void afterResize() {}
  // The prefix of the fatal error for a fit target that names no component.
  virtual const char* fitErrorPrefix() const = 0;

 private:
  bool fit_ = false;
  std::string fit_target_;
  float padding_ = 0;
};

}  // namespace quib
