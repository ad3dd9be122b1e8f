// Application start and the clocks: the creation handler, the one-second
// tick and the page change. The window's design is in Unit1Design.cpp.

#include "app/Unit1.h"

#include "tzinfo/winTZinfo.h"

// Starts null, and the constructor does not assign it.
TForm1* Form1 = nullptr;

void TForm1::FormCreate(TObject*) {
  PageControl1->SetActivePageIndex(0);
  cboInterval->Items()->Add("seconds");
  cboInterval->Items()->Add("minutes");
  cboInterval->Items()->Add("hours");
  cboInterval->Items()->Add("days");
  cboInterval->SetItemIndex(0);
  const int32_t v = ReadPollInterval();
  edInterval->Tag = v;
  edInterval->SetText(IntToStr(v));
  Timer1Timer(nullptr);
  FillCurrentSettings();
}

void TForm1::Timer1Timer(TObject*) {
  lblSystemUtc->SetCaption(DateTimeToStr(GetUTCNow()));
  lblLocal->SetCaption(DateTimeToStr(Now()));
}

void TForm1::PageControl1Change(TObject*) {
  if (PageControl1->ActivePage() == TabSheet1) edInterval->Tag = ReadPollInterval();
}
