#pragma once
// The forms layer's tests' forms, filled by hand: an empty one, and one with
// a page control of two pages, an edit box on the first and a button on the
// second. The modal boxes are recorded, not shown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/comctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/messages.h"
#include "platform/forms/stdctrls.h"
#include "tests/forms/toolkit_driver.h"
#include "tests/support/scoped_seam.h"

namespace chronalt::test {

class FormTest : public testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TForm>(nullptr); }

  void show() {
    form->SetClientSize(300, 200);
    toolkit::showActive(form.get());
  }

  std::unique_ptr<TForm> form;
  std::vector<std::string> seen;
  std::vector<forms::MessageBoxRequest> boxes;

 private:
  ScopedSeam presenter_{
      forms::setMessagePresenter,
      [this](const forms::MessageBoxRequest& request) { boxes.push_back(request); }};
};

class PageTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    pages = new TPageControl(form.get(), form.get());
    pages->SetBounds(0, 0, 300, 200);
    pages->OnChange = [&](TObject*) { seen.push_back("change"); };
    first = new TTabSheet(form.get(), pages);
    first->SetCaption("One");
    second = new TTabSheet(form.get(), pages);
    second->SetCaption("Two");
    box = new TEdit(form.get(), first);
    box->OnExit = [&](TObject*) { seen.push_back("exit"); };
    onSecond = new TButton(form.get(), second);
    pages->SetTabOrder(0);
    form->Loaded();
  }

  TPageControl* pages = nullptr;
  TTabSheet* first = nullptr;
  TTabSheet* second = nullptr;
  TEdit* box = nullptr;
  TButton* onSecond = nullptr;
};

}  // namespace chronalt::test
