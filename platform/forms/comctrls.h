#pragma once
// The page control and its pages. User-interface thread only.

#include <string>
#include <vector>

#include "platform/forms/controls.h"

class TTabSheet;

// Pages with a tab each, in the order they were made. A click on a tab takes
// the focus to the page control, so a control left behind sees its leave
// before the page changes; when the focus was on the page that goes, it
// moves to the first control of the new page.
class TPageControl : public TWinControl {
 public:
  TPageControl(TComponent* AOwner, TWinControl* AParent);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int Index) const { return FPages.at(static_cast<size_t>(Index)); }

  // The page in front; setting it raises no OnChange.
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  TTabSheet* ActivePage() const;

  // Another page was brought to the front by the user.
  TNotifyEvent OnChange;

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> FPages;
};

// A page: its parent is a page control.
class TTabSheet : public TWinControl {
 public:
  // EInvalidOperation when AParent is not a page control.
  TTabSheet(TComponent* AOwner, TWinControl* AParent);
  ~TTabSheet() override;

  void SetCaption(const std::string& Value);

 private:
  friend class TPageControl;
  TPageControl* FPageControl;
};
