#pragma once
// The small form the forms layer's tests make from a design table, on both
// toolkits: a bold title, a page control with two pages, three tab stops made
// in another order than Tab visits them, a click handler and a timer made
// disabled.

#include "platform/forms/design.h"

namespace chronalt::test {

class TDesignedForm : public TForm {
 public:
  explicit TDesignedForm(TComponent* AOwner);

  TPageControl* Pages = nullptr;
  TTabSheet* First = nullptr;
  TTabSheet* Second = nullptr;
  TLabel* Title = nullptr;
  TButton* Later = nullptr;
  TButton* Sooner = nullptr;
  TEdit* Box = nullptr;
  TTimer* Ticker = nullptr;

  void FormCreate(TObject*) { made = Box != nullptr && Ticker != nullptr; }
  void SoonerClick(TObject* Sender) { clickedBy = Sender; }

  bool made = false;
  TObject* clickedBy = nullptr;
};

constexpr chronalt::forms::ComponentDesign<TDesignedForm> kRows[] = {
    {.Field = &TDesignedForm::Title,
     .Name = "Title",
     .Id = 7,
     .Bounds = {4, 2, 100, 13},
     .Caption = "Made",
     .Font = {{fsBold}}},
    {.Field = &TDesignedForm::Pages,
     .Name = "Pages",
     .Id = 8,
     .Bounds = {0, 20, 300, 180},
     .TabOrder = 0},
    {.Field = &TDesignedForm::First, .Name = "First", .Parent = "Pages", .Caption = "One"},
    {.Field = &TDesignedForm::Second, .Name = "Second", .Parent = "Pages", .Caption = "Two"},
    // Made in another order than Tab visits them.
    {.Field = &TDesignedForm::Later,
     .Name = "Later",
     .Id = 9,
     .Parent = "First",
     .Bounds = {10, 40, 75, 25},
     .Caption = "&Later",
     .TabOrder = 2},
    {.Field = &TDesignedForm::Box,
     .Name = "Box",
     .Parent = "First",
     .Bounds = {10, 10, 100, 21},
     .TabOrder = 1},
    {.Field = &TDesignedForm::Sooner,
     .Name = "Sooner",
     .Parent = "First",
     .Bounds = {100, 40, 75, 25},
     .Caption = "Sooner",
     .TabOrder = 0,
     .OnClick = &TDesignedForm::SoonerClick},
    {.Field = &TDesignedForm::Ticker, .Name = "Ticker", .Interval = 250, .Enabled = false},
};
constexpr chronalt::forms::FormDesign<TDesignedForm> kDesign{.Name = "Designed",
                                                             .Caption = "A designed form",
                                                             .ClientWidth = 300,
                                                             .ClientHeight = 200,
                                                             .OnCreate = &TDesignedForm::FormCreate,
                                                             .Components = kRows};
static_assert(chronalt::forms::validDesign(kDesign));

inline TDesignedForm::TDesignedForm(TComponent* AOwner) : TForm(AOwner) {
  chronalt::forms::createFromDesign(*this, kDesign);
}

}  // namespace chronalt::test
