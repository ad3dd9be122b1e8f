#pragma once
// The main window TForm1 and the plain functions of its unit.

#include <cstdint>
#include <string>

#include "platform/consolecommand/consolecommand.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/extctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/stdctrls.h"
#include "platform/registry/registry.h"
#include "platform/rtl/sysutils.h"

class TNetClock;

class TForm1 : public TForm {
 public:
  // Makes the window from its design, which starts Timer1, then runs
  // FormCreate.
  explicit TForm1(TComponent* AOwner = nullptr);

  // Controls directly on the window.
  TImage* Image1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTimer* Timer1 = nullptr;
  TNetClock* NetClock1 = nullptr;

  // "Current Settings"
  TTabSheet* TabSheet2 = nullptr;
  TImage* Image3 = nullptr;
  TLabel* Label26 = nullptr;
  TLabel* Label14 = nullptr;
  TLabel* Label13 = nullptr;
  TLabel* Label12 = nullptr;
  TLabel* Label11 = nullptr;
  TLabel* Label10 = nullptr;
  TLabel* Label9 = nullptr;
  TLabel* Label8 = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label7 = nullptr;
  TLabel* Label5 = nullptr;
  TLabel* lblLocal = nullptr;
  TLabel* lblSystemUtc = nullptr;
  TLabel* lblCurrentMode = nullptr;
  TLabel* lblStdName = nullptr;
  TLabel* lblStdDate = nullptr;
  TLabel* lblStdBias = nullptr;
  TLabel* lblDLname = nullptr;
  TLabel* lblDlDate = nullptr;
  TLabel* lblDlBias = nullptr;
  TLabel* lblUtcBias = nullptr;
  TButton* Button3 = nullptr;

  // "Synchronization Interval"
  TTabSheet* TabSheet1 = nullptr;
  TImage* Image4 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TEdit* edInterval = nullptr;
  TComboBox* cboInterval = nullptr;
  TButton* btnApply = nullptr;
  TMemo* Memo1 = nullptr;
  TButton* Button2 = nullptr;

  // "Repair Service"
  TTabSheet* TabSheet3 = nullptr;
  TImage* Image2 = nullptr;
  TLabel* Label15 = nullptr;
  TLabel* Label16 = nullptr;
  TLabel* Label17 = nullptr;
  TLabel* Label18 = nullptr;
  TLabel* Label19 = nullptr;
  TLabel* Label20 = nullptr;
  TButton* btnStopService = nullptr;
  TButton* btnUnregister = nullptr;
  TButton* btnRegister = nullptr;
  TButton* btnStartService = nullptr;
  TButton* btnSync = nullptr;
  TMemo* Memo2 = nullptr;
  TLabel* Label27 = nullptr;
  TLabel* Label28 = nullptr;

  // "About"
  TTabSheet* TabSheet4 = nullptr;
  TImage* Image5 = nullptr;
  TLabel* Label21 = nullptr;
  TLabel* Label25 = nullptr;
  TImage* Image6 = nullptr;
  TLabel* Label22 = nullptr;
  TLabel* Label24 = nullptr;
  TLabel* Label23 = nullptr;

  // Application start and the clocks.
  void FormCreate(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void PageControl1Change(TObject* Sender);

  // Control panel and web links.
  void Button3Click(TObject* Sender);
  void Label2MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Label23MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Label28MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Image6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  bool IsWow64();

  // Time zone labels.
  void FillCurrentSettings();

  // "&Sync Now".
  void Button2Click(TObject* Sender);

  // Poll interval editor and store.
  void btnApplyClick(TObject* Sender);
  void cboIntervalChange(TObject* Sender);
  void edIntervalExit(TObject* Sender);
  void edIntervalKeyPress(TObject* Sender, char16_t& Key);
  int32_t ReadPollInterval();

  // Repair console.
  // Source: where the output comes from (by default the command line run here).
  void RunCommand(TMemo* Memo, const std::string& CommandLine,
                  TConsoleCommand::TSourceFactory Source = {});
  void CommandTerminated(TObject* Sender, uint32_t ExitCode);
  void NudgeCursor();
  void btnStopServiceClick(TObject* Sender);
  void btnUnregisterClick(TObject* Sender);
  void btnRegisterClick(TObject* Sender);
  void btnStartServiceClick(TObject* Sender);
  void btnSyncClick(TObject* Sender);
};

extern TForm1* Form1;

int32_t ReadRegInteger(HKEY RootKey, const std::string& Key, const std::string& Name);
void WriteRegInteger(HKEY RootKey, const std::string& Key, const std::string& Name, int32_t Value);

// Opens a file or web address with the user's default program: above 32 on
// success, 32 or less on failure, 0 when an error was raised.
int ShellOpen(const std::string& FileName, const std::string& Parameters);

void PlaySystemSound(const std::string& FileName);
std::string GetWindowsDir();
