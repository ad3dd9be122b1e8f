#include <QLoggingCategory>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/log/log.h"

namespace chronalt::log {
namespace {

// Qt's category of each name, made on first use and kept for the process.
const QLoggingCategory& qtCategory(const char* name) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<QLoggingCategory>> categories;
  const std::lock_guard guard(lock);
  std::unique_ptr<QLoggingCategory>& category = categories[name];
  if (!category) category = std::make_unique<QLoggingCategory>(name, QtWarningMsg);
  return *category;
}

}  // namespace

bool Category::enabled() const { return qtCategory(name_).isInfoEnabled(); }

void Category::write(const std::string& text) const {
  const QLoggingCategory& category = qtCategory(name_);
  if (category.isInfoEnabled()) {
    QMessageLogger(nullptr, 0, nullptr, category.categoryName()).info("%s", text.c_str());
  }
}

}  // namespace chronalt::log
