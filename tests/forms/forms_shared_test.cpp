// The forms layer's behaviours that read alike on every toolkit, each done
// as a user or the system does it (tests/forms/toolkit_driver.h): auto-size
// labels, the edit box's leave event and key filter, the list-only combo,
// page changes, the guard around every handler and the end of a form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/comctrls.h"
#include "platform/forms/messages.h"
#include "platform/forms/stdctrls.h"
#include "platform/rtl/sysutils.h"
#include "tests/forms/form_fixture.h"
#include "tests/forms/toolkit_driver.h"

namespace chronalt::test {
namespace {

using forms::MessageBoxRequest;

// --- Labels ------------------------------------------------------------------

TEST_F(FormTest, AutoSizeLabelsKeepTheEdgeTheirAlignmentNames) {
  struct Case {
    const char* what;
    TAlignment alignment;
    bool autoSize;
    bool wordWrap;
    bool keepsLeft;
    bool keepsRight;
  };
  const Case cases[] = {
      {"auto-size, left", taLeftJustify, true, false, true, false},
      {"auto-size, right-aligned", taRightJustify, true, false, false, true},
      {"fixed size", taLeftJustify, false, false, true, true},
      {"auto-size but word-wrapped", taLeftJustify, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* label = new TLabel(form.get(), form.get());
    label->SetBounds(40, 10, 120, 13);
    label->SetAlignment(c.alignment);
    label->SetWordWrap(c.wordWrap);
    label->SetAutoSize(c.autoSize);
    for (const char* caption : {"a longer caption than before", "short"}) {
      label->SetCaption(caption);
      if (c.keepsLeft) {
        EXPECT_EQ(label->Left(), 40) << caption;
      }
      if (c.keepsRight) {
        EXPECT_EQ(label->Left() + label->Width(), 160) << caption;
      }
      if (!c.keepsLeft || !c.keepsRight) {
        EXPECT_EQ(label->Width(), toolkit::textWidth(label, caption)) << caption;
      }
      EXPECT_EQ(label->Top(), 10);
      EXPECT_EQ(label->Height(), 13);
    }
  }
}

TEST_F(FormTest, AutoSizeLabelFollowsItsFont) {
  auto* label = new TLabel(form.get(), form.get());
  label->SetBounds(200, 10, 100, 13);
  label->SetAlignment(taRightJustify);
  label->SetCaption("Visit us at the address");
  const int plain = label->Width();
  label->SetFont({{fsBold}});
  EXPECT_EQ(label->Width(), toolkit::textWidth(label, "Visit us at the address"));
  EXPECT_NE(label->Width(), plain);
  EXPECT_EQ(label->Left() + label->Width(), 300);
}

// --- The edit box ------------------------------------------------------------

TEST_F(FormTest, LeaveOnlyWhenTheFocusGoesToAnotherControlOfTheWindow) {
  auto* box = new TEdit(form.get(), form.get());
  auto* other = new TButton(form.get(), form.get());
  box->OnExit = [&](TObject* sender) { seen.push_back(sender == box ? "exit" : "?"); };
  show();
  box->SetFocus();
  ASSERT_TRUE(toolkit::hasFocus(box));
  // The window keeps its focus control.
  toolkit::focusLeavesTheWindow(box);
  EXPECT_TRUE(seen.empty());
  box->SetFocus();
  toolkit::pressTab(box);
  EXPECT_TRUE(toolkit::hasFocus(other));
  EXPECT_EQ(seen, std::vector<std::string>{"exit"});
}

TEST_F(FormTest, KeyPressFilterDropsOrReplacesWhatIsTyped) {
  auto* box = new TEdit(form.get(), form.get());
  box->OnKeyPress = [](TObject*, char16_t& key) {
    if (key == u'x') key = 0;
    if (key == u'a') key = u'b';
  };
  show();
  box->SetFocus();
  toolkit::type(box, "xa1x");
  EXPECT_EQ(box->Text(), "b1");
  // Backspace is a character the filter sees and passes.
  toolkit::pressBackspace(box);
  EXPECT_EQ(box->Text(), "b");
}

// --- The list-only combo -----------------------------------------------------

TEST_F(FormTest, ComboItemsAndOnlyAUserPickIsAChange) {
  auto* units = new TComboBox(form.get(), form.get());
  units->SetBounds(10, 10, 169, 21);
  units->OnChange = [&](TObject*) {
    seen.push_back("change " + std::to_string(units->ItemIndex()));
  };
  for (const char* unit : {"seconds", "minutes", "hours"}) units->Items()->Add(unit);
  EXPECT_EQ(units->Items()->Count(), 3);
  EXPECT_EQ(units->Items()->Strings(2), "hours");
  units->SetItemIndex(1);
  EXPECT_EQ(units->ItemIndex(), 1);
  EXPECT_TRUE(seen.empty()) << "a selection from code is no change";
  show();
  units->SetFocus();
  toolkit::pressDown(units);
  EXPECT_EQ(seen, std::vector<std::string>{"change 2"});
  units->Items()->Clear();
  EXPECT_EQ(units->ItemIndex(), -1);
}

// --- Pages -------------------------------------------------------------------

TEST_F(PageTest, PagesMadeOrChosenFromCodeAreNoChange) {
  EXPECT_EQ(pages->ActivePage(), first);
  pages->SetActivePageIndex(1);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_TRUE(seen.empty());
}

TEST_F(PageTest, AClickOnATabLetsTheControlLeftBehindSeeItsLeaveFirst) {
  show();
  box->SetFocus();
  toolkit::clickTab(pages, 1);
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_EQ(seen, (std::vector<std::string>{"exit", "change"}));
}

TEST_F(PageTest, KeyboardPageSwitchFocusesTheNewPagesFirstControl) {
  show();
  box->SetFocus();
  toolkit::pressCtrlTab(box);
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_TRUE(toolkit::hasFocus(onSecond));
  EXPECT_EQ(seen, (std::vector<std::string>{"exit", "change"}));
}

TEST_F(PageTest, APageNeedsAPageControl) {
  EXPECT_THROW(new TTabSheet(form.get(), form.get()), EInvalidOperation);
  EXPECT_EQ(pages->PageCount(), 2);
}

// --- The guard and the end of a form -----------------------------------------

TEST_F(FormTest, AnErrorEscapingAHandlerEndsInTheErrorBoxAndTheNextClickWorks) {
  auto* button = new TButton(form.get(), form.get());
  button->SetBounds(0, 0, 75, 25);
  int clicks = 0;
  button->OnClick = [&](TObject*) {
    if (++clicks == 1) throw Exception("The first click fails");
  };
  toolkit::click(button);
  toolkit::click(button);
  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, MessageBoxRequest::Kind::Error);
  EXPECT_EQ(boxes[0].caption, "forms_test");
  EXPECT_EQ(boxes[0].text, "The first click fails.");
  ShowMessage("Plain");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].kind, MessageBoxRequest::Kind::Message);
  EXPECT_EQ(boxes[1].text, "Plain") << "no full stop added";
}

TEST_F(FormTest, NoEventReachesAHandlerOnceTheFormIsBeingDestroyed) {
  auto* box = new TEdit(form.get(), form.get());
  auto* other = new TButton(form.get(), form.get());
  box->OnExit = [&](TObject*) { seen.push_back("exit"); };
  show();
  box->SetFocus();
  form->Destroying();
  other->SetFocus();
  EXPECT_TRUE(toolkit::hasFocus(other));
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace chronalt::test
