/*
 * Checks the date-time arithmetic, formatting and parsing, and the Format, FloatToStr and
 * string-to-integer functions, mostly against the Hungarian settings and in places against the
 * defaults. Dates are day counts from 1899-12-30 with the time as the fraction of a day. At builds
 * such values and fails the current test when the parts are refused. The parse tests pass 2025 as
 * the reference year, which decides two-digit and missing years.
 */
#include "DelphiFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace kv::delphi {
namespace {

const FormatSettings& Hu() { return HungarianFormatSettings(); }

// A refused date fails the test and returns 0, the epoch day itself.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  DateTime v = 0;
  EXPECT_TRUE(TryEncodeDateTime({y, mo, d, h, mi, s, ms}, v));
  return v;
}

TEST(DelphiDateTime, DaysCountFromTheLastDaysOf1899) {
  EXPECT_EQ(At(1899, 12, 30), 0.0);
  // Worked value: 1900 through 1999 add 36524 days, plus the two days of 1899, giving 36526.
  EXPECT_EQ(At(2000, 1, 1), 36526.0);
  EXPECT_EQ(At(2024, 3, 7), 45358.0);
  EXPECT_EQ(At(1, 1, 1), -693593.0);
  EXPECT_EQ(At(9999, 12, 31), 2958465.0);
  EXPECT_DOUBLE_EQ(At(2024, 3, 7, 12), 45358.5);
  // Before the epoch the fraction still counts forward from midnight.
  EXPECT_DOUBLE_EQ(At(1899, 12, 29, 6), -1.25);
}

TEST(DelphiDateTime, DecodeGivesBackTheEncodedPartsToTheMillisecond) {
  // The cases include a day before the epoch, a leap day and the last millisecond of the calendar,
  // so rounding the fraction must not carry into the next second or day.
  const DateTimeParts cases[] = {
      {2024, 3, 7, 14, 5, 9, 42}, {1899, 12, 29, 6, 0, 0, 0}, {2000, 2, 29, 23, 59, 59, 999},
      {1980, 1, 1, 0, 0, 0, 0},   {9999, 12, 31, 23, 59, 59, 999},
  };
  for (const auto& c : cases) {
    DateTime v = 0;
    ASSERT_TRUE(TryEncodeDateTime(c, v));
    const DateTimeParts p = DecodeDateTime(v);
    EXPECT_EQ(p.year, c.year);
    EXPECT_EQ(p.month, c.month);
    EXPECT_EQ(p.day, c.day);
    EXPECT_EQ(p.hour, c.hour);
    EXPECT_EQ(p.minute, c.minute);
    EXPECT_EQ(p.second, c.second);
    EXPECT_EQ(p.millisecond, c.millisecond) << c.year;
  }
}

TEST(DelphiDateTime, InvalidPartsAreRefused) {
  // Each case breaks one bound: a non-leap 29 February, month 13 or 0, year 0 or 10000, 31 April,
  // hour 24, minute 60, second 60, millisecond 1000. Fields left out are zero.
  const DateTimeParts bad[] = {
      {2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {0, 1, 1}, {10000, 1, 1}, {2024, 4, 31},
      {2024, 1, 1, 24}, {2024, 1, 1, 0, 60}, {2024, 1, 1, 0, 0, 60}, {2024, 1, 1, 0, 0, 0, 1000},
  };
  for (const auto& b : bad) {
    DateTime v = 0;
    EXPECT_FALSE(TryEncodeDateTime(b, v)) << b.year << "-" << b.month << "-" << b.day;
  }
  DateTime v = 0;
  // 2024 is divisible by 4; 1900 is divisible by 100 but not by 400, so it has no 29 February.
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
}

TEST(DelphiDateTime, ValuesOutsideTheCalendarAreRefused) {
  // One day before 0001-01-01 (-693593), one day after 9999-12-31, huge values and NaN: formatting
  // refuses them as decoding does.
  for (double v : {-693594.0, 2958466.0, 1e300, -1e300, std::nan("")}) {
    EXPECT_THROW(DecodeDateTime(v), std::invalid_argument) << v;
    EXPECT_THROW(FormatDateTime("yyyy", v, Hu()), std::invalid_argument) << v;
  }
  EXPECT_EQ(FormatDateTime("yyyy.mm.dd", -693593.0, Hu()), "0001.01.01");
  // 0.99 of a day is 1425.6 minutes, so the time prints as 23:45, truncated rather than carried
  // into the next day.
  EXPECT_EQ(FormatDateTime("yyyy.mm.dd hh:nn", 2958465.99, Hu()), "9999.12.31 23:45");
}

TEST(DelphiDateTime, DayOfWeekStartsOnSunday) {
  // Day 1 is Sunday, so Thursday is 5, Monday 2 and Friday 6.
  EXPECT_EQ(DayOfWeek(At(2024, 3, 7)), 5);   // Thursday
  EXPECT_EQ(DayOfWeek(At(2025, 1, 6)), 2);   // Monday
  EXPECT_EQ(DayOfWeek(At(1899, 12, 29)), 6); // Friday
}

TEST(DelphiDateTime, DosDateTimeUnpacksAndRejectsImpossibleValues) {
  // 2024-03-07 14:05:08: date (44<<9)|(3<<5)|7, time (14<<11)|(5<<5)|4.
  const std::uint32_t dos = ((44u << 9 | 3u << 5 | 7u) << 16) | (14u << 11 | 5u << 5 | 4u);
  DateTime v = 0;
  ASSERT_TRUE(TryDosDateTimeToDateTime(dos, v));
  EXPECT_EQ(FormatDateTime("yyyy.mm.dd  hh:nn:ss", v, Hu()), "2024.03.07  14:05:08");
  EXPECT_FALSE(TryDosDateTimeToDateTime(0, v));                     // month 0, day 0
  EXPECT_FALSE(TryDosDateTimeToDateTime((44u << 9 | 13u << 5 | 1u) << 16, v));  // month 13
  // A valid date with hour 24 is still refused.
  EXPECT_FALSE(TryDosDateTimeToDateTime(((44u << 9 | 1u << 5 | 1u) << 16) | (24u << 11), v));
}

TEST(DelphiDateTime, NowIsAPlausibleLocalTime) {
  // The current time is unknown, so only a plausible year range is checked.
  const DateTimeParts p = DecodeDateTime(NowLocal());
  EXPECT_GE(p.year, 2024);
  EXPECT_LE(p.year, 2200);
}

struct DateCase {
  const char* format;
  const char* expected;
};

TEST(FormatDateTimeTest, TokensOfBothProgramsWithHungarianSettings) {
  const DateTime v = At(2024, 3, 7, 14, 5, 9, 42);
  // mm right after hh reads as minutes and otherwise as months ("mm hh" gives 03 14); quoted text
  // is copied as it stands; am/pm and a/p keep the case they are written in, while ampm uses the
  // markers of the settings; upper-case tokens also work, and unknown characters pass through.
  const DateCase cases[] = {
      {"yyyy.mm.dd hh:nn:ss.zzz", "2024.03.07 14:05:09.042"},
      {"yyyymmdd_hhnnsszzz", "20240307_140509042"},
      {"yyyymmddhhnnsszzz", "20240307140509042"},
      {"yyyymmddhhnnss", "20240307140509"},
      {"yyyy.MM.dd", "2024.03.07"},
      {"yyyy.MM.dd hh:mm:ss", "2024.03.07 14:05:09"},  // mm after hh: minutes
      {"hh:mm", "14:05"},
      {"hh mm", "14 05"},
      {"mm hh", "03 14"},
      {"yyyy.mm.dd  hh:nn:ss", "2024.03.07  14:05:09"},
      {"yy/m/d h:n:s.z", "24.3.7 14:5:9.42"},
      {"mmm mmmm", "márc. Március"},
      {"ddd dddd", "Csüt Csütörtök"},
      {"ddddd", "2024.03.07"},
      {"dddddd", "2024 Március 07, Csütörtök"},
      {"t | tt", "14:05 | 14:05:09"},
      {"c", "2024.03.07 14:05:09"},
      {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
      {"h:nn am/pm", "2:05 pm"},
      {"h:nn AM/PM", "2:05 PM"},
      {"hh a/p", "02 p"},
      {"h ampm", "2 du"},
      {"YYYY-MM-DD", "2024-03-07"},
      {"[x]", "[x]"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, v, Hu()), c.expected) << c.format;
}

TEST(FormatDateTimeTest, MidnightAndNoonOnTheTwelveHourClock) {
  // On the twelve-hour clock hour 0 prints as 12 with the morning marker and hour 12 as 12 with
  // the afternoon marker.
  EXPECT_EQ(FormatDateTime("h ampm", At(2024, 3, 7, 0), Hu()), "12 de");
  EXPECT_EQ(FormatDateTime("h ampm", At(2024, 3, 7, 12), Hu()), "12 du");
  // "c" leaves out a midnight time.
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 7), Hu()), "2024.03.07");
}

TEST(FormatDateTimeTest, SeparatorsComeFromTheSettings) {
  const DateTime v = At(2024, 3, 7, 14, 5, 9);
  // The / and : in a format are replaced by the separators of the settings, so the Hungarian date
  // separator gives dots.
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", v, Hu()), "2024.03.07 14:05");
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", v, DefaultFormatSettings()), "2024/03/07 14:05");
  EXPECT_EQ(DateTimeToStr(v, DefaultFormatSettings()), "3/7/2024 2:05:09 PM");
  EXPECT_EQ(FormatDateTime("dddd mmmm", v, DefaultFormatSettings()), "Thursday March");
}

// The names as the engine writes them: Monday with its "ô", the
// abbreviated September with its point, the long date of the settings.
TEST(FormatDateTimeTest, HungarianNamesAsTheEngineWritesThem) {
  const DateTime monday = At(2024, 4, 1);
  EXPECT_EQ(FormatDateTime("dddd", monday, Hu()), "H\xC3\xA9tf\xC3\xB4");
  EXPECT_EQ(FormatDateTime("dddddd", monday, Hu()), "2024 \xC3\x81prilis 01, H\xC3\xA9tf\xC3\xB4");
  EXPECT_EQ(FormatDateTime("mmm", At(2024, 9, 2), Hu()), "szept.");
}

struct NumberCase {
  const char* format;
  double value;
  const char* expected;
};

TEST(FormatTest, FixedAndGroupedNumbers) {
  // Rounding goes half away from zero on the stored double: 0.125 is exact and gives 0.13, 1.005
  // is stored just below and gives 1.00. A rounded zero loses its minus, %f without precision
  // gives two decimals, and %n groups thousands after rounding (999.999 becomes 1 000.00).
  const NumberCase cases[] = {
      {"%.2f", 1234567.891, "1234567.89"},
      {"%.2n", 1234567.891, "1 234 567.89"},
      {"%.2n MB", 0.0, "0.00 MB"},
      {"%.2n", 999.999, "1 000.00"},
      {"%.2n", 123.0, "123.00"},
      {"%.2n", -1234.5, "-1 234.50"},
      {"%.2f", 0.125, "0.13"},    // half away from zero on the decimal digits
      {"%.2f", -0.125, "-0.13"},
      {"%.2f", 1.005, "1.00"},    // 1.00499999999999989...
      {"%.2f", -0.001, "0.00"},   // no minus on a zero
      {"%.0f", 2.5, "3"},
      {"%f", 3.14159, "3.14"},
      {"%.3f", 0.0005, "0.001"},
      {"%.2f", 1e20, "100000000000000000000.00"},
      {"%.2f MB", 52428800.0 / 1048576, "50.00 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, {c.value}, Hu()), c.expected) << c.format;
  EXPECT_EQ(Format("%.2n", {1234567.891}, DefaultFormatSettings()), "1,234,567.89");
}

TEST(FormatTest, IntegersTextsAndLayout) {
  // %.2d pads with zeros to two digits: 4 gives 04.
  EXPECT_EQ(Format("%d.%.2d", {2, 4}, Hu()), "2.04");
  EXPECT_EQ(Format("%d.%.2d", {3, 1}, Hu()), "3.01");
  EXPECT_EQ(Format("%d.%d.%d.%d", {2, 5, 4, 26856}, Hu()), "2.5.4.26856");
  EXPECT_EQ(Format("Uninstall %s", {"Morvel 2025"}, Hu()), "Uninstall Morvel 2025");
  // %.3d keeps the minus before the zero padding, %5d pads on the left and %-5d on the right, %x
  // writes upper-case hex, and %u reads -1 as an unsigned 32-bit value.
  EXPECT_EQ(Format("%.3d|%5d|%-5d|%x|%u", {-5, 42, 42, 255, -1}, Hu()),
            "-005|   42|42   |FF|4294967295");
  // An index picks the argument explicitly, and a following plain %s takes the argument after it:
  // after %0:s comes index 1, b.
  EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b"}, Hu()), "b a b");
  EXPECT_EQ(Format("100%%", {}, Hu()), "100%");
  EXPECT_EQ(Format("%.3s", {"abcdef"}, Hu()), "abc");
}

TEST(FormatTest, MismatchedOrMissingArgumentsThrow) {
  // Each conversion needs its own argument kind; too few arguments, an unknown letter and a lone %
  // at the end also throw.
  EXPECT_THROW(Format("%d", {1.5}, Hu()), std::invalid_argument);
  EXPECT_THROW(Format("%f", {1}, Hu()), std::invalid_argument);
  EXPECT_THROW(Format("%s", {1}, Hu()), std::invalid_argument);
  EXPECT_THROW(Format("%d %d", {1}, Hu()), std::invalid_argument);
  EXPECT_THROW(Format("%q", {1}, Hu()), std::invalid_argument);
  EXPECT_THROW(Format("%", {1}, Hu()), std::invalid_argument);
}

TEST(FloatToStrTest, GeneralFormat) {
  // At most 15 significant digits (1/3 gives fifteen threes); exponent form below 0.0001 and from
  // 1e15 up, with no leading zeros in the exponent.
  const NumberCase cases[] = {
      {"", 0.0, "0"},           {"", 1.5, "1.5"},          {"", -2.25, "-2.25"},
      {"", 100.0, "100"},       {"", 0.1, "0.1"},          {"", 1.0 / 3, "0.333333333333333"},
      {"", 0.0001, "0.0001"},   {"", 0.00001, "1E-5"},     {"", 1e14, "100000000000000"},  {"", 1e15, "1E15"},
      {"", 1e20, "1E20"},       {"", 1.5e20, "1.5E20"},    {"", 123456789.125, "123456789.125"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, Hu()), c.expected) << c.value;
}

struct ParseCase {
  const char* text;
  bool ok;
  DateTimeParts parts;
};

TEST(StrToDateTimeTest, ReadsTheEngineFormats) {
  // With 2025 as reference, 24 reads as 2024 and 80 as 1980, a missing year is 2025, and a lone
  // time falls on day 0. A trailing dot is accepted, the afternoon marker adds 12 hours, and
  // dashes, which are not the date separator, are refused.
  const ParseCase cases[] = {
      {"2024.03.07", true, {2024, 3, 7}},
      {"2024.03.07 14:05:09", true, {2024, 3, 7, 14, 5, 9}},
      {"2024.3.7 14:05", true, {2024, 3, 7, 14, 5}},
      {"2024.03.07.", true, {2024, 3, 7}},
      {"2024.03.07 14:05:09.042", true, {2024, 3, 7, 14, 5, 9, 42}},
      {" 2024.03.07  2:05 du", true, {2024, 3, 7, 14, 5}},
      {"24.03.07", true, {2024, 3, 7}},      // two-digit year near the current one
      {"80.03.07", true, {1980, 3, 7}},
      {"03.07", true, {2025, 3, 7}},         // month and day of the current year
      {"14:05:09", true, {1899, 12, 30, 14, 5, 9}},
      {"", false, {}},
      {"2024.02.30", false, {}},
      {"2024-03-07", false, {}},
      {"2024.03.07 25:00", false, {}},
      {"2024.03.07 x", false, {}},
      {"tomorrow", false, {}},
  };
  for (const auto& c : cases) {
    DateTime v = -1;
    const bool ok = TryStrToDateTime(c.text, v, Hu(), 2025);
    EXPECT_EQ(ok, c.ok) << c.text;
    // The value is compared only when parsing succeeded as expected; a wrong success or failure is
    // already reported above.
    if (ok && c.ok) {
      DateTime want = 0;
      ASSERT_TRUE(TryEncodeDateTime(c.parts, want));
      EXPECT_DOUBLE_EQ(v, want) << c.text;
    }
  }
}

TEST(StrToDateTimeTest, WhatDateTimeToStrWritesReadsBack) {
  // A time just before midnight must come back exactly through the text, which carries whole
  // seconds only.
  const DateTime v = At(2025, 12, 31, 23, 59, 58);
  DateTime back = 0;
  ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(v, Hu()), back, Hu()));
  EXPECT_DOUBLE_EQ(back, v);
}

struct IntCase {
  const char* text;
  bool ok;
  int value;
};

TEST(StrToIntTest, DecimalAndDollarHexOnly) {
  // Only decimal and $-prefixed hex are read; leading blanks are allowed, trailing ones are not.
  // $FFFFFFFF wraps to -1 in 32 bits, a minus before $ negates, and anything beyond the int range
  // fails.
  const IntCase cases[] = {
      {"0", true, 0},           {"16", true, 16},           {"-16", true, -16},
      {"+7", true, 7},          {"  12", true, 12},         {"$10", true, 16},
      {"$ff", true, 255},       {"-$10", true, -16},        {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},                     {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"$100000000", false, 0},   {"0x10", false, 0},
      {"12 ", false, 0},        {"", false, 0},             {"-", false, 0},
      {"$", false, 0},          {"True", false, 0},         {"1.5", false, 0},
  };
  for (const auto& c : cases) {
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    // The Def variant gives the default of 77 exactly where the Try variant fails.
    EXPECT_EQ(StrToIntDef(c.text, 77), c.ok ? c.value : 77) << c.text;
  }
}

struct Int64Case {
  const char* text;
  bool ok;
  std::int64_t value;
};

TEST(StrToInt64Test, SizesBeyond32BitsRead) {
  // The same rules in 64 bits: $FFFFFFFF is positive here, sixteen hex digits wrap to -1,
  // seventeen overflow, and exponent notation is refused.
  const Int64Case cases[] = {
      {"3000000000", true, 3000000000LL},
      {"2147483648", true, 2147483648LL},
      {"-2147483649", true, -2147483649LL},
      {"$100000000", true, 0x100000000LL},
      {"$FFFFFFFF", true, 0xFFFFFFFFLL},  // a positive number here, not -1
      {"$FFFFFFFFFFFFFFFF", true, -1},
      {"-$10", true, -16},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"99999999999999999999", false, 0},
      {"$10000000000000000", false, 0},
      {"  16", true, 16},
      {"16 ", false, 0},
      {"", false, 0},
      {"$", false, 0},
      {"3e9", false, 0},
  };
  for (const auto& c : cases) {
    std::int64_t v = 0;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(StrToInt64Def(c.text, 77), c.ok ? c.value : 77) << c.text;
  }
}

}  // namespace
}  // namespace kv::delphi
