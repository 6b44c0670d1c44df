#pragma once
// Dates in the device's local calendar, and the stored form year * 10000 + month * 100 + day
// (20240315 for 15 March 2024).
#include <functional>
#include <optional>

namespace dusk {

struct LocalDate {
  int year = 1970;
  int month = 1;  // 1 .. 12
  int day = 1;    // 1 .. 31
  bool operator==(const LocalDate&) const = default;
};

// Today, by the device's clock and time zone.
LocalDate TodayInLocalCalendar();
using LocalCalendar = std::function<LocalDate()>;

int ToDateNumber(const LocalDate& date);
// The date a stored number names, or nothing when it names no real date (20240230, 0, -5).
std::optional<LocalDate> FromDateNumber(int number);
// Whole days from `from` to `to`, both taken at midnight; negative when `to` comes first.
int DaysBetween(const LocalDate& from, const LocalDate& to);

}  // namespace dusk
