// Date, time and number formatting as both programs write it: the format
// tokens of their log lines, labels and status texts ("yyyy.mm.dd hh:nn:ss",
// "%.2n MB"), the engine's fixed Hungarian settings, and the readers of the
// same texts (script dates and integers). No Windows API: both builds agree.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kv::delphi {

// A point in local time as days since 1899-12-30 (the fraction is the time
// of day). Before that day the fraction still counts forward from midnight.
using DateTime = double;

struct DateTimeParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// False when a field is out of range (year 1-9999, a real calendar day,
// hour < 24, minute and second < 60, millisecond < 1000).
bool TryEncodeDate(int year, int month, int day, DateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, DateTime& out);
bool TryEncodeDateTime(const DateTimeParts& parts, DateTime& out);
// Decoding and formatting throw std::invalid_argument for a value outside
// the years 1 to 9999.
DateTimeParts DecodeDateTime(DateTime value);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(DateTime value);

// The local clock now: on Windows the system's local time (whatever a TZ
// variable of the environment says, DelphiNowWin.cpp), elsewhere the C
// runtime's (DelphiNow.cpp).
DateTime NowLocal();

// A packed DOS date and time (date in the high word, two-second time in the
// low word) as a date-time; false when the packed value names no valid moment.
bool TryDosDateTimeToDateTime(std::uint32_t dos, DateTime& out);
// The moment packed so (seconds rounded down to even, milliseconds dropped);
// false for a year a DOS date cannot hold (before 1980, after 2107).
bool TryPackDosDateTime(const DateTimeParts& moment, std::uint32_t& dos);

struct FormatSettings {
  std::string currencyString;
  int currencyFormat = 0;
  int negCurrFormat = 0;
  char thousandSeparator = ',';  // '\0': no grouping
  char decimalSeparator = '.';
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string shortDateFormat;
  std::string longDateFormat;
  std::string timeAMString;
  std::string timePMString;
  std::string shortTimeFormat;
  std::string longTimeFormat;
  std::array<std::string, 12> shortMonthNames;  // January first
  std::array<std::string, 12> longMonthNames;
  std::array<std::string, 7> shortDayNames;  // Sunday first
  std::array<std::string, 7> longDayNames;
};

// The engine's fixed settings (UTF-8 texts), independent of the system's locale.
const FormatSettings& HungarianFormatSettings();
// English names, "/" dates, ":" times, "." decimals, "," grouping.
const FormatSettings& DefaultFormatSettings();

// Format tokens, letters in either case: yy, yyyy; m, mm (month, or minutes
// right after an h/hh token), mmm, mmmm (month names); d, dd, ddd, dddd (day
// names), ddddd, dddddd (short and long date); h, hh; n, nn; s, ss; z, zzz;
// t, tt (short and long time); c; am/pm, a/p, ampm; "/" and ":" give the
// settings' separators; text in single or double quotes is copied; any other
// character is copied as it is.
std::string FormatDateTime(std::string_view format, DateTime value,
                           const FormatSettings& settings);
// "c": the short date, then a blank and the long time unless it is midnight.
std::string DateTimeToStr(DateTime value, const FormatSettings& settings);

// Reads a date ("yyyy.MM.dd" order as the short date format gives it, the
// date separator between the numbers), optionally followed by a time
// ("hh:mm[:ss[.zzz]]", with the settings' time and decimal separators, an
// optional am/pm marker), or a time alone. Two-digit years fall in the fifty
// years around `currentYear` (0: the year of the local clock).
bool TryStrToDateTime(std::string_view text, DateTime& out,
                      const FormatSettings& settings, int currentYear = 0);

// One argument of Format: an integer, a floating-point number or a text.
class FormatArg {
 public:
  enum class Kind { Integer, Float, Text };
  FormatArg(int v) : kind_(Kind::Integer), integer_(v) {}
  FormatArg(unsigned v) : kind_(Kind::Integer), integer_(v) {}
  FormatArg(long v) : kind_(Kind::Integer), integer_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::Integer), integer_(static_cast<long long>(v)) {}
  FormatArg(long long v) : kind_(Kind::Integer), integer_(v) {}
  FormatArg(unsigned long long v) : kind_(Kind::Integer), integer_(static_cast<long long>(v)) {}
  FormatArg(double v) : kind_(Kind::Float), float_(v) {}
  FormatArg(const char* v) : kind_(Kind::Text), text_(v) {}
  FormatArg(std::string_view v) : kind_(Kind::Text), text_(v) {}
  FormatArg(const std::string& v) : kind_(Kind::Text), text_(v) {}

  Kind kind() const { return kind_; }
  long long integer() const { return integer_; }
  double floating() const { return float_; }
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  long long integer_ = 0;
  double float_ = 0;
  std::string text_;
};

// Format strings of the form %[index:][-][width][.precision]type with the
// types d (precision = least digits), u, x (upper-case hex), f (fixed, two
// decimals by default), n (as f, with thousands grouping), s (precision =
// most characters) and "%%". Numbers use the settings' separators and round
// half away from zero on their decimal digits. A type that does not fit its
// argument, or a missing argument, throws std::invalid_argument.
std::string Format(std::string_view format, std::initializer_list<FormatArg> args,
                   const FormatSettings& settings);

// General float format: at most 15 significant digits, no trailing zeros,
// scientific ("1.5E20", "1E-5") for very large or small magnitudes.
std::string FloatToStr(double value, const FormatSettings& settings);

// The runtime's integer reading: optional leading blanks, optional sign, then
// decimal digits or "$" and hex digits (up to 32 bits, taken as signed); any
// other character, a trailing blank or an overflow makes the text unreadable.
bool TryStrToInt(std::string_view text, int& out);
int StrToIntDef(std::string_view text, int fallback);
// The same reading in 64 bits (the runtime's Int64 reading): sizes of files
// and packages of 2 GiB and more.
bool TryStrToInt64(std::string_view text, std::int64_t& out);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t fallback);

}  // namespace kv::delphi
