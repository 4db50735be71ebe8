/*
 * Turns a system time into the packed date and time of a directory entry, clamping years outside
 * the range before anything is packed.
 */
#include "drive/fat/dos_time.h"

namespace diskcat::fat {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

std::uint16_t PackDate(int year, int month, int day) {
  // The year offset has seven bits, 0 to 127; 1980-01-01 packs to 0021h.
  return static_cast<std::uint16_t>(((year - kFirstYear) << 9) | (month << 5) | day);
}

std::uint16_t PackTime(int hour, int minute, int second) {
  // Halving drops odd seconds: 59 is stored as 29, which reads back as 58.
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

}  // namespace

DosTimestamp DosTimestampOf(std::time_t when) {
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return {PackDate(kFirstYear, 1, 1), 0};
  const int year = local.tm_year + 1900;
  if (year < kFirstYear) return {PackDate(kFirstYear, 1, 1), 0};
  if (year > kLastYear) return {PackDate(kLastYear, 12, 31), PackTime(23, 59, 58)};
  // A leap second (tm_sec 60) is the last step of its minute.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return {PackDate(year, local.tm_mon + 1, local.tm_mday), PackTime(local.tm_hour, local.tm_min, second)};
}

}  // namespace diskcat::fat
