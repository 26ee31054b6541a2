#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

namespace bw {

// A failure inside a reported procedure. Anything that fails throws; the procedure's runner
// catches it at the numbered statement, reports it and goes on with the next statement.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& description);
    QString description() const { return m_description; }

private:
    QString m_description;
};

inline const QString kApplicationErrorTitle = QStringLiteral("Application Error");

// The support address that every report asks the user to write to (a build setting).
QString supportAddress();

// The report's text: description, CR LF, location, "at line ", number, CR, CR, support request.
QString errorReportMessage(const QString& description, const QString& location, int statement);

// The text with every CR LF and every bare CR as a line feed, the way a box or a terminal
// shows the line breaks of a report or a help text; the words stay as they are.
QString WithLineFeeds(const QString& text);

// Where reports go: a warning box in the window, stderr in the command-line tool.
class ErrorReportSink {
public:
    virtual ~ErrorReportSink() = default;
    virtual void showErrorReport(const QString& message, const QString& title) = 0;
};

// Runs the numbered statements of one procedure. A statement that fails is reported with the
// procedure's location text and its number, and the procedure continues with the next one.
class ReportedProcedure final {
public:
    ReportedProcedure(ErrorReportSink& sink, QString location,
                      QString title = kApplicationErrorTitle);

    // Runs one statement. Returns false when it failed (and was reported).
    template <typename Statement> bool run(int number, Statement&& statement) {
        m_current = number;
        try {
            std::forward<Statement>(statement)();
            return true;
        } catch (...) {
            report(number, describe(std::current_exception()));
            return false;
        }
    }

    // Evaluates a test. A test that fails is reported and counts as passed, so the statements
    // it guards still run.
    template <typename Condition> bool test(int number, Condition&& condition) {
        m_current = number;
        try {
            return std::forward<Condition>(condition)();
        } catch (...) {
            report(number, describe(std::current_exception()));
            return true;
        }
    }

    void report(int number, const QString& description);

private:
    static QString describe(const std::exception_ptr& failure);

    ErrorReportSink& m_sink;
    QString m_location;
    QString m_title;
    int m_current = 0;
};

} // namespace bw
