/*
 * Turns problems and notices into one-line error text, quoting any name that holds a control
 * character or a byte that is not UTF-8. ProblemLine chooses the form by the problem: the piece's
 * path for a piece's problem, "NAME:LINE:COLUMN" for malformed JSON, otherwise the input name,
 * with a --path hint when an object's arrays were found. NoticeLine states a record's size in
 * binary units.
 */
#include "cli/ProblemLine.h"

#include <QLocale>

namespace bw {

namespace {

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// A byte of a name that is not UTF-8 (see PathFromBytes): a low surrogate without its high one.
bool IsLoneByte(const QString& name, qsizetype i) {
    // A low surrogate right after a high one is half of a real pair; only one at the start or
    // after any other character stands for a raw byte.
    return name[i].isLowSurrogate() && (i == 0 || !name[i - 1].isHighSurrogate());
}

bool NeedsQuoting(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsControl(name[i]) || IsLoneByte(name, i))
            return true;
    }
    return false;
}

// Two lower-case hex digits, zero-padded: 0x07 gives "\x07".
QString Escaped(unsigned byte) {
    return QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

} // namespace

QString OneLineName(const QString& name) {
    // A name with quotes or backslashes but no control character or lone byte comes back unquoted,
    // as those alone cannot break the line.
    if (!NeedsQuoting(name))
        return name;
    QString quoted = QStringLiteral("\"");
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        switch (c.unicode()) {
        case '\n':
            quoted += QStringLiteral("\\n");
            break;
        case '\r':
            quoted += QStringLiteral("\\r");
            break;
        case '\t':
            quoted += QStringLiteral("\\t");
            break;
        // Escaped so a quote or backslash in the name cannot be read as the closing quote or an
        // escape.
        case '"':
        case '\\':
            quoted += QLatin1Char('\\') + c;
            break;
        default:
            if (IsControl(c))
                quoted += Escaped(c.unicode());
            else if (IsLoneByte(name, i))
                quoted += Escaped(c.unicode() - 0xDC00u);
            else
                quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

QString ProblemLine(const Problem& problem, const QString& inputName) {
    const QString reason = ProblemText(problem);
    if (problem.concernsPiece())
        return OneLineName(problem.piecePath) + QStringLiteral(": ") + reason;
    if (problem.stage == Problem::Stage::MalformedJson)
        return QStringLiteral("%1:%2:%3: %4")
            .arg(OneLineName(inputName), QString::number(problem.line),
                 QString::number(problem.column), reason);
    // The arrays of an object are listed for the user to pick one with --path.
    const QString hint = problem.stage == Problem::Stage::NotRecords && !problem.arrays.empty()
                             ? QStringLiteral("; use --path")
                             : QString();
    return OneLineName(inputName) + QStringLiteral(": ") + reason + hint;
}

QString NoticeLine(const Notice& notice, const QString& inputName) {
    switch (notice.kind) {
    case Notice::Kind::RecordOverLimit:
        break;
    }
    // Binary units to one decimal, as --max-bytes K, M and G count; "512 bytes" below 1 KiB.
    const QString size = QLocale::c().formattedDataSize(notice.size, 1, QLocale::DataSizeIecFormat);
    return OneLineName(inputName) +
           QStringLiteral(": record %1 is %2, more than --max-bytes; its piece is larger")
               .arg(QString::number(notice.record), size);
}

} // namespace bw
