#pragma once
// Shared set-up of the window tests: a private hive folder, a fixed time
// zone, the message boxes recorded instead of shown, and helpers to build
// the window and reach its widgets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/forms/messages.h"
#include "platform/forms/qt/qtaccess.h"
#include "tests/support/scoped_seam.h"

namespace chronalt::test {

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hive_.isValid());
    setenv("CHRONALT_HIVE_DIR", hive_.path().toLocal8Bit().constData(), 1);
    useTimeZone("EST5EDT,M3.2.0,M11.1.0");
  }

  void TearDown() override { form.reset(); }

  static void useTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

  TForm1& createForm() {
    form = std::make_unique<TForm1>();
    return *form;
  }

  // The window's widget, and the widget below one of its controls.
  QWidget* window() const { return forms::qt::widget(form.get()); }
  template <typename T = QWidget>
  static T* widget(const TControl* control) {
    return forms::qt::widget<T>(control);
  }

  // A widget of the window by its design name.
  template <typename T = QWidget>
  T* control(const char* name) {
    T* found = window()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  std::string text(const char* name) { return control<QLabel>(name)->text().toStdString(); }

  std::string hivePath() const { return hive_.path().toStdString(); }

  // Every file of the hive folder with its bytes.
  std::map<QString, QByteArray> hiveFiles() const {
    std::map<QString, QByteArray> files;
    QDirIterator it(QString::fromStdString(hivePath()), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (file.open(QIODevice::ReadOnly)) files[file.fileName()] = file.readAll();
    }
    return files;
  }

  std::vector<forms::MessageBoxRequest> boxes;
  std::unique_ptr<TForm1> form;

 private:
  QTemporaryDir hive_;
  ScopedSeam presenter_{
      forms::setMessagePresenter,
      [this](const forms::MessageBoxRequest& request) { boxes.push_back(request); }};
};

}  // namespace chronalt::test
