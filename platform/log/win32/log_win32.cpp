#include <windows.h>

#include "platform/log/log.h"

namespace chronalt::log {

bool Category::enabled() const { return true; }

void Category::write(const std::string& text) const {
  OutputDebugStringA((std::string(name_) + ": " + text + "\n").c_str());
}

}  // namespace chronalt::log
