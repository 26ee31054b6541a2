/*
 * Words the window's refusals and the engine's problems and reads the numbers the user types.
 * ReportOf looks the problem's stage up in one table that gives a statement and a describing
 * function; a stage not in the table gets statement 132 and the plain problem text, and a write
 * failure takes its statement from the part of the piece being written. OverLimitMessage lists
 * records larger than the chosen piece size, and ParseNumber and ParseFrequency accept the user's
 * locale or C notation.
 */
#include "app/WindowTexts.h"

#include "core/PathFunctions.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace bw {

namespace {

using Stage = Problem::Stage;
using Part = Problem::PiecePart;

// The statement whose write failed: 148 the opening "[" (which creates the file), 150 "{",
// 164 a line, 182 "}", 184 "]" (and closing the file).
int WriteStatement(Part part) {
    // Line and None fall through to the shared result 164, so a failed line write and a write of
    // no particular part are reported alike.
    switch (part) {
    case Part::OpeningBracket:
        return 148;
    case Part::OpeningBrace:
        return 150;
    case Part::ClosingBrace:
        return 182;
    case Part::ClosingBracket:
        return 184;
    case Part::Line:
    case Part::None:
        break;
    }
    return 164;
}

// The one table of the window's reports: per stage, its statement and its description.
struct Row {
    Stage stage;
    int statement; // 0: by the part of the piece being written
    // One of the helpers below; it builds the description from the problem's fields.
    QString (*describe)(const Problem&);
};

// Input problems are worded as the reason plus the input path, piece problems as the full problem
// text plus the piece path, and Alone gives the reason with no path.
QString OnInput(const Problem& p) {
    return FileFailure(ProblemReason(p), p.inputPath);
}
QString OnPiece(const Problem& p) {
    return FileFailure(ProblemText(p), p.piecePath);
}
QString Alone(const Problem& p) {
    return ProblemReason(p);
}
QString AtPlace(const Problem& p) {
    return FileFailure(QStringLiteral("%1 (line %2, column %3)")
                           .arg(p.detail, QString::number(p.line), QString::number(p.column)),
                       p.inputPath);
}
QString BadFrequency(const Problem&) {
    return kBadFrequencyMessage;
}

// Searched from the top and the first row of a stage wins; a stage with no row gets the fallback
// in ReportOf.
const Row kRows[] = {
    {Stage::OpenInput, 132, OnInput},        {Stage::ReadInput, 132, OnInput},
    {Stage::InputChangedSize, 132, OnInput}, {Stage::NoTextAfterMark, 132, OnInput},
    {Stage::LongLineSpill, 132, Alone},      {Stage::ReadAheadSpill, 132, Alone},
    {Stage::CreatePiece, 148, OnPiece},      {Stage::RefusedPiece, 148, OnPiece},
    {Stage::WritePiece, 0, OnPiece},         {Stage::MalformedJson, 132, AtPlace},
    {Stage::NotRecords, 132, OnInput},       {Stage::BadCount, 116, BadFrequency},
    {Stage::PathMissing, 132, OnInput},      {Stage::PathNotArray, 132, OnInput},
    {Stage::EnvelopeTooLarge, 132, OnInput},
};

} // namespace

QString CheckMessage(StartRefusal refusal) {
    // BadCount, and any value not named in the switch, fall through to the frequency message.
    switch (refusal) {
    case StartRefusal::NoFiles:
        return kNoFilesMessage;
    case StartRefusal::NoFolder:
        return kNoFolderMessage;
    case StartRefusal::NoTag:
        return kNoTagMessage;
    case StartRefusal::BadCount:
        break;
    }
    return kBadFrequencyMessage;
}

std::optional<QString> FirstFailedCheck(qsizetype fileCount, bool saveBesideInput,
                                        const QString& outputFolder, const QString& tag,
                                        std::optional<std::int64_t> x) {
    // Which check runs first is decided by FirstRefusal; this only words its first refusal.
    if (const auto refused = FirstRefusal(fileCount, saveBesideInput, outputFolder, tag, x))
        return CheckMessage(*refused);
    return std::nullopt;
}

WindowReport ReportOf(const Problem& problem) {
    for (const Row& row : kRows) {
        if (row.stage == problem.stage)
            return WindowReport{row.statement != 0 ? row.statement : WriteStatement(problem.part),
                                kSplitLocation, row.describe(problem)};
    }
    return WindowReport{132, kSplitLocation, ProblemText(problem)};
}

QString OverLimitMessage(const QList<Notice>& shown, qint64 count) {
    // Sizes use the C locale with IEC units, so 5242880 bytes reads "5.0 MiB" everywhere, while
    // record numbers and the remaining count use the default locale's digit grouping.
    const QLocale c = QLocale::c();
    QStringList lines{QStringLiteral("These records are larger than the largest piece chosen, "
                                     "so each is alone in a piece that is larger:")};
    for (const Notice& notice : shown)
        lines.append(QStringLiteral("%1: record %2 is %3 (largest piece %4)")
                         .arg(notice.inputPath, QLocale().toString(notice.record),
                              c.formattedDataSize(notice.size, 1, QLocale::DataSizeIecFormat),
                              c.formattedDataSize(notice.limit, 1, QLocale::DataSizeIecFormat)));
    // The extra line appears only when there were more than were shown: a count of 13 with 10
    // shown adds "and 3 more".
    if (count > shown.size())
        lines.append(QStringLiteral("and %1 more").arg(QLocale().toString(count - shown.size())));
    return lines.join(u'\n');
}

std::optional<double> ParseNumber(const QString& text) {
    static const QRegularExpression digit(QStringLiteral("\\d"));
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(digit))
        return std::nullopt;
    bool ok = false;
    // The system locale is tried first and C notation only when that fails, so a text both could
    // read takes the locale's meaning.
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
    // The range is checked after rounding: 0.5 rounds to 0 and is refused, 0.6 gives 1, and
    // 2147483647.4 gives 2147483647, which is taken.
    if (rounded < 1.0 || rounded > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

} // namespace bw
