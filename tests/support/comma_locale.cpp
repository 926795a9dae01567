/*
 * Tries the candidate locale names in turn and keeps the first one that the C library accepts and
 * that uses a comma decimal point; otherwise, and again on destruction, the whole locale returns
 * to "C".
 */
#include "tests/support/comma_locale.h"

#include <clocale>
#include <cstring>

namespace tarvi::test {

namespace {

// glibc's names, then the C runtime's on Windows.
constexpr const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8",
                                      "German_Germany.1252", "German"};

bool commaSeparates() {
  return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

}  // namespace

CommaLocale::CommaLocale() {
  for (const char* name : candidates) {
    if (std::setlocale(LC_ALL, name) != nullptr && commaSeparates()) {
      active_ = true;
      return;
    }
  }
  // A candidate may have been accepted without a comma separator, so the locale is reset rather
  // than left as it is.
  std::setlocale(LC_ALL, "C");
}

CommaLocale::~CommaLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace tarvi::test
