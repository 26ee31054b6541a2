/*
 * Words and shows the failures of numbered statements. ReportedProcedure turns whatever a
 * statement throws into a description, builds the report text with errorReportMessage, and hands
 * it to its sink.
 */
#include "core/ErrorReport.h"

namespace bw {

Failure::Failure(const QString& description)
    : std::runtime_error(description.toStdString())
    , m_description(description) {}

QString supportAddress() {
    return QStringLiteral(BRINDLEWICK_SUPPORT_ADDRESS);
}

QString errorReportMessage(const QString& description, const QString& location, int statement) {
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(statement) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + supportAddress();
}

QString WithLineFeeds(const QString& text) {
    QString shown = text;
    // CR LF is replaced first; replacing bare CRs first would turn each CR LF into two line feeds.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

ReportedProcedure::ReportedProcedure(ErrorReportSink& sink, QString location, QString title)
    : m_sink(sink)
    , m_location(std::move(location))
    , m_title(std::move(title)) {}

void ReportedProcedure::report(int number, const QString& description) {
    m_current = number;
    m_sink.showErrorReport(errorReportMessage(description, m_location, number), m_title);
}

QString ReportedProcedure::describe(const std::exception_ptr& failure) {
    // Failure is caught before std::exception, which it also is, so its QString description is
    // used instead of the converted what() text.
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return f.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

} // namespace bw
