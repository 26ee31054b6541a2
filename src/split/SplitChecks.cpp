/*
 * Validates the split settings and parses the numbers typed for them. FirstFailedCheck tests the
 * settings in a fixed order and returns the message of the first test that fails. ParseFrequency
 * builds on ParseNumber and accepts only whole numbers from 1 to 2147483647 after rounding.
 */
#include "split/SplitChecks.h"

#include "split/PathFunctions.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace bw {

// Order of tests: file count, output folder (only when not saving beside the input), tag, then
// frequency; nullopt when all pass.
std::optional<QString> FirstFailedCheck(qsizetype fileCount, bool saveBesideInput,
                                        const QString& outputFolder, const QString& tag,
                                        std::optional<std::int64_t> x) {
    if (fileCount <= 0)
        return kNoFilesMessage;
    if (!saveBesideInput && !FolderExists(outputFolder))
        return kNoFolderMessage;
    if (tag.isEmpty())
        return kNoTagMessage;
    // A missing frequency fails the same way as one out of range.
    if (!x || *x < 1 || *x > 2147483647)
        return kBadFrequencyMessage;
    return std::nullopt;
}

std::optional<double> ParseNumber(const QString& text) {
    static const QRegularExpression digit(QStringLiteral("\\d"));
    const QString trimmed = text.trimmed();
    // Text with no digit, empty text included, is refused before either locale is tried.
    if (!trimmed.contains(digit))
        return std::nullopt;
    bool ok = false;
    // The system locale's reading wins; the C locale is tried only when it fails, so both forms of
    // a typed number are accepted.
    double value = QLocale::system().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseFrequency(const QString& text) {
    const std::optional<double> number = ParseNumber(text);
    // Infinities and NaN are refused before rounding and the cast.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // The default rounding mode sends halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
    const double rounded = std::nearbyint(*number);
    // The range applies after rounding: 0.6 becomes 1 and passes, 0.4 becomes 0 and fails.
    if (rounded < 1.0 || rounded > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

} // namespace bw
