#include "platform/forms/comctrls.h"

#include <algorithm>

TPageControl::~TPageControl() {
  for (TTabSheet* page : FPages) page->FPageControl = nullptr;
}

TTabSheet* TPageControl::ActivePage() const {
  const int index = ActivePageIndex();
  return index < 0 ? nullptr : Pages(index);
}

TTabSheet::~TTabSheet() {
  if (FPageControl) std::erase(FPageControl->FPages, this);
}
