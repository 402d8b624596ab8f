/*
 * Formats dates and times from Windows-style pictures and answers a few locale queries for the
 * sandbox. Format walks the picture, copying quoted text and handing each run of one repeated
 * character to a field callback. The date and time pictures supply callbacks for their letters.
 * Anything a callback declines is copied as it stands. Day, month and language names are English.
 */
#include "sandbox/locale_format.h"

#include <cstdio>

#include "platform/system_info.h"

namespace qm::platform::sandbox {

namespace {

constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// Pads with leading zeros to at least `digits` characters but never cuts: Number(7, 2) is "07",
// while Number(2024, 2) stays "2024".
std::string Number(int value, size_t digits) {
  std::string text = std::to_string(value);
  while (text.size() < digits) text.insert(text.begin(), '0');
  return text;
}

// Walks a picture: quoted text is copied, a run of one letter goes to
// `field(letter, count)`, anything else is copied.
template <typename Field>
std::string Format(std::string_view picture, Field field) {
  std::string out;
  size_t i = 0;
  while (i < picture.size()) {
    char c = picture[i];
    if (c == '\'') {
      ++i;
      while (i < picture.size()) {
        if (picture[i] == '\'') {
          if (i + 1 < picture.size() && picture[i + 1] == '\'') {
            out += '\'';  // '' inside quotes is one quote
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += picture[i++];
      }
      continue;
    }
    // Counts the run of identical characters, letters or not: in "dd/MM" the runs are "dd", "/"
    // and "MM".
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    // A declined run, such as "/" or an unknown letter, goes to the output unchanged.
    if (!field(out, c, run)) out.append(picture.substr(i, run));
    i += run;
  }
  return out;
}

}  // namespace

std::string FormatDatePicture(std::string_view picture, const LocalTime& t) {
  // An out-of-range weekday or month falls back to Sunday or January for the name tables. The
  // numeric day and month fields still print the raw values.
  int weekday = t.dayOfWeek >= 0 && t.dayOfWeek < 7 ? t.dayOfWeek : 0;
  int month = t.month >= 1 && t.month <= 12 ? t.month - 1 : 0;
  return Format(picture, [&](std::string& out, char c, size_t run) {
    switch (c) {
      case 'd':
        if (run >= 4) {
          out += kDays[weekday];
        } else if (run == 3) {
          out += std::string(kDays[weekday]).substr(0, 3);
        } else {
          out += Number(t.day, run);
        }
        return true;
      case 'M':
        if (run >= 4) {
          out += kMonths[month];
        } else if (run == 3) {
          out += std::string(kMonths[month]).substr(0, 3);
        } else {
          out += Number(t.month, run);
        }
        return true;
      case 'y':
        // "y" is the last digit, "yy" the last two, longer runs the whole year.
        out += run >= 3 ? Number(t.year, 4) : Number(t.year % (run == 1 ? 10 : 100), run);
        return true;
      case 'g':
        return true;  // the era: nothing for the Gregorian calendar
      default:
        return false;
    }
  });
}

std::string FormatTimePicture(std::string_view picture, const LocalTime& t, std::string_view am,
                              std::string_view pm) {
  std::string_view designator = t.hour < 12 ? am : pm;
  return Format(picture, [&](std::string& out, char c, size_t run) {
    // Runs longer than two still mean two digits, so "hhh" prints like "hh".
    size_t digits = run >= 2 ? 2 : 1;
    switch (c) {
      case 'h':
        // Twelve-hour clock: hour 0 prints 12, and hour 13 prints 1.
        out += Number(t.hour % 12 == 0 ? 12 : t.hour % 12, digits);
        return true;
      case 'H':
        out += Number(t.hour, digits);
        return true;
      case 'm':
        out += Number(t.minute, digits);
        return true;
      case 's':
        out += Number(t.second, digits);
        return true;
      case 't':
        // "tt" gives the whole designator and "t" only its first character; an empty designator
        // gives nothing.
        out += run >= 2 ? designator : designator.substr(0, 1);
        return true;
      default:
        return false;
    }
  });
}

namespace {

struct PrimaryLanguage {
  uint32_t id;
  const char* name;
};

// The primary languages by the low ten bits of a language id.
constexpr PrimaryLanguage kPrimaryLanguages[] = {
    {0x01, "Arabic"},     {0x02, "Bulgarian"},  {0x03, "Catalan"},    {0x04, "Chinese"},
    {0x05, "Czech"},      {0x06, "Danish"},     {0x07, "German"},     {0x08, "Greek"},
    {0x09, "English"},    {0x0A, "Spanish"},    {0x0B, "Finnish"},    {0x0C, "French"},
    {0x0D, "Hebrew"},     {0x0E, "Hungarian"},  {0x0F, "Icelandic"},  {0x10, "Italian"},
    {0x11, "Japanese"},   {0x12, "Korean"},     {0x13, "Dutch"},      {0x14, "Norwegian"},
    {0x15, "Polish"},     {0x16, "Portuguese"}, {0x18, "Romanian"},   {0x19, "Russian"},
    {0x1A, "Croatian"},   {0x1B, "Slovak"},     {0x1C, "Albanian"},   {0x1D, "Swedish"},
    {0x1E, "Thai"},       {0x1F, "Turkish"},    {0x22, "Ukrainian"},  {0x24, "Slovenian"},
    {0x25, "Estonian"},   {0x26, "Latvian"},    {0x27, "Lithuanian"}, {0x2A, "Vietnamese"},
    {0x2D, "Basque"},
};

}  // namespace

std::optional<std::string> LocaleInfoOf(uint32_t localeId, uint32_t item) {
  // Only the low 16 bits are the language id. For 0x0409 the language item is "0409" in lowercase
  // hex. The English name is found by 0x0409 & 0x3FF = 0x09, which is "English".
  const uint32_t language = localeId & 0xFFFF;
  switch (item) {
    case kLocaleLanguage:
    case kLocaleDefaultLanguage: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04x", language);
      return hex;
    }
    case kLocaleEnglishLanguage:
      for (const auto& primary : kPrimaryLanguages) {
        if (primary.id == (language & 0x3FF)) return primary.name;
      }
      // A primary language missing from the table, such as 0x17, gives no answer, as does any
      // other item.
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace qm::platform::sandbox
