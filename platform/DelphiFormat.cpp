/*
 * Converts between date-time values (a day count since 1899-12-30 as a double, with the time as
 * the fraction of a day) and calendar parts, text and the DOS packed form. It also formats numbers
 * and printf-like templates under a FormatSettings. DateTimeWriter walks a format string token by
 * token and expands named formats recursively. DateTimeScanner reads a date and then an optional
 * time, in the field order the short date format gives. Numbers go through an 18-digit decimal
 * string rounded half away from zero. The parsers answer false on bad text, while formatting an
 * out-of-range value or a mismatched argument throws std::invalid_argument.
 */
#include "DelphiFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "GccRestrictWarning.h"

namespace kv::delphi {
namespace {

// A time of day is ms / kMsPerDay, so 12:00 is 0.5.
constexpr long long kMsPerDay = 86400000LL;

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil: turns a day count from 1970-01-01 back into year, month and day.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

// The day count from 1970-01-01 to the date-time zero day 1899-12-30, which is -25569. Adding it
// turns a date-time day count into the count the calendar functions use.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Indexes by month - 1, so the month must be 1 to 12; TryEncodeDate checks this before calling.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Whole days and milliseconds of the day; the fraction counts forward from
// midnight also for negative values, as the runtime reads them. Values
// outside the years 1 to 9999 (or not a number) name no day.
void SplitDateTime(DateTime value, long long& days, long long& ms) {
  if (!(value > -693594.0 && value < 2958466.0))
    throw std::invalid_argument("invalid date-time value " + std::to_string(value));
  days = static_cast<long long>(std::trunc(value));
  // Rounds the fraction's magnitude to whole milliseconds. For -1.25, days is -1 and ms is
  // 21600000 (06:00).
  ms = std::llround(std::fabs(value - std::trunc(value)) * kMsPerDay);
  // Rounding can reach a full day. For example 0.9999999999 gives 86400000 ms, which becomes 0 ms
  // of the next day, one day further from zero.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += value < 0 ? -1 : 1;
  }
}

char AsciiUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view what) {
  // An empty `what` never matches, so an empty am/pm string in the settings is skipped rather than
  // matching everywhere.
  if (what.empty() || s.size() - pos < what.size()) return false;
  for (std::size_t i = 0; i < what.size(); ++i)
    if (AsciiUpperChar(s[pos + i]) != AsciiUpperChar(what[i])) return false;
  return true;
}

std::string PadNumber(long long n, int digits) {
  // Zeros pad only the magnitude, and the sign goes in front: PadNumber(-5, 3) gives "-005". A
  // `digits` of zero or less adds no zeros.
  std::string s = std::to_string(n < 0 ? -n : n);
  if (static_cast<int>(s.size()) < digits) s.insert(0, digits - s.size(), '0');
  return n < 0 ? "-" + s : s;
}

class DateTimeWriter {
 public:
  DateTimeWriter(DateTime value, const FormatSettings& settings) : settings_(settings) {
    long long days = 0;
    long long ms = 0;
    SplitDateTime(value, days, ms);
    CivilFromDays(days + kEpochOffset, year_, month_, day_);
    // 1970-01-01 was a Thursday, so adding 4 makes Sunday 0. The double modulo keeps negative day
    // counts within 0 to 6.
    dayOfWeek_ = static_cast<int>(((days + kEpochOffset + 4) % 7 + 7) % 7);  // 0 = Sunday
    hour_ = static_cast<int>(ms / 3600000);
    minute_ = static_cast<int>(ms / 60000 % 60);
    second_ = static_cast<int>(ms / 1000 % 60);
    millisecond_ = static_cast<int>(ms % 1000);
    // Exact midnight counts as no time, and this decides whether the "c" format adds the long
    // time.
    hasTime_ = ms != 0;
  }

  void Append(std::string_view f, int depth) {
    if (depth >= 3) return;  // a date format naming itself ends here
    // The last letter seen decides whether M means minutes. In "hh:mm" the M run follows H (the
    // colon is no letter) and is written as minutes, while in "hh d mm" the D in between makes it
    // the month again.
    char lastToken = ' ';
    std::size_t i = 0;
    while (i < f.size()) {
      const char start = f[i];
      char token = AsciiUpperChar(start);
      if (token >= 'A' && token <= 'Z') {
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // Each case consumes `count` characters. countRun extends a run only over repeats of the
      // exact same character, so "mM" is two runs of one.
      std::size_t count = 1;
      auto countRun = [&] {
        while (i + count < f.size() && f[i + count] == start) ++count;
      };
      switch (token) {
        case 'Y':
          countRun();
          // One or two Y give the last two digits of the year, three or more give four digits:
          // 2024 prints as "24" or "2024".
          out_ += count <= 2 ? PadNumber(year_ % 100, 2) : PadNumber(year_, 4);
          break;
        case 'M':
          countRun();
          // M and MM give 5 and 05; MMM and MMMM give the short and long month names.
          if (count <= 2) out_ += PadNumber(month_, static_cast<int>(count));
          else if (count == 3) out_ += settings_.shortMonthNames[month_ - 1];
          else out_ += settings_.longMonthNames[month_ - 1];
          break;
        case 'D':
          countRun();
          // D and DD are the day of the month. Three and four D give the day names, and five and
          // six give the short and long date formats.
          if (count <= 2) out_ += PadNumber(day_, static_cast<int>(count));
          else if (count == 3) out_ += settings_.shortDayNames[dayOfWeek_];
          else if (count == 4) out_ += settings_.longDayNames[dayOfWeek_];
          else if (count == 5) Append(settings_.shortDateFormat, depth + 1);
          else Append(settings_.longDateFormat, depth + 1);
          break;
        case 'H': {
          countRun();
          int h = hour_;
          // An am/pm marker ahead switches to the 12-hour clock: hour 0 shows as 12, and 13 to 23
          // show as 1 to 11.
          if (TwelveHourClockAhead(f, i + count)) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
          // Runs longer than two still pad to two digits.
          out_ += PadNumber(h, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case 'N':
          countRun();
          out_ += PadNumber(minute_, count > 2 ? 2 : static_cast<int>(count));
          break;
        case 'S':
          countRun();
          out_ += PadNumber(second_, count > 2 ? 2 : static_cast<int>(count));
          break;
        case 'Z':
          countRun();
          // Milliseconds pad to at most three digits: z gives 7 and zzz gives 007.
          out_ += PadNumber(millisecond_, count > 3 ? 3 : static_cast<int>(count));
          break;
        case 'T':
          countRun();
          Append(count == 1 ? settings_.shortTimeFormat : settings_.longTimeFormat, depth + 1);
          break;
        case 'C':
          countRun();
          Append(settings_.shortDateFormat, depth + 1);
          // The long time is appended only for a nonzero time, so a pure date prints as the short
          // date alone.
          if (hasTime_) {
            out_ += ' ';
            Append(settings_.longTimeFormat, depth + 1);
          }
          break;
        case 'A':
          count = AppendAmPm(f, i);
          break;
        case '/':
          // A zero separator writes nothing, so "/" then disappears from the output.
          if (settings_.dateSeparator != '\0') out_ += settings_.dateSeparator;
          break;
        case ':':
          if (settings_.timeSeparator != '\0') out_ += settings_.timeSeparator;
          break;
        case '\'':
        case '"': {
          // Text between matching quotes is copied without the quotes. An unclosed quote copies
          // everything to the end of the format.
          const std::size_t close = f.find(start, i + 1);
          const std::size_t end = close == std::string_view::npos ? f.size() : close;
          out_.append(f.substr(i + 1, end - i - 1));
          // Consumes the opening quote, the text and the closing quote when there is one.
          count = end - i + (close == std::string_view::npos ? 0 : 1);
          break;
        }
        default:
          out_ += start;
          break;
      }
      i += count;
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  // The hour is on a 12-hour clock when an am/pm marker follows before the
  // next hour token (quoted text skipped).
  static bool TwelveHourClockAhead(std::string_view f, std::size_t pos) {
    bool quoted = false;
    for (std::size_t p = pos; p < f.size(); ++p) {
      const char c = f[p];
      if (c == '\'' || c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == 'A' || c == 'a') {
        // The first unquoted A decides. If it begins no marker, the hour stays on the 24-hour
        // clock.
        return StartsWithNoCase(f, p, "AM/PM") || StartsWithNoCase(f, p, "A/P") ||
               StartsWithNoCase(f, p, "AMPM");
      }
      if (c == 'H' || c == 'h') return false;
    }
    return false;
  }

  // Writes the marker that starts at `pos`; returns the characters used.
  std::size_t AppendAmPm(std::string_view f, std::size_t pos) {
    const bool pm = hour_ >= 12;
    if (StartsWithNoCase(f, pos, "AM/PM")) {
      // Copies the marker's own letters in the case they are written: "am/pm" prints "pm" after
      // noon, and "AM/PM" prints "PM".
      const std::string_view m = f.substr(pos + (pm ? 3 : 0), 2);
      out_.append(m);
      return 5;
    }
    if (StartsWithNoCase(f, pos, "A/P")) {
      // A/P writes the single letter found at the A position or the P position.
      out_ += f[pos + (pm ? 2 : 0)];
      return 3;
    }
    if (StartsWithNoCase(f, pos, "AMPM")) {
      // Only AMPM uses the settings' strings; with the Hungarian settings the afternoon prints
      // "du".
      out_ += pm ? settings_.timePMString : settings_.timeAMString;
      return 4;
    }
    // An A that starts no marker is written as it is and consumes one character.
    out_ += f[pos];
    return 1;
  }

  const FormatSettings& settings_;
  std::string out_;
  int year_ = 0, month_ = 0, day_ = 0, dayOfWeek_ = 0;
  int hour_ = 0, minute_ = 0, second_ = 0, millisecond_ = 0;
  bool hasTime_ = false;
};

// ---- Reading dates and times ----

class DateTimeScanner {
 public:
  DateTimeScanner(std::string_view s, const FormatSettings& settings)
      : s_(s), settings_(settings) {}

  std::size_t pos = 0;

  void SkipBlanks() {
    while (pos < s_.size() && s_[pos] == ' ') ++pos;
  }
  bool AtEnd() const { return pos >= s_.size(); }

  // Skips leading blanks, then reads digits until a non-digit or until the value reaches 1000. So
  // "20240" yields 2024 with four digits and leaves "0" for the next read.
  bool Number(int& n, int& digits) {
    SkipBlanks();
    std::size_t i = pos;
    int value = 0;
    while (i < s_.size() && s_[i] >= '0' && s_[i] <= '9' && value < 1000) {
      value = value * 10 + (s_[i] - '0');
      ++i;
    }
    if (i == pos) return false;
    digits = static_cast<int>(i - pos);
    n = value;
    pos = i;
    return true;
  }

  bool Char(char c) {
    SkipBlanks();
    // A zero separator never matches, so settings without a date or time separator cannot separate
    // fields.
    if (c != '\0' && pos < s_.size() && s_[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }

  bool Word(std::string_view w) {
    SkipBlanks();
    if (StartsWithNoCase(s_, pos, w)) {
      pos += w.size();
      return true;
    }
    return false;
  }

  // -1 none, 0 morning, 12 afternoon.
  int AmPm() {
    // The settings' string is tried before the plain AM/PM, so under the Hungarian settings both
    // "de" and "AM" read as morning.
    if (Word(settings_.timeAMString) || Word("AM")) return 0;
    if (Word(settings_.timePMString) || Word("PM")) return 12;
    return -1;
  }

  bool Date(DateTime& out, int currentYear) {
    // The first Y, M or D letter of the short date format sets the field order. MDY is used when
    // the format has none.
    enum { kMDY, kDMY, kYMD } order = kMDY;
    for (char c : settings_.shortDateFormat) {
      const char u = AsciiUpperChar(c);
      if (u == 'Y') { order = kYMD; break; }
      if (u == 'M') { order = kMDY; break; }
      if (u == 'D') { order = kDMY; break; }
    }
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    // Two numbers are required and a third is optional.
    if (!Number(n1, l1) || !Char(settings_.dateSeparator) || !Number(n2, l2)) return false;
    int y = 0, m = 0, d = 0;
    if (Char(settings_.dateSeparator)) {
      if (!Number(n3, l3)) return false;
      int yearLen = l3;
      switch (order) {
        case kMDY: y = n3; m = n1; d = n2; break;
        case kDMY: y = n3; m = n2; d = n1; break;
        case kYMD: y = n1; yearLen = l1; m = n2; d = n3; break;
      }
      // A one- or two-digit year is placed in the hundred years that start 50 years before the
      // current year. With 2025 the base is 1975, so 30 becomes 2030 and 80 becomes 1980. A year
      // typed as 0030 has four digits and stays 30.
      if (yearLen <= 2) {
        const int base = currentYear - 50;
        y += base / 100 * 100;
        if (y < base) y += 100;
      }
    } else {
      // Without a third number the year is the current one, and the two numbers are read as
      // day-month or month-day.
      y = currentYear;
      if (order == kDMY) { d = n1; m = n2; } else { m = n1; d = n2; }
    }
    // Accepts a trailing separator, as in "2024.05.06.".
    Char(settings_.dateSeparator);
    SkipBlanks();
    return TryEncodeDate(y, m, d, out);
  }

  bool Time(DateTime& out) {
    // The am/pm marker may stand before the hour or after the last number, as in "PM 3:15" or
    // "3:15 PM".
    int base = AmPm();
    int hour = 0, minute = 0, second = 0, ms = 0, digits = 0;
    if (!Number(hour, digits)) return false;
    // Minutes, seconds and milliseconds are optional, but only in order: milliseconds need
    // seconds, and seconds need minutes.
    if (Char(settings_.timeSeparator)) {
      if (!Number(minute, digits)) return false;
      if (Char(settings_.timeSeparator)) {
        if (!Number(second, digits)) return false;
        if (Char(settings_.decimalSeparator) && !Number(ms, digits)) return false;
      }
    }
    if (base < 0) base = AmPm();
    if (base >= 0) {
      // With a marker the hour must be 1 to 12. Hour 12 maps to 0 before the offset is added, so
      // 12 AM is 0 and 12 PM is 12.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += base;
    }
    SkipBlanks();
    return TryEncodeTime(hour, minute, second, ms, out);
  }

 private:
  std::string_view s_;
  const FormatSettings& settings_;
};

// Used when TryStrToDateTime gets currentYear 0.
int CurrentLocalYear() { return DecodeDateTime(NowLocal()).year; }

// ---- Numbers ----

// The decimal digits of |value| as the runtime's extended-precision
// conversion sees them: 18 significant digits; value = 0.digits * 10^exponent.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

DecimalDigits ToDecimalDigits(double value) {
  char buf[64];
  // "%.17e" prints one digit, the point and 17 more digits, 18 significant digits in all.
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
  DecimalDigits d;
  d.digits += buf[0];
  const char* p = buf + 2;
  while (*p != 'e') d.digits += *p++;
  // The printed exponent is for the d.ddd form, so one more gives the 0.ddd form: for 123.456 the
  // exponent becomes 3.
  d.exponent = std::atoi(p + 1) + 1;
  return d;
}

// Rounds the digit string half away from zero, keeping `keep` digits
// (possibly none); a carry out of the first digit raises the exponent.
void RoundDigits(DecimalDigits& d, int keep) {
  // Rounding to a place before the first digit leaves zero.
  if (keep < 0) {
    d.digits = "0";
    d.exponent = 0;
    return;
  }
  if (keep >= static_cast<int>(d.digits.size())) return;
  // Rounds half away from zero: the magnitude rounds up when the first dropped digit is 5 or more.
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      // Reached when all kept digits were nines, or none were kept. For 0.96 keeping one digit,
      // the result is "10" with the exponent raised from 0 to 1, that is 1.0.
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  // Nothing was kept and nothing carried, so the value rounds to zero.
  if (d.digits.empty()) {
    KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // a one-letter literal into an empty string
    d.digits = "0";
    KV_GCC_RESTRICT_FALSE_POSITIVE_END
    d.exponent = 0;
  }
}

bool AllZero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

std::string SpecialFloat(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string FixedText(double value, int decimals, bool grouped, const FormatSettings& settings) {
  if (!std::isfinite(value)) return SpecialFloat(value);
  DecimalDigits d = ToDecimalDigits(value);
  // Zero gets one digit and exponent 1, so the layout below prints a single integer zero.
  if (value == 0) d = {"0", 1};
  // Keeps every integer digit plus `decimals` more. For 0.05 with one decimal this keeps 0 digits
  // (exponent -1 plus 1), rounds up to "1" with exponent 0, and prints 0.1.
  RoundDigits(d, d.exponent + decimals);
  std::string intPart;
  std::string fracPart;
  for (int pos = 0; pos < d.exponent + decimals; ++pos) {
    const char c = pos < static_cast<int>(d.digits.size()) ? d.digits[pos] : '0';
    if (pos < d.exponent) intPart += c;
  }
  for (int pos = d.exponent; pos < d.exponent + decimals; ++pos) {
    // Positions before the first significant digit (negative) and past the stored digits read as
    // zeros.
    const char c = pos >= 0 && pos < static_cast<int>(d.digits.size()) ? d.digits[pos] : '0';
    fracPart += c;
  }
  if (intPart.empty()) intPart = "0";
  // A negative value that rounds to zero prints without a sign: -0.001 with two decimals gives
  // "0.00".
  const bool negative = value < 0 && !(AllZero(intPart) && AllZero(fracPart));
  if (grouped && settings.thousandSeparator != '\0') {
    std::string g;
    const std::size_t n = intPart.size();
    for (std::size_t i = 0; i < n; ++i) {
      // A separator goes before every group of three digits counted from the right. With the
      // Hungarian settings 1234567 becomes "1 234 567".
      if (i > 0 && (n - i) % 3 == 0) g += settings.thousandSeparator;
      g += intPart[i];
    }
    intPart = g;
  }
  std::string out = negative ? "-" : "";
  out += intPart;
  if (decimals > 0) {
    out += settings.decimalSeparator;
    out += fracPart;
  }
  return out;
}

struct Spec {
  // An index of -1 takes the next argument in sequence. A width or precision of -1 means none was
  // given.
  int index = -1;
  bool left = false;
  int width = -1;
  int precision = -1;
  char type = 0;
};

const FormatArg& ArgAt(std::initializer_list<FormatArg> args, int index) {
  // Reading past the given arguments throws instead of formatting.
  if (index < 0 || index >= static_cast<int>(args.size()))
    throw std::invalid_argument("Format: argument missing");
  return *(args.begin() + index);
}

std::string FormatOne(const Spec& spec, const FormatArg& arg, const FormatSettings& settings) {
  const char type = AsciiUpperChar(spec.type);
  auto needs = [&](FormatArg::Kind kind) {
    // The argument kind must match the letter, so %d with a text argument throws.
    if (arg.kind() != kind)
      throw std::invalid_argument(std::string("Format: argument does not fit %") + spec.type);
  };
  switch (type) {
    case 'D': {
      needs(FormatArg::Kind::Integer);
      // A precision pads with zeros behind the sign; without one no padding happens.
      return PadNumber(arg.integer(), spec.precision);
    }
    case 'U': {
      needs(FormatArg::Kind::Integer);
      // Cuts the integer to 32 bits and shows it unsigned, so -1 prints 4294967295.
      std::string s = std::to_string(static_cast<std::uint32_t>(arg.integer()));
      if (static_cast<int>(s.size()) < spec.precision) s.insert(0, spec.precision - s.size(), '0');
      return s;
    }
    case 'X': {
      needs(FormatArg::Kind::Integer);
      char buf[32];
      const long long v = arg.integer();
      // Values in 0 to 0xFFFFFFFF print as up to 8 hex digits. Negative or larger values print all
      // 64 bits, so -1 gives 16 F's.
      if (v >= 0 && v <= 0xFFFFFFFFLL) std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(v));
      else std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
      std::string s = buf;
      if (static_cast<int>(s.size()) < spec.precision) s.insert(0, spec.precision - s.size(), '0');
      return s;
    }
    case 'F':
    case 'N': {
      needs(FormatArg::Kind::Float);
      // Decimals default to 2 and are capped at 18. N adds thousand separators and F does not.
      const int decimals = spec.precision < 0 ? 2 : (spec.precision > 18 ? 18 : spec.precision);
      return FixedText(arg.floating(), decimals, type == 'N', settings);
    }
    case 'S': {
      needs(FormatArg::Kind::Text);
      const std::string& t = arg.text();
      // A precision cuts the text to that many bytes.
      return spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < t.size()
                 ? t.substr(0, spec.precision)
                 : t;
    }
    default:
      throw std::invalid_argument(std::string("Format: unknown type %") + spec.type);
  }
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, DateTime& out) {
  // Checks every field, including the day against its month, so February 29 passes only in leap
  // years.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  // Counts days from 1899-12-30, so 1900-01-01 gives 2.0.
  out = static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffset);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, DateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return false;
  // 12:00 gives 43200000 ms, which is 0.5 of a day.
  const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  out = static_cast<double>(ms) / kMsPerDay;
  return true;
}

bool TryEncodeDateTime(const DateTimeParts& p, DateTime& out) {
  DateTime date = 0;
  DateTime time = 0;
  if (!TryEncodeDate(p.year, p.month, p.day, date) ||
      !TryEncodeTime(p.hour, p.minute, p.second, p.millisecond, time))
    return false;
  // For a date before the zero day the time is subtracted, matching SplitDateTime's
  // forward-counting fraction. So 1899-12-29 06:00 is -1.25.
  out = date >= 0 ? date + time : date - time;
  return true;
}

DateTimeParts DecodeDateTime(DateTime value) {
  long long days = 0;
  long long ms = 0;
  SplitDateTime(value, days, ms);
  DateTimeParts p;
  CivilFromDays(days + kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

int DayOfWeek(DateTime value) {
  long long days = 0;
  long long ms = 0;
  SplitDateTime(value, days, ms);
  // 1 is Sunday and 7 is Saturday; the zero day 1899-12-30 gives 7.
  return static_cast<int>(((days + kEpochOffset + 4) % 7 + 7) % 7) + 1;
}

bool TryDosDateTimeToDateTime(std::uint32_t dos, DateTime& out) {
  // The high 16 bits hold the date and the low 16 bits hold the time.
  const int date = static_cast<int>(dos >> 16);
  const int time = static_cast<int>(dos & 0xFFFF);
  // The date holds years since 1980 from bit 9, the month in bits 5-8 and the day in bits 0-4. The
  // time holds the hour from bit 11, the minute in bits 5-10 and halved seconds in bits 0-4. A
  // zero month or day fails in TryEncodeDate.
  return TryEncodeDateTime({(date >> 9) + 1980, (date >> 5) & 15, date & 31, time >> 11,
                            (time >> 5) & 63, (time & 31) * 2, 0},
                           out);
}

bool TryPackDosDateTime(const DateTimeParts& moment, std::uint32_t& dos) {
  // Seven bits of years after 1980 reach 2107. The other fields are not checked and must already
  // be valid. An odd second loses one: 59 packs as 29 and reads back as 58.
  if (moment.year < 1980 || moment.year > 2107) return false;
  const std::uint32_t date = (static_cast<std::uint32_t>(moment.year - 1980) << 9) |
                             (static_cast<std::uint32_t>(moment.month) << 5) | static_cast<std::uint32_t>(moment.day);
  const std::uint32_t time = (static_cast<std::uint32_t>(moment.hour) << 11) |
                             (static_cast<std::uint32_t>(moment.minute) << 5) |
                             static_cast<std::uint32_t>(moment.second / 2);
  dos = (date << 16) | time;
  return true;
}

const FormatSettings& HungarianFormatSettings() {
  // Built on the first call; C++ initializes a function-local static once, even when several
  // threads call.
  static const FormatSettings settings = [] {
    FormatSettings s;
    s.currencyString = "Ft";
    s.currencyFormat = 0;
    s.negCurrFormat = 1;
    s.thousandSeparator = ' ';
    s.decimalSeparator = '.';
    s.dateSeparator = '.';
    s.timeSeparator = ':';
    s.shortDateFormat = "yyyy.MM.dd";
    s.longDateFormat = "yyyy MMMM dd, dddd";
    s.timeAMString = "de";
    s.timePMString = "du";
    s.shortTimeFormat = "hh:mm";
    s.longTimeFormat = "hh:mm:ss";
    s.shortMonthNames = {"jan.", "febr.", "márc.", "ápr.", "máj.", "jún.",
                         "júl.", "aug.", "szept.", "okt.", "nov.", "dec."};
    s.longMonthNames = {"Január", "Február", "Március",   "Április", "Május",    "Június",
                        "Július", "Augusztus", "Szeptember", "Október", "November", "December"};
    // Day names start with Sunday, matching the writer's day-of-week index 0.
    s.shortDayNames = {"Vas", "Hét", "Kedd", "Szer", "Csüt", "Pén", "Szom"};
    s.longDayNames = {"Vasárnap", "Hétfô", "Kedd", "Szerda", "Csütörtök", "Péntek", "Szombat"};
    return s;
  }();
  return settings;
}

const FormatSettings& DefaultFormatSettings() {
  static const FormatSettings settings = [] {
    FormatSettings s;
    KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // a one-letter literal into an empty string
    s.currencyString = "$";
    KV_GCC_RESTRICT_FALSE_POSITIVE_END
    s.thousandSeparator = ',';
    s.decimalSeparator = '.';
    s.dateSeparator = '/';
    s.timeSeparator = ':';
    s.shortDateFormat = "M/d/yyyy";
    s.longDateFormat = "dddd, MMMM d, yyyy";
    s.timeAMString = "AM";
    s.timePMString = "PM";
    s.shortTimeFormat = "h:mm AMPM";
    s.longTimeFormat = "h:mm:ss AMPM";
    s.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                      "Saturday"};
    return s;
  }();
  return settings;
}

std::string FormatDateTime(std::string_view format, DateTime value,
                           const FormatSettings& settings) {
  DateTimeWriter w(value, settings);
  // An empty format means "C": the short date and, for a nonzero time, the long time.
  w.Append(format.empty() ? std::string_view("C") : format, 0);
  return w.Take();
}

std::string DateTimeToStr(DateTime value, const FormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}

bool TryStrToDateTime(std::string_view text, DateTime& out, const FormatSettings& settings,
                      int currentYear) {
  // Zero asks for the current local year, which fills a missing year and places a two-digit one.
  if (currentYear == 0) currentYear = CurrentLocalYear();
  DateTimeScanner scan(text, settings);
  DateTime date = 0;
  DateTime time = 0;
  // First tries a date with an optional time after it, which must consume the whole text. Only
  // then does it read the whole text as a time alone, whose date part is the zero day.
  if (scan.Date(date, currentYear) && (scan.AtEnd() || (scan.Time(time) && scan.AtEnd()))) {
    out = date >= 0 ? date + time : date - time;
    return true;
  }
  DateTimeScanner timeOnly(text, settings);
  if (timeOnly.Time(time) && timeOnly.AtEnd()) {
    out = time;
    return true;
  }
  return false;
}

std::string Format(std::string_view format, std::initializer_list<FormatArg> args,
                   const FormatSettings& settings) {
  std::string out;
  int next = 0;
  std::size_t i = 0;
  auto readNumber = [&](int& n) {
    // Returns false when no digit is present, leaving `n` unchanged. A value above 100000 throws.
    if (i >= format.size() || format[i] < '0' || format[i] > '9') return false;
    n = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      n = n * 10 + (format[i] - '0');
      if (n > 100000) throw std::invalid_argument("Format: number too large");
      ++i;
    }
    return true;
  };
  while (i < format.size()) {
    const char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    // "%%" writes one percent sign.
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Spec spec;
    int n = 0;
    const std::size_t numberStart = i;
    // A number followed by ':' is an argument index. Otherwise the scan goes back and the same
    // digits are read again as the width.
    if (readNumber(n)) {
      if (i < format.size() && format[i] == ':') {
        spec.index = n;
        ++i;
      } else {
        i = numberStart;
      }
    }
    if (i < format.size() && format[i] == '-') {
      spec.left = true;
      ++i;
    }
    readNumber(spec.width);
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A point without digits means precision 0.
      if (!readNumber(spec.precision)) spec.precision = 0;
    }
    if (i >= format.size()) throw std::invalid_argument("Format: incomplete specifier");
    spec.type = format[i++];
    // An index also moves the sequence, so "%1:s %s" uses arguments 1 and 2.
    if (spec.index >= 0) next = spec.index;
    std::string piece = FormatOne(spec, ArgAt(args, next++), settings);
    // Width pads with blanks, on the left unless '-' was given. A longer piece is never cut.
    if (spec.width > static_cast<int>(piece.size())) {
      const std::string pad(spec.width - piece.size(), ' ');
      piece = spec.left ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}

std::string FloatToStr(double value, const FormatSettings& settings) {
  if (!std::isfinite(value)) return SpecialFloat(value);
  // Zero is written as "0" without going through the digit string.
  if (value == 0) return "0";
  constexpr int kPrecision = 15;
  DecimalDigits d = ToDecimalDigits(value);
  // Keeps 15 significant digits and then drops trailing zeros, so 0.1 prints as "0.1", not its
  // 18-digit expansion.
  RoundDigits(d, kPrecision);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  if (AllZero(d.digits)) return "0";
  std::string out = value < 0 ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  // Uses the scientific form beyond 15 integer digits or below 0.001. So 1e20 gives "1E20", 0.0001
  // stays "0.0001" (exponent -3), and 0.00001 gives "1E-5".
  if (d.exponent > kPrecision || d.exponent < -3) {
    out += d.digits[0];
    if (n > 1) {
      out += settings.decimalSeparator;
      out.append(d.digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(d.exponent - 1);
    return out;
  }
  // Below 1 the text is a zero, the separator and -exponent zeros before the digits, so 0.0123
  // prints as "0.0123".
  if (d.exponent <= 0) {
    out += '0';
    out += settings.decimalSeparator;
    out.append(-d.exponent, '0');
    out += d.digits;
    return out;
  }
  // A whole number gets zeros for the missing places: 123000 has digits "123" and exponent 6.
  if (n <= d.exponent) {
    out += d.digits;
    out.append(d.exponent - n, '0');
    return out;
  }
  out.append(d.digits, 0, d.exponent);
  out += settings.decimalSeparator;
  out.append(d.digits, d.exponent, std::string::npos);
  return out;
}

namespace {

// The runtime's integer reading for a width of 32 or 64 bits: decimal within
// the signed range, or "$" and hex digits that fit the width's bits (taken
// as signed, so "$FFFFFFFF" is -1 in 32 bits).
bool TryStrToIntOfWidth(std::string_view text, int bits, std::int64_t& out) {
  // mask keeps the width's bits, and the largest value is half of it: 2147483647 for 32 bits.
  const std::uint64_t mask = bits == 64 ? ~0ULL : (1ULL << bits) - 1;
  const std::uint64_t positiveLimit = mask >> 1;  // the largest value
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // Leading blanks and one sign after them are allowed, but trailing blanks make the text invalid.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i >= text.size()) return false;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
      const char c = AsciiUpperChar(text[i]);
      int digit = 0;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      // Rejects a digit that would shift bits out of the width, so in 32 bits "$100000000" fails
      // at its ninth digit.
      if (v > (mask >> 4)) return false;
      v = v * 16 + static_cast<std::uint64_t>(digit);
    }
    // A minus before "$" negates within the width, so "-$1" is -1.
    if (negative) v = (0 - v) & mask;
    // Two's complement within the width.
    out = v > positiveLimit ? -static_cast<std::int64_t>(mask - v) - 1 : static_cast<std::int64_t>(v);
    return true;
  }
  if (i >= text.size()) return false;
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // Allows magnitudes up to one past the largest value so the lowest value can be read. In 32
    // bits "-2147483648" passes, and "2147483648" then fails the positive check.
    if (v > (positiveLimit + 1 - digit) / 10) return false;  // beyond the magnitude of the lowest value
    v = v * 10 + digit;
  }
  if (!negative && v > positiveLimit) return false;
  out = negative ? (v == positiveLimit + 1 ? -static_cast<std::int64_t>(positiveLimit) - 1
                                           : -static_cast<std::int64_t>(v))
                 : static_cast<std::int64_t>(v);
  return true;
}

}  // namespace

bool TryStrToInt(std::string_view text, int& out) {
  std::int64_t v = 0;
  if (!TryStrToIntOfWidth(text, 32, v)) return false;
  // The value fits an int because the 32-bit reading already bounds v.
  out = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(std::string_view text, std::int64_t& out) { return TryStrToIntOfWidth(text, 64, out); }

std::int64_t StrToInt64Def(std::string_view text, std::int64_t fallback) {
  std::int64_t v = 0;
  // Any invalid or out-of-range text gives the fallback.
  return TryStrToInt64(text, v) ? v : fallback;
}

int StrToIntDef(std::string_view text, int fallback) {
  int v = 0;
  return TryStrToInt(text, v) ? v : fallback;
}

}  // namespace kv::delphi
