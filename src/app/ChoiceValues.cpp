/*
 * Converts the texts kept in the settings store into the window's choices and back. Unknown text
 * falls back to a fixed default (Tags, AsInput, 0), while ToBoolean and DefaultOutputFolder throw
 * Failure instead. None of these functions needs a window.
 */
#include "app/ChoiceValues.h"

#include "app/WindowTexts.h"
#include "core/ErrorReport.h"
#include "core/PathFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <optional>

namespace bw {

double NumericValue(const QString& text) {
    // Sign, digits with an optional point (or a point then digits), then an exponent only when
    // digits follow it: "  -3.5e2xyz" gives -350, and "1e" gives 1.
    static const QRegularExpression leadingNumber(
        QStringLiteral("^[ \\t]*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = leadingNumber.match(text);
    if (!match.hasMatch())
        return 0;
    // The C locale always reads '.' as the decimal point, whatever the user's locale.
    return QLocale::c().toDouble(match.captured(1));
}

bool IsNumericEntry(const QString& text) {
    return ParseNumber(text).has_value();
}

bool ToBoolean(const QString& text) {
    const QString word = text.trimmed();
    if (word.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> value = ParseNumber(text))
        return *value != 0;
    throw Failure(QStringLiteral("Type mismatch"));
}

QString BooleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString ApplicationTitle(const QString& productName) {
    QString title = productName;
    if (!title.contains(QLatin1Char(' ')))
        return title;
    // The loop cuts at least once, so "Brindlewick Data Splitter" (25 characters) becomes
    // "Brindlewick Data" even though it is already under 40.
    do {
        title.truncate(title.lastIndexOf(QLatin1Char(' ')));
    } while (title.size() > 40 && title.contains(QLatin1Char(' ')));
    // One endless word is still cut to the promised 40 characters.
    return title.left(40);
}

QString DesktopFolder(const QString& desktopPath, const QString& homePath) {
    // A desktop path that is not an existing folder, or is empty, falls back to the home folder.
    return QFileInfo(desktopPath).isDir() ? desktopPath : homePath;
}

QString DesktopFolder() {
    return DesktopFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                         QDir::homePath());
}

QString DefaultOutputFolder(const QString& desktopPath) {
    if (desktopPath.isEmpty())
        throw Failure(QStringLiteral("The desktop folder cannot be found."));
    return desktopPath + platformSeparator();
}

CutWay CutWayFromText(const QString& text) {
    // Surrounding blanks and letter case are ignored: " records " gives Records, while "Tag" gives
    // Tags.
    return text.trimmed().compare(CutWayText(CutWay::Records), Qt::CaseInsensitive) == 0
               ? CutWay::Records
               : CutWay::Tags;
}

QString CutWayText(CutWay way) {
    return way == CutWay::Records ? QStringLiteral("Records") : QStringLiteral("Tags");
}

RecordFormat RecordFormatFromText(const QString& text) {
    // Only Lines and Array are matched, so every other text ends up as AsInput.
    for (const RecordFormat format : {RecordFormat::Lines, RecordFormat::Array})
        if (text.trimmed().compare(RecordFormatName(format), Qt::CaseInsensitive) == 0)
            return format;
    return RecordFormat::AsInput;
}

} // namespace bw
