#pragma once

#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "core/ErrorReport.h"
#include "engine/job/SplitJob.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace bw {

// One run of brindlewick-split: reads the arguments, checks them like "Start Splitting" and
// cuts every input, speaking as a command-line tool: results on out, errors on err.
class SplitCommand final : private ErrorReportSink {
public:
    enum ExitStatus { Success = 0, SomeInputFailed = 1, BadArguments = 2 };

    SplitCommand(std::FILE* out, std::FILE* err, QString program);

    // arguments include the program name first, as QCoreApplication::arguments() gives them.
    int run(const QStringList& arguments);

    // The signal the program is to end by once run() has returned: the stop signal received,
    // SIGPIPE when standard output was closed, 0 for a normal exit.
    int endingSignal() const;

private:
    class Controls;

    struct Input {
        QString path;      // as given, "-" for standard input
        QString pieceBase; // the pieces' path up to "_split" (see PiecePath)
        bool standardInput = false;
        QString enginePath() const; // what the engine opens
    };

    struct Settings {
        QString tag;
        std::optional<QString> outFolder;
        std::int64_t x = 1;
        bool recordMode = false;
        std::optional<std::int64_t> records; // records a piece
        RecordChoices recordChoices;         // the array's place among them
        bool quiet = false;
        int jobs = 1; // inputs cut side by side
        QList<Input> inputs;
        bool inputsIncomplete = false; // a folder scan left something out
    };

    std::optional<int> prepare(const CommandLine& line, Settings& settings);
    void collectInputs(const CommandLine& line, Settings& settings);
    QStringList folderFiles(const QString& folder, bool records, Settings& settings);
    int splitAll(const Settings& settings);
    static std::vector<std::uint8_t> addInputs(SplitJob& job, const QList<Input>& inputs,
                                               int threads);
    bool splitOne(const Settings& settings, const Input& input, qsizetype index, qsizetype total,
                  SplitJob& job, Controls& controls);
    bool splitSideBySide(const Settings& settings, qsizetype first, qsizetype end, SplitJob& job);
    bool cutOne(const Settings& settings, const Input& input, SplitJob& job, Controls& controls);
    void printResult(const QString& text);
    bool stopRequested() const;
    void showErrorReport(const QString& message, const QString& title) override;
    void scanError(const QString& description);

    Console m_console;
    std::atomic<bool> m_outputClosed{false}; // as m_console says, for every thread
    QString m_scanning;          // the folder argument being scanned, named in the scan's reports
    QSet<QString> m_scanReports; // what was said about it so far
};

} // namespace bw
