// Prints, one per line, the date-time text of each TDateTime given as an
// argument, under the locale that the environment selects. On Windows the
// arguments may start with the user's own pictures ("--short-date=M/d/yy",
// "--long-time=..."), set for the run and given back at its end.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/sysutils.h"

#ifdef _WIN32
#include <memory>

#include "platform/api/windows.h"

namespace {

// One of the user's locale settings, changed for the life of the object.
class UserSetting {
 public:
  UserSetting(LCTYPE item, const std::string& value) : item_(item) {
    WCHAR old[128];
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, item, old, 128) > 0) old_ = old;
    SetLocaleInfoW(LOCALE_USER_DEFAULT, item, chronalt::api::ToWide(value).c_str());
  }
  ~UserSetting() {
    if (!old_.empty()) SetLocaleInfoW(LOCALE_USER_DEFAULT, item_, old_.c_str());
  }
  UserSetting(const UserSetting&) = delete;
  UserSetting& operator=(const UserSetting&) = delete;

 private:
  LCTYPE item_;
  std::basic_string<WCHAR> old_;
};

}  // namespace
#endif

int main(int argc, char** argv) {
  int first = 1;
#ifdef _WIN32
  std::vector<std::unique_ptr<UserSetting>> settings;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg.rfind("--short-date=", 0) == 0)
      settings.push_back(std::make_unique<UserSetting>(LOCALE_SSHORTDATE, arg.substr(13)));
    else if (arg.rfind("--long-time=", 0) == 0)
      settings.push_back(std::make_unique<UserSetting>(LOCALE_STIMEFORMAT, arg.substr(12)));
    else
      break;
  }
#endif
  // The arguments are read before the locale changes the decimal separator.
  std::vector<double> values;
  for (int i = first; i < argc; ++i) values.push_back(std::strtod(argv[i], nullptr));
  std::setlocale(LC_ALL, "");
  for (double v : values) std::printf("%s\n", DateTimeToStr(v).c_str());
  return 0;
}
