#include "platform/forms/strings.h"

#include "platform/rtl/sysutils.h"

std::string TStrings::Strings(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EStringListError(Format("List index out of bounds (%d)", Index));
  return Get(Index);
}

std::string TStrings::Text() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) text += Get(i) + sLineBreak;
  return text;
}
