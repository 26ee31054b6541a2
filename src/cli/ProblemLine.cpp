#include "cli/ProblemLine.h"

#include <QLocale>
#include <algorithm>

namespace bw {

namespace {

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

} // namespace

QString OneLineName(const QString& name) {
    if (std::none_of(name.begin(), name.end(), IsControl))
        return name;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : name) {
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
        case '"':
        case '\\':
            quoted += QLatin1Char('\\') + c;
            break;
        default:
            quoted += IsControl(c)
                          ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                          : QString(c);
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
    return OneLineName(inputName) + QStringLiteral(": ") + reason;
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
