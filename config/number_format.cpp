#include "config/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace evalq74::config {

namespace {

constexpr int kSignificantDigits = 5;
constexpr int kDecimals = 3;

// glibc prints the exact decimal expansion, and 40 digits are far more than any double needs
// to tell a true half from a value just beside it.
constexpr int kExpansionDigits = 40;

} // namespace

QString FormatCalculated(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0.0)
        return QStringLiteral("0.000");

    char buf[kExpansionDigits + 16];
    std::snprintf(buf, sizeof buf, "%.*e", kExpansionDigits - 1, std::fabs(value));
    const std::string text(buf);
    const auto ePos = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i)
        if (text[i] != '.')
            digits.push_back(text[i]);
    // intDigits: how many digits stand before the point (0 or less for values below 1).
    int intDigits = std::stoi(text.substr(ePos + 1)) + 1;

    const int keep = std::min(kSignificantDigits, intDigits + kDecimals);
    std::string kept;
    if (keep >= 0) {
        kept = digits.substr(0, static_cast<std::size_t>(keep));
        if (digits[static_cast<std::size_t>(keep)] >= '5') {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (kept[static_cast<std::size_t>(i)] == '9') {
                    kept[static_cast<std::size_t>(i)] = '0';
                } else {
                    ++kept[static_cast<std::size_t>(i)];
                    break;
                }
            }
            if (i < 0) {
                kept.insert(kept.begin(), '1');
                ++intDigits;
            }
        }
    }
    if (kept.find_first_not_of('0') == std::string::npos)
        return QStringLiteral("0.000");

    std::string out = value < 0 ? "-" : "";
    if (intDigits > kSignificantDigits) {
        kept.resize(kSignificantDigits, '0');
        out += kept.substr(0, 1) + "." + kept.substr(1) + "E+" + std::to_string(intDigits - 1);
        return QString::fromStdString(out);
    }
    // Digit for the power 10^k is kept[intDigits - 1 - k]; missing places are zeros.
    auto digitAt = [&](int k) {
        const int i = intDigits - 1 - k;
        return (i >= 0 && i < static_cast<int>(kept.size())) ? kept[static_cast<std::size_t>(i)] : '0';
    };
    for (int k = std::max(intDigits - 1, 0); k >= 0; --k)
        out.push_back(digitAt(k));
    out.push_back('.');
    for (int k = -1; k >= -kDecimals; --k)
        out.push_back(digitAt(k));
    return QString::fromStdString(out);
}

} // namespace evalq74::config
