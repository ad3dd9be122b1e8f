/*
 * Resolves a program's path afresh on each call: a non-empty replacement wins, otherwise the name
 * is joined to the executable's folder.
 */
#include "app/SiblingProgram.h"

#include <QCoreApplication>
#include <QString>
#include <utility>

namespace chronalt::app {

std::string SiblingProgram::path() const {
  if (!replacement_.empty()) return replacement_;
  return (QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name_))
      .toStdString();
}

std::string SiblingProgram::replace(std::string program) {
  return std::exchange(replacement_, std::move(program));
}

}  // namespace chronalt::app
