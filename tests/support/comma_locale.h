// Switches the process's C-library locale to one that writes and reads a
// comma as decimal separator, for the life of the object, and back to "C"
// afterwards. Where the system has no such locale, active() is false.
// On Linux, ctest compiles de_DE.UTF-8 into the build tree for the tests
// that ask for it (tarvi_uses_comma_locale).
#pragma once

namespace tarvi::test {

class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
};

inline constexpr char noCommaLocale[] =
    "no locale with a comma as decimal separator: on Linux run through ctest, "
    "which builds de_DE.UTF-8 with localedef into LOCPATH";

}  // namespace tarvi::test
