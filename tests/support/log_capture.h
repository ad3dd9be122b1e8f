#pragma once
// Records what the program logs while it lives, with the categories named by
// `rules` (QT_LOGGING_RULES syntax) switched on.

#include <QLoggingCategory>
#include <QString>
#include <string>
#include <vector>

#include "tests/support/scoped_seam.h"

namespace chronalt::test {

class LogCapture {
 public:
  struct Message {
    std::string category;
    std::string text;
  };

  explicit LogCapture(const char* rules) {
    QLoggingCategory::setFilterRules(QString::fromLatin1(rules));
    current_ = this;
  }
  ~LogCapture() {
    current_ = nullptr;
    QLoggingCategory::setFilterRules(QString());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The texts logged in one category.
  std::vector<std::string> texts(const std::string& category) const {
    std::vector<std::string> found;
    for (const Message& m : messages_) {
      if (m.category == category) found.push_back(m.text);
    }
    return found;
  }

 private:
  static void record(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (current_ == nullptr) return;  // between the handler's install and the capture's start
    current_->messages_.push_back({context.category ? context.category : "", text.toStdString()});
  }

  static inline LogCapture* current_ = nullptr;
  ScopedSeam handler_{qInstallMessageHandler, &LogCapture::record};
  std::vector<Message> messages_;
};

}  // namespace chronalt::test
