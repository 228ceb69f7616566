/*
 * Converts local date and time fields to and from the system clock, fixed-format text and file
 * modification times, and moves them by seconds. The clock and file functions use the C library
 * and so follow the system's time zone, while AddSeconds is pure calendar arithmetic without one.
 */
#include "platform/local_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>

#include "platform/files.h"

namespace {

using namespace std::chrono;

// Counts the fields as if they were UTC, so a daylight saving change never shifts the result.
sys_seconds ToSeconds(const LocalTime& t) {
    sys_days date{year{t.year} / t.month / t.day};
    return date + hours{t.hour} + minutes{t.minute} + seconds{t.second};
}

// Does not check the text's length: the caller must have done so. `out` is written only when all
// characters are digits.
bool Digits(std::string_view text, size_t at, size_t count, int* out) {
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *out = v;
    return true;
}

}  // namespace

LocalTime RealLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t)) return LocalTime{};
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

bool ParseLocalTime(std::string_view text, LocalTime* out) {
    // The length test comes first, which keeps the fixed positions here and in the Digits calls
    // inside the text.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return false;
    LocalTime t;
    if (!Digits(text, 0, 4, &t.year) || !Digits(text, 5, 2, &t.month) || !Digits(text, 8, 2, &t.day) ||
        !Digits(text, 11, 2, &t.hour) || !Digits(text, 14, 2, &t.minute) || !Digits(text, 17, 2, &t.second))
        return false;
    // The calendar check knows leap years: 2024-02-29 passes, 2023-02-29 does not.
    if (!year_month_day{year{t.year} / t.month / t.day}.ok() || t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    *out = t;
    return true;
}

LocalTime AddSeconds(const LocalTime& t, int64_t secondsLater) {
    sys_seconds s = ToSeconds(t) + seconds{secondsLater};
    // Splits off whole days, rounding down, so the remainder is a time of day even before 1970.
    // 2024-02-28 23:59:50 plus 20 seconds gives 2024-02-29 00:00:10.
    sys_days date = floor<days>(s);
    year_month_day ymd{date};
    hh_mm_ss clock{s - date};
    return LocalTime{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                     int(clock.hours().count()), int(clock.minutes().count()), int(clock.seconds().count())};
}

bool FileLocalTime(std::string_view name, LocalTime* out) {
    struct stat st;
    if (::stat(ResolvePath(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::tm t{};
    if (!localtime_r(&st.st_mtime, &t)) return false;
    *out = LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    return true;
}

bool SetFileLocalTime(std::string_view name, const LocalTime& local) {
    std::tm t{};
    t.tm_year = local.year - 1900;
    t.tm_mon = local.month - 1;
    t.tm_mday = local.day;
    t.tm_hour = local.hour;
    t.tm_min = local.minute;
    t.tm_sec = local.second;
    // Negative lets mktime work out whether daylight saving applies on that date.
    t.tm_isdst = -1;
    std::time_t when = std::mktime(&t);
    if (when == std::time_t(-1)) return false;
    // Access and modification time both get the new value, with no fraction of a second.
    struct timespec times[2] = {{when, 0}, {when, 0}};
    return ::utimensat(AT_FDCWD, ResolvePath(name).c_str(), times, 0) == 0;
}
