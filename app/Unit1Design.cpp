// The main window's design: the window, then every control and component in
// the order they are made, each with its design name, control ID
// (app/Form1Controls.h), kind, page, bounds, caption, properties, tab order
// and event binding. Each toolkit builds the same window from it.

#include "app/Form1Controls.h"
#include "app/MakerPages.h"
#include "app/Unit1.h"
#include "netclock/netclock.h"
#include "platform/forms/design.h"
#include "platform/forms/messages.h"

namespace {

using Component = chronalt::forms::ComponentDesign<TForm1>;

constexpr TFont kLinkFont{{fsUnderline}, ColorFromRGB(0, 128, 255)};

// A row's field, design name and control ID, from the one name.
#define CONTROL(name) \
  .Field = &TForm1::name, .Name = #name, .Id = chronalt::app::form1ControlId(#name)

// The two columns of "Current Settings": fixed size, drawn transparently;
// a caption at left, a value right-aligned beside it, which carries its own
// name until it is filled.
constexpr Component settingsCaption(Component row, int top, const char* caption) {
  row.Parent = "TabSheet2";
  row.Bounds = {12, top, 200, 13};
  row.Caption = caption;
  row.AutoSize = false;
  row.Transparent = true;
  return row;
}

constexpr Component settingsValue(Component row, int top) {
  row.Parent = "TabSheet2";
  row.Bounds = {261, top, 136, 13};
  row.Caption = row.Name;
  row.AutoSize = false;
  row.Alignment = taRightJustify;
  row.Transparent = true;
  return row;
}

constexpr Component kComponents[] = {
    // On the window, above the pages.
    {CONTROL(Image1), .Bounds = {16, 16, 32, 32}, .Picture = "clock"},
    {CONTROL(Label1), .Bounds = {56, 14, 130, 13}, .Caption = "Chronalt v3.5", .Font = {{fsBold}}},
    {CONTROL(Label2), .Bounds = {56, 29, 168, 13},
     .Caption = "Hawaii time now at " CHRONALT_HOME_NAME, .Font = kLinkFont, .Cursor = crHandPoint,
     .OnMouseDown = &TForm1::Label2MouseDown},
    {CONTROL(PageControl1), .Bounds = {8, 56, 422, 401}, .TabOrder = 0,
     .OnChange = &TForm1::PageControl1Change},

    // "Current Settings"
    {CONTROL(TabSheet2), .Parent = "PageControl1", .Caption = "Current Settings"},
    {CONTROL(Image3), .Parent = "TabSheet2", .Bounds = {12, 11, 24, 24}, .Picture = "info"},
    {CONTROL(Label26), .Parent = "TabSheet2", .Bounds = {44, 17, 0, 13},
     .Caption = "Current Settings in Windows"},
    settingsCaption({CONTROL(Label14)}, 49, "Local Time Now"),
    settingsValue({CONTROL(lblLocal)}, 49),
    settingsCaption({CONTROL(Label13)}, 68, "Current UTC"),
    settingsValue({CONTROL(lblSystemUtc)}, 68),
    settingsCaption({CONTROL(Label12)}, 88, "Currently in"),
    settingsValue({CONTROL(lblCurrentMode)}, 88),
    settingsCaption({CONTROL(Label11)}, 122, "Standard Time Zone Name"),
    settingsValue({CONTROL(lblStdName)}, 125),
    settingsCaption({CONTROL(Label10)}, 141, "Standard Time Zone Date"),
    settingsValue({CONTROL(lblStdDate)}, 141),
    settingsCaption({CONTROL(Label9)}, 160, "Standard Time Zone Bias"),
    settingsValue({CONTROL(lblStdBias)}, 160),
    settingsCaption({CONTROL(Label8)}, 197, "Daylight Time Zone Name"),
    settingsValue({CONTROL(lblDLname)}, 197),
    settingsCaption({CONTROL(Label6)}, 216, "Daylight Time Zone Date"),
    settingsValue({CONTROL(lblDlDate)}, 216),
    settingsCaption({CONTROL(Label7)}, 235, "Daylight Time Zone Bias"),
    settingsValue({CONTROL(lblDlBias)}, 235),
    settingsCaption({CONTROL(Label5)}, 262, "Unadjusted UTC Bias"),
    settingsValue({CONTROL(lblUtcBias)}, 262),
    {CONTROL(Button3), .Parent = "TabSheet2", .Bounds = {322, 296, 75, 25}, .Caption = "Change ...",
     .TabOrder = 0, .OnClick = &TForm1::Button3Click},

    // "Synchronization Interval"
    {CONTROL(TabSheet1), .Parent = "PageControl1", .Caption = "Synchronization Interval"},
    {CONTROL(Image4), .Parent = "TabSheet1", .Bounds = {16, 24, 24, 24}, .Picture = "sync"},
    {CONTROL(Label3), .Parent = "TabSheet1", .Bounds = {56, 24, 337, 41},
     .Caption = "By default the Windows Time Service synchronizes with the time server once a "
                "week (every 604800 seconds)",
     .AutoSize = false, .WordWrap = true},
    {CONTROL(Label4), .Parent = "TabSheet1", .Bounds = {16, 71, 377, 38},
     .Caption = "The synchronization interval can be changed to match your particular "
                "requirements",
     .AutoSize = false, .WordWrap = true},
    {CONTROL(Button2), .Parent = "TabSheet1", .Bounds = {318, 171, 75, 25}, .Caption = "&Sync Now",
     .TabOrder = 0, .OnClick = &TForm1::Button2Click},
    {CONTROL(cboInterval), .Parent = "TabSheet1", .Bounds = {143, 124, 169, 21}, .TabOrder = 1,
     .OnChange = &TForm1::cboIntervalChange},
    {CONTROL(edInterval), .Parent = "TabSheet1", .Bounds = {16, 124, 121, 21}, .TabOrder = 2,
     .OnExit = &TForm1::edIntervalExit, .OnKeyPress = &TForm1::edIntervalKeyPress},
    {CONTROL(Memo1), .Parent = "TabSheet1", .Bounds = {16, 174, 296, 75}, .TabOrder = 3},
    {CONTROL(btnApply), .Parent = "TabSheet1", .Bounds = {318, 122, 75, 24}, .Caption = "Apply",
     .TabOrder = 4, .OnClick = &TForm1::btnApplyClick},

    // "Repair Service"
    {CONTROL(TabSheet3), .Parent = "PageControl1", .Caption = "Repair Service"},
    {CONTROL(Image2), .Parent = "TabSheet3", .Bounds = {16, 16, 24, 24}, .Picture = "wand"},
    {CONTROL(Label15), .Parent = "TabSheet3", .Bounds = {56, 8, 345, 48},
     .Caption = "Should you be experiencing problems with the Windows Time Service, it may no "
                "longer be installed correctly.  The following button steps will likely correct "
                "the issue.  ",
     .AutoSize = false, .WordWrap = true},
    {CONTROL(Label16), .Parent = "TabSheet3", .Bounds = {5, 76, 10, 13}, .Caption = "1."},
    {CONTROL(Label17), .Parent = "TabSheet3", .Bounds = {5, 107, 10, 13}, .Caption = "2."},
    {CONTROL(Label18), .Parent = "TabSheet3", .Bounds = {5, 138, 10, 13}, .Caption = "3."},
    {CONTROL(Label19), .Parent = "TabSheet3", .Bounds = {5, 169, 10, 13}, .Caption = "4."},
    {CONTROL(Label20), .Parent = "TabSheet3", .Bounds = {5, 200, 10, 13}, .Caption = "5."},
    {CONTROL(Memo2), .Parent = "TabSheet3", .Bounds = {120, 64, 281, 169}, .TabOrder = 0},
    {CONTROL(btnStopService), .Parent = "TabSheet3", .Bounds = {24, 70, 85, 25},
     .Caption = "Stop Service", .TabOrder = 1, .OnClick = &TForm1::btnStopServiceClick},
    {CONTROL(btnUnregister), .Parent = "TabSheet3", .Bounds = {24, 101, 85, 25},
     .Caption = "Unregister", .TabOrder = 2, .OnClick = &TForm1::btnUnregisterClick},
    {CONTROL(btnRegister), .Parent = "TabSheet3", .Bounds = {24, 132, 85, 25},
     .Caption = "Register", .TabOrder = 3, .OnClick = &TForm1::btnRegisterClick},
    {CONTROL(btnStartService), .Parent = "TabSheet3", .Bounds = {24, 163, 85, 25},
     .Caption = "Start Service", .TabOrder = 4, .OnClick = &TForm1::btnStartServiceClick},
    {CONTROL(btnSync), .Parent = "TabSheet3", .Bounds = {24, 194, 85, 25}, .Caption = "Sync Time",
     .TabOrder = 5, .OnClick = &TForm1::btnSyncClick},
    {CONTROL(Label27), .Parent = "TabSheet3", .Bounds = {24, 248, 350, 33},
     .Caption = "If your time service is still not working correctly, it may be due to a windows "
                "bug .... visit this support page for for a step-by-step guide",
     .AutoSize = false, .WordWrap = true},
    {CONTROL(Label28), .Parent = "TabSheet3", .Bounds = {24, 287, 188, 13},
     .Caption = "Advanced time-server trouble-shooting", .Font = kLinkFont, .Cursor = crHandPoint,
     .OnMouseDown = &TForm1::Label28MouseDown},

    // "About"
    {CONTROL(TabSheet4), .Parent = "PageControl1", .Caption = "About"},
    {CONTROL(Image5), .Parent = "TabSheet4", .Bounds = {24, 16, 24, 24}, .Picture = "document"},
    {CONTROL(Label21), .Parent = "TabSheet4", .Bounds = {72, 16, 321, 81}, .Caption = " ",
     .AutoSize = false, .WordWrap = true},
    {CONTROL(Label25), .Parent = "TabSheet4", .Bounds = {24, 103, 369, 42},
     .Caption = "This software is designed for use with Microsoft Windows 2000,  XP, Vista, Win7, "
                "and Win8. Administration rights are required.",
     .AutoSize = false, .WordWrap = true},
    {CONTROL(Image6), .Parent = "TabSheet4", .Bounds = {24, 159, 315, 42}, .Cursor = crHandPoint,
     .Picture = "banner", .OnMouseDown = &TForm1::Image6MouseDown},
    {CONTROL(Label22), .Parent = "TabSheet4", .Bounds = {24, 224, 361, 65},
     .Caption = "Chronalt is a free project that keeps your computer's clock right. Its links lead "
                "to " CHRONALT_HOME_NAME
                ", which shows the exact local time of any place in the world, compares time "
                "zones to help you plan meetings, and offers free clocks for your own web site.",
     .AutoSize = false, .WordWrap = true},
    {CONTROL(Label24), .Parent = "TabSheet4", .Bounds = {161, 295, 50, 13},
     .Caption = "Visit us at:"},
    {CONTROL(Label23), .Parent = "TabSheet4", .Bounds = {257, 295, 128, 13},
     .Caption = CHRONALT_HOME_NAME, .Alignment = taRightJustify, .Font = kLinkFont,
     .Cursor = crHandPoint, .OnMouseDown = &TForm1::Label23MouseDown},

    // Ticks from creation.
    {CONTROL(Timer1), .Interval = 1000, .Enabled = true, .OnTimer = &TForm1::Timer1Timer},
};

#undef CONTROL

constexpr chronalt::forms::FormDesign<TForm1> kForm1Design{
    .Name = "Form1",
    .Caption = "Chronalt v3.5",
    .ClientWidth = 436,
    .ClientHeight = 465,
    .OnCreate = &TForm1::FormCreate,
    .Components = kComponents,
};
static_assert(chronalt::forms::validDesign(kForm1Design));

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  // Without the engine the window still opens, with no component; the error
  // box says why.
  chronalt::forms::guarded([this] { NetClock1 = new TNetClock(this); });
  chronalt::forms::createFromDesign(*this, kForm1Design);
}
