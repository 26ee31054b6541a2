#pragma once

#include "core/ErrorReport.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace bw {

// One run of brindlewick-split: parses the arguments, checks them like "Start Splitting" and
// cuts every input. Reports go to err, the one-line summary per input to out.
class SplitCommand final : private ErrorReportSink {
public:
    enum ExitStatus { Success = 0, SomeInputFailed = 1, BadArguments = 2 };

    SplitCommand(std::FILE* out, std::FILE* err);

    // arguments include the program name first, as QCoreApplication::arguments() gives them.
    int run(const QStringList& arguments);

private:
    class Controls;

    struct Settings {
        QString tag;
        QString outputFolder; // --out DIR, used when beside is false
        bool beside = true;
        std::int64_t x = 1;
        bool quiet = false;
        QStringList inputs;
        bool inputsIncomplete = false; // a folder's files could not all be listed
    };

    std::optional<int> parse(const QStringList& arguments, Settings& settings);
    void collectInputs(const QStringList& paths, Settings& settings);
    int splitAll(const Settings& settings);
    bool splitOne(const Settings& settings, const QString& input, qsizetype index, qsizetype total);
    void showErrorReport(const QString& message, const QString& title) override;
    void print(std::FILE* stream, const QString& text);
    void showProgress(const QString& label, double fraction);
    void clearProgress();

    std::FILE* m_out;
    std::FILE* m_err;
    bool m_errIsTerminal;
    bool m_progressShown = false;
    QElapsedTimer m_sinceProgress;
    ReportedProcedure m_procedure;
};

} // namespace bw
