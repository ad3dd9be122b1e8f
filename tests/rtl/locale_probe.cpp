// Prints, one per line, the date-time text of each TDateTime given as an
// argument, under the locale that the environment selects.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/rtl/sysutils.h"

int main(int argc, char** argv) {
  // The arguments are read before the locale changes the decimal separator.
  std::vector<double> values;
  for (int i = 1; i < argc; ++i) values.push_back(std::strtod(argv[i], nullptr));
  std::setlocale(LC_ALL, "");
  for (double v : values) std::printf("%s\n", DateTimeToStr(v).c_str());
  return 0;
}
