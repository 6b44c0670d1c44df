/*
 * Turns the device's clock into a plain date, packs dates into numbers and counts days between
 * them. std::chrono's civil calendar does the validation and the day arithmetic.
 */
#include "flow/launch/local_calendar.h"

#include <chrono>
#include <ctime>

namespace dusk {

namespace {

std::chrono::year_month_day Civil(const LocalDate& date) {
  return std::chrono::year_month_day{std::chrono::year{date.year},
                                     std::chrono::month{static_cast<unsigned>(date.month)},
                                     std::chrono::day{static_cast<unsigned>(date.day)}};
}

}  // namespace

LocalDate TodayInLocalCalendar() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int ToDateNumber(const LocalDate& date) { return date.year * 10000 + date.month * 100 + date.day; }

std::optional<LocalDate> FromDateNumber(int number) {
  const int year = number / 10000;
  // For 20240315 this is 202403 - 202400 = 3.
  const int month = number / 100 - year * 100;
  const int day = number % 100;
  const LocalDate date{year, month, day};
  // The range checks come first, so no negative month or day reaches the unsigned casts in Civil;
  // ok() then rejects days the month lacks.
  if (year < 1 || month < 1 || month > 12 || day < 1 || !Civil(date).ok()) return std::nullopt;
  return date;
}

int DaysBetween(const LocalDate& from, const LocalDate& to) {
  // Civil days, not hours over 24: a change to or from summer time never makes a day 23 hours.
  const std::chrono::sys_days a{Civil(from)};
  const std::chrono::sys_days b{Civil(to)};
  return static_cast<int>((b - a).count());
}

}  // namespace dusk
