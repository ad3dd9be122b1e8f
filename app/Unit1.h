#pragma once
// The main window TForm1 and the plain functions of its unit.

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdint>
#include <string>

#include "consolecommand.h"
#include "controls.h"
#include "servicefacts.h"
#include "registry.h"
#include "sysutils.h"

class TNetClock;

class TForm1 : public QDialog {
 public:
  // Builds the window from its design, starts Timer1, then runs FormCreate.
  explicit TForm1(QWidget* Owner = nullptr);
  ~TForm1() override;

  // Controls directly on the window.
  chronalt::forms::Image* Image1;
  chronalt::forms::Label* Label1;
  chronalt::forms::Label* Label2;
  QTabWidget* PageControl1;
  QTimer* Timer1;
  TNetClock* NetClock1 = nullptr;

  // "Current Settings"
  QWidget* TabSheet2;
  chronalt::forms::Image* Image3;
  chronalt::forms::Label* Label26;
  chronalt::forms::Label* Label14;
  chronalt::forms::Label* Label13;
  chronalt::forms::Label* Label12;
  chronalt::forms::Label* Label11;
  chronalt::forms::Label* Label10;
  chronalt::forms::Label* Label9;
  chronalt::forms::Label* Label8;
  chronalt::forms::Label* Label6;
  chronalt::forms::Label* Label7;
  chronalt::forms::Label* Label5;
  chronalt::forms::Label* lblLocal;
  chronalt::forms::Label* lblSystemUtc;
  chronalt::forms::Label* lblCurrentMode;
  chronalt::forms::Label* lblStdName;
  chronalt::forms::Label* lblStdDate;
  chronalt::forms::Label* lblStdBias;
  chronalt::forms::Label* lblDLname;
  chronalt::forms::Label* lblDlDate;
  chronalt::forms::Label* lblDlBias;
  chronalt::forms::Label* lblUtcBias;
  QPushButton* Button3;

  // "Synchronization Interval"
  QWidget* TabSheet1;
  chronalt::forms::Image* Image4;
  chronalt::forms::Label* Label3;
  chronalt::forms::Label* Label4;
  chronalt::forms::Edit* edInterval;
  QComboBox* cboInterval;
  QPushButton* btnApply;
  QPlainTextEdit* Memo1;
  QPushButton* Button2;

  // "Repair Service"
  QWidget* TabSheet3;
  chronalt::forms::Image* Image2;
  chronalt::forms::Label* Label15;
  chronalt::forms::Label* Label16;
  chronalt::forms::Label* Label17;
  chronalt::forms::Label* Label18;
  chronalt::forms::Label* Label19;
  chronalt::forms::Label* Label20;
  QPushButton* btnStopService;
  QPushButton* btnUnregister;
  QPushButton* btnRegister;
  QPushButton* btnStartService;
  QPushButton* btnSync;
  QPlainTextEdit* Memo2;
  chronalt::forms::Label* Label27;
  chronalt::forms::Label* Label28;

  // "About"
  QWidget* TabSheet4;
  chronalt::forms::Image* Image5;
  chronalt::forms::Label* Label21;
  chronalt::forms::Label* Label25;
  chronalt::forms::Image* Image6;
  chronalt::forms::Label* Label22;
  chronalt::forms::Label* Label24;
  chronalt::forms::Label* Label23;

  // Application start and the clocks.
  void FormCreate(QObject* Sender);
  void Timer1Timer(QObject* Sender);
  void PageControl1Change(QObject* Sender);

  // Control panel and web links.
  void Button3Click(QObject* Sender);
  void Label2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                       int Y);
  void Label23MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                        int Y);
  void Label28MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                        int Y);
  void Image6MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                       int Y);
  bool IsWow64();

  // Time zone labels.
  void FillCurrentSettings();

  // "&Sync Now".
  void Button2Click(QObject* Sender);

  // Poll interval editor and store.
  void btnApplyClick(QObject* Sender);
  void cboIntervalChange(QObject* Sender);
  void edIntervalExit(QObject* Sender);
  void edIntervalKeyPress(QObject* Sender, char16_t& Key);
  int32_t ReadPollInterval();

  // Repair console.
  // Source: where the output comes from (by default the command line run here).
  void RunCommand(QPlainTextEdit* Memo, const std::string& CommandLine,
                  TConsoleCommand::TSourceFactory Source = {});
  void CommandTerminated(void* Sender, uint32_t ExitCode);
  void NudgeCursor();
  void btnStopServiceClick(QObject* Sender);
  void btnUnregisterClick(QObject* Sender);
  void btnRegisterClick(QObject* Sender);
  void btnStartServiceClick(QObject* Sender);
  void btnSyncClick(QObject* Sender);

 protected:
  // The window has no cancel button: Escape closes nothing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildHeader();
  void buildCurrentSettingsPage();
  void buildIntervalPage();
  void buildRepairPage();
  void buildAboutPage();
  void bindEvents();
  void setTabOrders();
  void selectFirstControlOfPage();
};

extern TForm1* Form1;

// Where the time service's poll interval lives.
using chronalt::shared::kDefaultPollInterval;
using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

int32_t ReadRegInteger(HKEY RootKey, const std::string& Key, const std::string& Name);
void WriteRegInteger(HKEY RootKey, const std::string& Key, const std::string& Name, int32_t Value);

// Opens a file or web address with the user's default program: above 32 on
// success, 32 or less on failure, 0 when an error was raised.
int ShellOpen(const std::string& FileName, const std::string& Parameters);

void PlaySystemSound(const std::string& FileName);
std::string GetWindowsDir();
