/*
 * Reads counts and byte sizes the same way in every locale. ParseByteSize strips a unit suffix and
 * leaves the digits to ParseWholeNumber, and both saturate at the largest 64-bit value instead of
 * overflowing.
 */
#include "core/Numbers.h"

#include <QString>
#include <cstring>
#include <limits>

namespace bw {

std::optional<std::int64_t> ParseByteSize(QStringView text) {
    static constexpr struct {
        const char* suffix;
        std::int64_t factor;
    } kSuffixes[] = {{"KB", 1000},     {"MB", 1000'000}, {"GB", 1000'000'000},
                     {"K", 1LL << 10}, {"M", 1LL << 20}, {"G", 1LL << 30}};
    std::int64_t factor = 1;
    for (const auto& [suffix, times] : kSuffixes) {
        // "10M" chops to "10" with factor 1048576, and "10kb" to "10" with 1000. A bare "K" chops
        // to empty text, which ParseWholeNumber refuses.
        if (text.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive)) {
            text.chop(qsizetype(std::strlen(suffix)));
            factor = times;
            break;
        }
    }
    const std::optional<std::int64_t> count = ParseWholeNumber(text);
    if (!count)
        return std::nullopt;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The check divides before multiplying, so the product never overflows: with G, any count
    // above kMax / 2^30 gives kMax.
    return *count > kMax / factor ? kMax : *count * factor;
}

std::optional<std::int64_t> ParseWholeNumber(QStringView text) {
    if (text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (const QChar c : text) {
        // QChar::isDigit would also take other scripts' digits; only ASCII ones are C notation.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // This saturates without overflow; once value is kMax, every further digit keeps it there.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

} // namespace bw
