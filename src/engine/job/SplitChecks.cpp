#include "engine/job/SplitChecks.h"

#include "core/PathFunctions.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace bw {

std::optional<QString> FilesCheck(qsizetype fileCount) {
    return fileCount <= 0 ? std::optional(kNoFilesMessage) : std::nullopt;
}

std::optional<QString> FolderCheck(bool saveBesideInput, const QString& outputFolder) {
    return !saveBesideInput && !FolderExists(outputFolder) ? std::optional(kNoFolderMessage)
                                                           : std::nullopt;
}

std::optional<QString> TagCheck(const QString& tag) {
    return tag.isEmpty() ? std::optional(kNoTagMessage) : std::nullopt;
}

std::optional<QString> FrequencyCheck(std::optional<std::int64_t> x) {
    return !x || *x < 1 || *x > 2147483647 ? std::optional(kBadFrequencyMessage) : std::nullopt;
}

std::optional<QString> FirstFailedCheck(qsizetype fileCount, bool saveBesideInput,
                                        const QString& outputFolder, const QString& tag,
                                        std::optional<std::int64_t> x) {
    if (auto failed = FilesCheck(fileCount))
        return failed;
    if (auto failed = FolderCheck(saveBesideInput, outputFolder))
        return failed;
    if (auto failed = TagCheck(tag))
        return failed;
    return FrequencyCheck(x);
}

std::optional<double> ParseNumber(const QString& text) {
    static const QRegularExpression digit(QStringLiteral("\\d"));
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(digit))
        return std::nullopt;
    bool ok = false;
    double value = QLocale::system().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseFrequency(const QString& text) {
    const std::optional<double> number = ParseNumber(text);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // The default rounding mode sends halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
    const double rounded = std::nearbyint(*number);
    if (rounded < 1.0 || rounded > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

} // namespace bw
