#pragma once
// Every control of the main window Form1 (and its timer) by design name,
// with the control ID it keeps in every build: the Win32 window gives each
// control this ID (GetDlgItem finds it, and so does a test driving the
// window); the Qt window names each widget by its design name (objectName).
// Tests on both platforms share this list; the window's design takes each
// control's ID from here, and a design name missing here does not compile.
//
// An ID, once given, stays with its control; a new control takes a new one.

#include <cstdint>
#include <string_view>

namespace chronalt::app {

struct Form1Control {
  std::string_view name;
  uint16_t id;
};

inline constexpr Form1Control kForm1Controls[] = {
    // On the window.
    {"Image1", 1001},
    {"Label1", 1002},
    {"Label2", 1003},
    {"PageControl1", 1004},
    {"Timer1", 1005},
    // "Current Settings"
    {"TabSheet2", 1101},
    {"Image3", 1102},
    {"Label26", 1103},
    {"Label14", 1104},
    {"lblLocal", 1105},
    {"Label13", 1106},
    {"lblSystemUtc", 1107},
    {"Label12", 1108},
    {"lblCurrentMode", 1109},
    {"Label11", 1110},
    {"lblStdName", 1111},
    {"Label10", 1112},
    {"lblStdDate", 1113},
    {"Label9", 1114},
    {"lblStdBias", 1115},
    {"Label8", 1116},
    {"lblDLname", 1117},
    {"Label6", 1118},
    {"lblDlDate", 1119},
    {"Label7", 1120},
    {"lblDlBias", 1121},
    {"Label5", 1122},
    {"lblUtcBias", 1123},
    {"Button3", 1124},
    // "Synchronization Interval"
    {"TabSheet1", 1201},
    {"Image4", 1202},
    {"Label3", 1203},
    {"Label4", 1204},
    {"Button2", 1205},
    {"cboInterval", 1206},
    {"edInterval", 1207},
    {"Memo1", 1208},
    {"btnApply", 1209},
    // "Repair Service"
    {"TabSheet3", 1301},
    {"Image2", 1302},
    {"Label15", 1303},
    {"Label16", 1304},
    {"Label17", 1305},
    {"Label18", 1306},
    {"Label19", 1307},
    {"Label20", 1308},
    {"Memo2", 1309},
    {"btnStopService", 1310},
    {"btnUnregister", 1311},
    {"btnRegister", 1312},
    {"btnStartService", 1313},
    {"btnSync", 1314},
    {"Label27", 1315},
    {"Label28", 1316},
    // "About"
    {"TabSheet4", 1401},
    {"Image5", 1402},
    {"Label21", 1403},
    {"Label25", 1404},
    {"Image6", 1405},
    {"Label22", 1406},
    {"Label24", 1407},
    {"Label23", 1408},
};

// The control ID of a design name; not a constant (so no program) for a name
// that is not listed.
consteval uint16_t form1ControlId(std::string_view name) {
  for (const Form1Control& control : kForm1Controls) {
    if (control.name == name) return control.id;
  }
  throw "not a control of Form1";
}

}  // namespace chronalt::app
