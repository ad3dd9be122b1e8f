#pragma once
// For tests that run repair steps in the window: the time-service helper
// replaced by a shell script of the test's, and the end-of-step sound
// recorded instead of played, each for as long as its object lives.

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/TimeServiceHelper.h"
#include "platform/win/sound.h"
#include "tests/support/scoped_seam.h"

namespace chronalt::test {

class ScriptedHelper {
 public:
  // The script lives in `dir`, which must exist by the first write.
  explicit ScriptedHelper(std::string dir) : path_(std::move(dir) + "/chronalt-timesvc") {}

  // The steps run a shell script with this body from now on; its path.
  std::string write(const std::string& body) const {
    std::ofstream(path_) << "#!/bin/sh\n" << body;
    ::chmod(path_.c_str(), 0755);
    app::setTimeServiceHelper(path_);
    return path_;
  }

 private:
  std::string path_;
  ScopedSeam helper_{app::setTimeServiceHelper, path_};
};

class RecordedSound {
 public:
  std::vector<std::string> played;

 private:
  ScopedSeam player_{sound::setPlayer, [this](const std::string& file) {
                       played.push_back(file);
                       return 1;
                     }};
};

}  // namespace chronalt::test
