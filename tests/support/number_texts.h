// Generated number texts for the differential tests of the C-locale readers
// against the C library: decimal and hexadecimal numbers with every sign and
// exponent form, partial forms, the edges of the double range, long
// mantissas, infinities and NaNs in any letter case, white space and what
// may follow a number. A fixed seed gives the same texts on every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace tarvi::test {

class NumberTexts {
 public:
  explicit NumberTexts(std::uint64_t seed) : state(seed) {}

  // splitmix64: the same sequence on every platform and library.
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return next() % n; }
  bool chance(int percent) { return below(100) < std::size_t(percent); }
  char pick(std::string_view from) { return from[below(from.size())]; }

  // One text for strtod: white space, a sign, a body and what follows it,
  // sometimes cut short at any character.
  std::string number() {
    std::string text = space() + sign() + body() + tail();
    if (chance(15)) text.resize(below(text.size() + 1));
    return text;
  }

  // Optional white space of the C locale, now and then a byte that is white
  // space in no C locale.
  std::string space() {
    std::string text;
    if (chance(60)) return text;
    for (std::size_t n = 1 + below(3); n > 0; --n)
      text += chance(95) ? pick(" \t\n\v\f\r") : pick("\xa0\x1c\x85");
    return text;
  }

  // Mostly none or one, now and then two, which is no number.
  std::string sign() {
    static constexpr const char* signs[] = {"", "", "", "+", "-", "-"};
    static constexpr const char* twice[] = {"+-", "-+", "--", "++"};
    if (chance(8)) return twice[below(std::size(twice))];
    return signs[below(std::size(signs))];
  }

  std::string body() {
    switch (below(11)) {
      case 0:
      case 1:
        return decimal();
      case 2:
      case 3:
        return hexadecimal();
      case 4:
        return word();
      case 5:
        return edgeOfRange();
      case 6:
        return longMantissa();
      case 7:
        return scrambled();
      case 8:
        return hexadecimalAtTheEdges();
      default:
        return chance(50) ? decimal() : hexadecimal();
    }
  }

  // What follows a number: nothing or a character that may or may not
  // continue it.
  std::string tail() {
    if (chance(50)) return "";
    std::string text(1, pick("0123456789aAeEfFpPxX.,+-()_ }i"));
    if (chance(30)) text += pick("0123456789eEpP+-.");
    return text;
  }

  std::string digits(std::size_t count, bool hex) {
    std::string text;
    for (; count > 0; --count)
      text += hex ? pick("0123456789abcdefABCDEF") : pick("0123456789");
    return text;
  }

  std::size_t shortCount() {
    switch (below(6)) {
      case 0:
        return 0;
      case 1:
        return 1;
      case 2:
        return below(4);
      case 3:
        return below(20);
      default:
        return below(8);
    }
  }

  std::string zeros() { return chance(25) ? std::string(below(6), '0') : ""; }

  // The letter, a sign or signs, and digits: every form, partial ones too.
  std::string exponent(bool hex) {
    static constexpr const char* signs[] = {"",   "",   "+",  "-", "-",
                                            "+-", "-+", "++", "--"};
    std::string text(1, hex ? pick("pP") : pick("eE"));
    text += signs[below(std::size(signs))];
    if (chance(10)) return text;  // no digits
    text += zeros();
    if (chance(8))
      return text + digits(10 + below(15), false);  // far out of range
    const long limit = hex ? 1200 : 400;
    text += std::to_string(static_cast<long>(below(limit + 1)));
    return text;
  }

  std::string decimal() {
    std::string text = zeros() + digits(shortCount(), false);
    if (chance(60)) text += '.';
    if (chance(30)) text += std::string(below(30), '0');
    text += digits(shortCount(), false);
    if (chance(50)) text += exponent(false);
    return text;
  }

  std::string hexadecimal() {
    std::string text = chance(70) ? "0x" : "0X";
    text += zeros() + digits(shortCount(), true);
    if (chance(50)) text += '.';
    if (chance(20)) text += std::string(below(20), '0');
    text += digits(shortCount(), true);
    if (chance(65)) text += exponent(true);
    return text;
  }

  // More hexadecimal digits than a double holds, many of them zeros, with
  // an exponent that puts the number about the smallest subnormal, the
  // smallest normal or the largest double.
  std::string hexadecimalAtTheEdges() {
    const std::size_t count = 13 + below(6);
    std::string text = "0x";
    for (std::size_t i = 0; i < count; ++i)
      text += chance(45) ? '0' : pick("123456789abcdef8");
    if (text[2] == '0') text[2] = '1';
    static constexpr long edges[] = {-1075, -1074, -1060, -1040,
                                     -1023, -1022, 1023,  1024};
    const long leading = edges[below(std::size(edges))] - 4 + long(below(9));
    const long exponent = leading - 4 * (long(count) - 1);
    const std::size_t point = chance(50) ? 2 + below(count + 1) : text.size();
    const long shift = 4 * long(text.size() - point);
    text.insert(point, 1, '.');
    return text + "p" + std::to_string(exponent + shift);
  }

  // Infinities and NaNs, whole, cut or misspelt, in any letter case, and
  // NaNs with n-char-sequences of every kind.
  std::string word() {
    static constexpr const char* words[] = {
        "inf",       "infinity", "infinit", "infin", "infi", "in",
        "i",         "nan",      "na",      "n",     "nan(", "nan()",
        "infinityy", "nfinity",  "nana",    "inff"};
    std::string text = words[below(std::size(words))];
    if (text.starts_with("nan") && chance(60)) text = "nan(" + sequence();
    for (char& c : text)
      if (chance(40) && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
  }

  std::string sequence() {
    std::string text;
    switch (below(8)) {
      case 0:
        text = std::to_string(next() >> below(64));
        break;
      case 1:
        text = "0x" + digits(below(20), true);
        break;
      case 2:
        text = "0" + std::to_string(next() % 077777777);
        break;
      case 3:  // beyond 2^64
        text = "1" + digits(20 + below(5), false);
        break;
      case 4:
        text = "0X" + digits(16 + below(3), true);
        break;
      default:
        for (std::size_t n = below(8); n > 0; --n)
          text += pick("0123456789abcxyzXYZ_089");
    }
    if (chance(85))
      text += ')';
    else if (chance(50))
      text += pick(" -+.(");
    return text;
  }

  // Doubles at and near the ends of their range, subnormals among them,
  // and the exact midpoints between neighbours, written with too few or
  // enough digits, in decimal and in hexadecimal.
  std::string edgeOfRange() {
    const double value = edgeValue();
    char text[1400];
    if (chance(30)) {
      const double neighbour =
          std::nextafter(value, std::numeric_limits<double>::infinity());
      const long double midpoint =
          (static_cast<long double>(value) + neighbour) / 2;
      if (chance(30))
        std::snprintf(text, sizeof text, "%La", midpoint);
      else
        std::snprintf(text, sizeof text, "%.*Le", precision(), midpoint);
    } else if (chance(30)) {
      std::snprintf(text, sizeof text, "%a", value);
    } else {
      std::snprintf(text, sizeof text, "%.*e", precision(), value);
    }
    std::string written = text;
    // A last digit far behind the others lifts an exact midpoint above it.
    const std::size_t letter = written.find_last_of("ep");
    if (chance(30) && letter != std::string::npos)
      written.insert(letter, std::string(below(3), '0') + pick("123456789"));
    return written;
  }

  int precision() {
    static constexpr int precisions[] = {0,   5,   14,  15,  16,  17,
                                         18,  20,  25,  40,  100, 400,
                                         760, 766, 767, 768, 800, 1100};
    return precisions[below(std::size(precisions))];
  }

  double edgeValue() {
    constexpr std::uint64_t maxBits = 0x7FEFFFFFFFFFFFFFu;
    constexpr std::uint64_t minNormal = 0x0010000000000000u;
    std::uint64_t bits = 0;
    switch (below(6)) {
      case 0:  // subnormal
        bits = 1 + next() % (minNormal - 1);
        break;
      case 1:  // the smallest subnormals
        bits = 1 + below(8);
        break;
      case 2:  // about the smallest normal
        bits = minNormal - 4 + below(8);
        break;
      case 3:  // the largest
        bits = maxBits - below(8);
        break;
      default:
        bits = next() % (maxBits + 1);
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // Many digits: a long integer part, a long run of zeros before or after
  // the significant digits, a last digit that decides the rounding.
  std::string longMantissa() {
    const bool hex = chance(40);
    std::string text = hex ? "0x" : "";
    const std::size_t length = chance(20) ? 700 + below(600) : below(120);
    if (chance(50)) {
      text += digits(length, hex);
    } else {
      text += digits(1 + below(3), hex) + std::string(length, '0');
      text += chance(50) ? "1" : "";
    }
    if (chance(40)) {
      text.insert(hex ? 2 + below(text.size() - 1) : below(text.size() + 1), 1,
                  '.');
    }
    if (chance(40))
      text = (hex ? "0x0." : "0.") + std::string(length, '0') +
             digits(1 + below(20), hex);
    if (chance(70)) text += exponent(hex);
    return text;
  }

  // A few characters that numbers are made of, in any order.
  std::string scrambled() {
    std::string text;
    for (std::size_t n = below(10); n > 0; --n)
      text += pick("0123456789aAbBdDeEfFiInNpPtTyYxX.+-()_ ");
    return text;
  }

 private:
  std::uint64_t state;
};

// The text with its bytes outside printable ASCII escaped, and cut short.
inline std::string shown(std::string_view text) {
  std::string shown;
  for (const char c : text.substr(0, 120)) {
    if (c >= ' ' && c <= '~' && c != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x",
                    static_cast<unsigned char>(c));
      shown += escaped;
    }
  }
  return text.size() > 120
             ? shown + "... (" + std::to_string(text.size()) + " characters)"
             : shown;
}

}  // namespace tarvi::test
