// The "Current Settings" page: what FillCurrentSettings writes, and where it
// stops when the time zone cannot be read or a rule cannot be decoded.

#include <QLineEdit>
#include <cstring>

#include "tests/gui/window_fixture.h"
#include "tests/support/scoped_seam.h"
#include "tzinfo/winTZinfo.h"

namespace chronalt::test {
namespace {

// The decoded transition dates follow the current local year; fix it.
TDateTime midJune2024() { return EncodeDate(2024, 6, 15) + EncodeTime(12, 0, 0, 0); }

class SettingsPageTest : public WindowTest {
 protected:
  ScopedSeam now_{rtl::setNowSource, &midJune2024};

  // A zone name that cannot be read: the query fails and leaves the record
  // as the test put it.
  static void failTheQueryWith(const TIME_ZONE_INFORMATION& record) {
    useTimeZone(":No/Such_Zone");
    TimeZoneInfo = record;
  }
};

TEST_F(SettingsPageTest, ZoneWithDaylightTime) {
  useTimeZone("EST5EDT,M3.2.0,M11.1.0");
  createForm();
  EXPECT_EQ(text("lblUtcBias"), "05:00 hh:mm");
  EXPECT_EQ(text("lblStdBias"), "00:00 hh:mm");
  EXPECT_EQ(text("lblDlBias"), "-01:00 hh:mm");
  EXPECT_EQ(text("lblStdName"), "EST");
  EXPECT_EQ(text("lblDLname"), "EDT");
  EXPECT_EQ(text("lblStdDate"), "11/03/2024 02:00:00 AM");
  EXPECT_EQ(text("lblDlDate"), "03/10/2024 02:00:00 AM");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsPageTest, ModeFollowsTheTimeInForceInBothHemispheres) {
  // At any moment one of these two is on daylight time and the other not.
  for (const char* zone : {"EST5EDT,M3.2.0,M11.1.0", "AEST-10AEDT,M10.1.0,M4.1.0/3"}) {
    useTimeZone(zone);
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    form.reset();
    createForm();
    EXPECT_EQ(text("lblCurrentMode"), local.tm_isdst > 0 ? "Daylight Time" : "Standard Time")
        << zone;
  }
}

TEST_F(SettingsPageTest, TransitionsAtMidnightShowTheDateAlone) {
  useTimeZone("XST3XDT,M3.2.0/0,M11.1.0/0");
  createForm();
  EXPECT_EQ(text("lblStdDate"), "11/03/2024");
  EXPECT_EQ(text("lblDlDate"), "03/10/2024");
  EXPECT_EQ(text("lblUtcBias"), "03:00 hh:mm");
}

TEST_F(SettingsPageTest, ZoneWithoutDaylightTimeShowsTheDayZeroDate) {
  useTimeZone("<+0530>-5:30");
  createForm();
  EXPECT_EQ(text("lblCurrentMode"), "Unknown");
  EXPECT_EQ(text("lblUtcBias"), "-05:-30 hh:mm");
  // Both rules "no transition": the short date of 30 December 1899 alone.
  EXPECT_EQ(text("lblStdDate"), "12/30/1899");
  EXPECT_EQ(text("lblDlDate"), "12/30/1899");
}

TEST_F(SettingsPageTest, FailedQueryLeavesTheModeAndShowsTheRecordAsItIs) {
  TIME_ZONE_INFORMATION record{};
  record.Bias = -60;
  record.StandardBias = 0;
  record.DaylightBias = -60;
  std::memcpy(record.StandardName, u"Kept", sizeof(u"Kept"));
  failTheQueryWith(record);
  createForm();
  EXPECT_EQ(text("lblCurrentMode"), "lblCurrentMode");
  EXPECT_EQ(text("lblUtcBias"), "-01:00 hh:mm");
  EXPECT_EQ(text("lblStdName"), "Kept");
  EXPECT_EQ(text("lblStdDate"), "12/30/1899");
  EXPECT_EQ(text("lblDlBias"), "-01:00 hh:mm");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsPageTest, FailedQueryAfterASuccessfulOneKeepsTheEarlierMode) {
  useTimeZone("UTC0");
  createForm();
  ASSERT_EQ(text("lblCurrentMode"), "Unknown");
  useTimeZone(":No/Such_Zone");
  form->FillCurrentSettings();
  EXPECT_EQ(text("lblCurrentMode"), "Unknown");
}

TEST_F(SettingsPageTest, UndecodableRuleStopsTheMethodAndTheWindowStillOpens) {
  struct Case {
    const char* what;
    SYSTEMTIME standard;
    SYSTEMTIME daylight;
    const char* message;
    std::vector<const char*> written;
    std::vector<const char*> untouched;
  };
  const Case cases[] = {
      {"month 13 in the standard rule",
       {0, 13, 0, 5, 2, 0, 0, 0},
       {0, 3, 0, 2, 2, 0, 0, 0},
       "Invalid argument to date encode.",
       {"lblUtcBias", "lblStdName"},
       {"lblStdDate", "lblStdBias", "lblDLname", "lblDlDate", "lblDlBias"}},
      {"hour 24 in the daylight rule",
       {0, 11, 0, 1, 2, 0, 0, 0},
       {0, 3, 0, 2, 24, 0, 0, 0},
       "Invalid argument to time encode.",
       {"lblUtcBias", "lblStdName", "lblStdDate", "lblStdBias", "lblDLname"},
       {"lblDlDate", "lblDlBias"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    TIME_ZONE_INFORMATION record{};
    record.Bias = 300;
    record.StandardDate = c.standard;
    record.DaylightDate = c.daylight;
    failTheQueryWith(record);
    createForm();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, forms::MessageBoxRequest::Kind::Error);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, forms::applicationTitle());
    for (const char* name : c.written) EXPECT_NE(text(name), name);
    for (const char* name : c.untouched) EXPECT_EQ(text(name), name);
    // Steps before the failure all ran: the interval and the clocks are there.
    EXPECT_EQ(widget<QLineEdit>(form->edInterval)->text(), "604800");
    EXPECT_NE(text("lblLocal"), "lblLocal");
    window()->show();
    EXPECT_TRUE(window()->isVisible());
  }
}

TEST(ErrorBoxText, FullStopOnlyAfterCharactersSortingAfterIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Invalid argument to date encode", "Invalid argument to date encode."},
      {"Already ends.", "Already ends."},
      {"Ends in a dash -", "Ends in a dash -"},
      {"Ends in a digit 7", "Ends in a digit 7."},
      {"Ends with a slash/", "Ends with a slash/."},
      {"", ""},
      {"Ends in \xc3\xa9", "Ends in \xc3\xa9."},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(forms::errorBoxText(message), shown);
}

TEST(ErrorBoxGuard, EscapingErrorsEndInTheBoxWithTheApplicationTitle) {
  std::vector<forms::MessageBoxRequest> seen;
  {
    ScopedSeam presenter(forms::setMessagePresenter,
                         [&](const forms::MessageBoxRequest& request) { seen.push_back(request); });
    forms::guarded([] { throw EConvertError("Invalid argument to time encode"); });
    forms::guarded([] { throw 42; });
    forms::guarded([] {});
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "Invalid argument to time encode.");
  EXPECT_EQ(seen[0].caption, "gui_test");
  EXPECT_EQ(seen[0].kind, forms::MessageBoxRequest::Kind::Error);
  EXPECT_EQ(seen[1].kind, forms::MessageBoxRequest::Kind::Error);
}

}  // namespace
}  // namespace chronalt::test
