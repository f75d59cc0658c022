#pragma once
// Pointer states by name in test failure messages.
#include <ostream>

#include "gui/Pointer.h"

namespace vm {

inline void PrintTo(PointerState state, std::ostream* out) {
  switch (state) {
    case PointerState::Default:
      *out << "Default(0)";
      return;
    case PointerState::Arrow:
      *out << "Arrow(1)";
      return;
    case PointerState::Hourglass:
      *out << "Hourglass(11)";
      return;
    case PointerState::Custom:
      *out << "Custom(99)";
      return;
  }
  *out << static_cast<int>(state);
}

}  // namespace vm
