/*
 * Converts between doubles and the till's German number texts. The formatters print with snprintf
 * and swap the decimal point for a comma. The parsers rebuild an accepted text in C form, with a
 * point for the comma, and leave the conversion to strtod or to plain digit arithmetic. The
 * remaining helpers pad and split texts for printing.
 */
#include "format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

namespace tl {

namespace {

std::string_view trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string format_amount(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string s = buf;
    if (s == "-0.00") s = "0.00";
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string format_quantity(double value) {
    std::string s = format_amount(value);
    // Works on the rounded text, so 2.004 prints "2,00" and then shows as "2".
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, ",00") == 0) s.resize(s.size() - 3);
    return s;
}

std::string format_whole(double value) {
    char buf[64];
    // std::round takes halves away from zero, so -2.5 gives "-3", unlike round_half_even.
    std::snprintf(buf, sizeof buf, "%.0f", std::round(value));
    std::string s = buf;
    // A value such as -0.4 rounds to negative zero and would otherwise print "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string format_number(double value) {
    char buf[64];
    // %.15g drops trailing zeros and switches to exponent form for large values: 1e20 gives
    // "1e+20".
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::optional<double> parse_number(std::string_view text) {
    std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    std::string s;
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-') s += t[i++];
    // At least one digit is needed before or after the comma, so ",5" and "3," are accepted but
    // "," and "-" are not.
    bool digits = false;
    while (i < t.size() && is_digit(t[i])) { s += t[i++]; digits = true; }
    if (i < t.size() && t[i] == ',') {
        s += '.';
        ++i;
        while (i < t.size() && is_digit(t[i])) { s += t[i++]; digits = true; }
    }
    if (!digits) return std::nullopt;
    // An exponent needs at least one digit: "1e" fails, while "1e3" gives 1000.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        s += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) s += t[i++];
        bool exp_digits = false;
        while (i < t.size() && is_digit(t[i])) { s += t[i++]; exp_digits = true; }
        if (!exp_digits) return std::nullopt;
    }
    // Anything left over, such as the point in "3.80", rejects the whole text.
    if (i != t.size()) return std::nullopt;
    errno = 0;
    double v = std::strtod(s.c_str(), nullptr);
    // A value too large for a double, such as "1e400", sets ERANGE and is rejected.
    if (errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> parse_integer(std::string_view text) {
    std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    size_t i = 0;
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') neg = t[i++] == '-';
    // A sign on its own is no integer.
    if (i == t.size()) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!is_digit(t[i])) return std::nullopt;
        v = v * 10 + (t[i] - '0');
        // Stops a long run of digits before long long could overflow; 2147483648 itself passes so
        // that the negative limit can be checked below.
        if (v > 2147483648LL) return std::nullopt;  // the till's integers are 32 bits
    }
    // "2147483648" fails here, while "-2147483648" gives the lowest 32-bit value.
    if (v > 2147483647LL + (neg ? 1 : 0)) return std::nullopt;
    return neg ? -v : v;
}

std::string not_an_integer(std::string_view text) { return "'" + std::string(text) + "' ist kein gültiger Integerwert"; }
std::string not_a_number(std::string_view text) { return "'" + std::string(text) + "' ist kein gültiger Gleitkommawert"; }

double number_or_zero(std::string_view text) { return parse_number(text).value_or(0.0); }

bool printable_number(double value) { return std::isfinite(value) && std::fabs(value) < 1e9; }

// nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5 gives
// 2 and 3.5 gives 4.
long long round_half_even(double value) { return static_cast<long long>(std::nearbyint(value)); }

std::string pad_left(std::string_view text, int width, char fill) {
    std::string s(text);
    // A text that is already as wide or wider stays unchanged and is never cut.
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), fill);
    return s;
}

std::string pad_right(std::string_view text, int width, char fill) {
    std::string s(text);
    if (static_cast<int>(s.size()) < width) s.append(width - s.size(), fill);
    return s;
}

// Negative counts give an empty string.
std::string spaces(int count) { return std::string(count > 0 ? count : 0, ' '); }

std::string dashes(int count) { return std::string(count > 0 ? count : 0, '-'); }

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (;;) {
        const size_t cr = text.find('\r', pos);
        if (cr == std::string::npos) break;
        lines.push_back(text.substr(pos, cr - pos));
        // The character after each carriage return is skipped unchecked; min keeps pos inside the
        // text when the carriage return is last. For example, "a\r\nb" gives "a" and "b".
        pos = std::min(cr + 2, text.size());
    }
    // A text without a carriage return gives one line, or none when it is empty; "a\r\n" gives
    // only "a".
    if (pos < text.size()) lines.push_back(text.substr(pos));
    return lines;
}

std::string remove_first(std::string text, std::string_view what) {
    auto pos = text.find(what);
    if (pos != std::string::npos) text.erase(pos, what.size());
    return text;
}

}  // namespace tl
