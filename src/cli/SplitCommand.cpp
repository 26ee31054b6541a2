#include "cli/SplitCommand.h"

#include "cli/InputPool.h"
#include "cli/ProblemLine.h"
#include "cli/SplitControls.h"
#include "cli/StopSignals.h"
#include "core/PathFunctions.h"
#include "engine/job/SplitChecks.h"
#include "engine/job/SplitJob.h"
#include "engine/pieces/PieceNames.h"
#include "folders/AddFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringBuilder>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bw {

namespace {

// Standard input is read from its descriptor; this name of it only tells the run which file
// it is, so that no piece replaces it.
const QString kStandardInputDevice = QStringLiteral("/dev/stdin");

// Names of an open descriptor, such as `<(command)` gives: they name no folder for the pieces.
bool NamesADescriptor(const QString& path) {
    // Thousands of inputs may be given: most names are ruled out without the expression.
    if (!path.startsWith(QLatin1String("/dev/")) && !path.startsWith(QLatin1String("/proc/")))
        return false;
    static const QRegularExpression descriptor(
        QStringLiteral("^/(dev/stdin|dev/fd/[0-9]+|proc/self/fd/[0-9]+)$"));
    return descriptor.match(path).hasMatch();
}

// The folder and base name of an input's pieces: in --out when given, else beside the input
// (standard input: the current folder). A bare name leaves them in the current folder.
QString PieceBase(const std::optional<QString>& outFolder, const QString& inputFolder,
                  const QString& pieceName) {
    const QString folder = outFolder.value_or(inputFolder);
    if (folder.isEmpty())
        return pieceName;
    return CleanPath(folder % platformSeparator() % pieceName); // held to the end: no room to spare
}

// More threads than this only wait for the disk.
constexpr std::int64_t kMostJobs = 64;

// Inputs cut on this thread in their turn, not beside others: standard input and other files
// that are no regular ones (a pipe is read once, and may wait for its writer, which a stop
// signal must interrupt), paths that lead nowhere, and large files, whose pieces the writer
// thread writes while this one cuts.
bool CutAlone(bool standardInput, const std::optional<struct stat>& info) {
    constexpr std::int64_t kLarge = std::int64_t(8) << 20;
    return standardInput || !info || !S_ISREG(info->st_mode) || info->st_size > kLarge;
}

// A plain stat: the tool may be given thousands of file names.
bool IsFolder(const QString& path) {
    struct stat target {};
    return ::stat(PathBytes(path).constData(), &target) == 0 && S_ISDIR(target.st_mode);
}

// The folder the pieces land in, ending in a separator; "./" for the current one.
QString PieceFolder(const QString& pieceBase) {
    const QString folder = GetFolderPath(pieceBase);
    return folder.isEmpty() ? QStringLiteral(".") + platformSeparator() : folder;
}

QString Summary(const QString& input, const QString& folder, const InputResult& outcome,
                bool failed) {
    const std::int64_t pieces = outcome.pieces;
    const QString unit = pieces == 1 ? QStringLiteral("piece") : QStringLiteral("pieces");
    QString line = QStringLiteral("%1: %2 %3 in %4")
                       .arg(OneLineName(input), QString::number(pieces), unit, OneLineName(folder));
    if (failed)
        line += QStringLiteral(" (failed)");
    if (outcome.stopped)
        line += QStringLiteral(" (stopped)");
    return line + QLatin1Char('\n');
}

// The check of "Start Splitting" that failed, in a terminal's words. The checks themselves and
// their order stay the window's, so both refuse the same runs.
QString TerminalCheckMessage(StartRefusal refusal, const CommandLine& line) {
    switch (refusal) {
    case StartRefusal::NoFiles:
        return QStringLiteral("no input files");
    case StartRefusal::NoFolder:
        return OneLineName(line.outFolder.value_or(QString())) +
               QStringLiteral(": output folder does not exist");
    case StartRefusal::NoTag:
        return QStringLiteral("no tag given (use --tag)");
    case StartRefusal::BadCount:
        break;
    }
    if (line.records)
        return QStringLiteral("N of --records must be a whole number from 1 to 2147483647");
    return QStringLiteral("x must be a whole number from 1 to 2147483647");
}

} // namespace

QString SplitCommand::Input::enginePath() const {
    return standardInput ? kStandardInputDevice : path;
}

SplitCommand::SplitCommand(std::FILE* out, std::FILE* err, QString program)
    : m_console(out, err, std::move(program)) {}

int SplitCommand::run(const QStringList& arguments) {
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::ShowHelp:
        m_console.result(HelpText());
        return Success;
    case CommandLine::Action::ShowVersion:
        m_console.result(QCoreApplication::applicationName() + QLatin1Char(' ') +
                         QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return Success;
    case CommandLine::Action::UsageError:
        m_console.usageError(line.usageError);
        return BadArguments;
    case CommandLine::Action::Split:
        break;
    }
    Settings settings;
    if (const std::optional<int> finished = prepare(line, settings))
        return *finished;
    return splitAll(settings);
}

int SplitCommand::endingSignal() const {
    if (const int signal = StopSignals::received())
        return signal;
    return m_console.outputClosed() ? SIGPIPE : 0;
}

// Fills settings; returns the exit status when the run ends before splitting.
std::optional<int> SplitCommand::prepare(const CommandLine& line, Settings& settings) {
    settings.tag = line.tag;
    settings.outFolder = line.outFolder;
    settings.x = line.every;
    settings.quiet = line.quiet;
    settings.jobs =
        int(std::min<std::int64_t>(line.jobs.value_or(InputPool::availableCores()), kMostJobs));
    settings.recordMode = line.recordMode();
    settings.records = line.records;
    settings.recordChoices.maxBytes = line.maxBytes.value_or(0);
    settings.recordChoices.format = line.format.value_or(RecordFormat::AsInput);
    if (line.path)
        settings.recordChoices.path = ParseJsonPointer(*line.path);
    if (line.groupBy)
        settings.recordChoices.groupBy = ParseJsonPointer(*line.groupBy);
    collectInputs(line, settings);
    if (line.name && settings.inputs.size() > 1) {
        m_console.usageError(
            QStringLiteral("--name takes one input, not %1").arg(settings.inputs.size()));
        return BadArguments;
    }
    // Record mode has no tag; its N takes the place of x in the same checks.
    const std::optional<QString> tag = line.recordMode() ? std::nullopt : std::optional(line.tag);
    if (const std::optional<StartRefusal> refused = FirstRefusal(
            settings.inputs.size(), !line.outFolder, line.outFolder.value_or(QString()), tag,
            line.records.value_or(line.every))) {
        m_console.error(TerminalCheckMessage(*refused, line));
        return BadArguments;
    }
    return std::nullopt;
}

namespace {

// A scan's problem in a terminal's words: "PATH: what was left out: why".
QString ScanProblemText(const ScanProblem& problem) {
    switch (problem.kind) {
    case ScanProblem::Kind::UnreadableFolder:
        return OneLineName(problem.path) + QStringLiteral(": folder left out: ") +
               SystemErrorText(problem.osError);
    case ScanProblem::Kind::UnreadableFile:
        return OneLineName(problem.path) + QStringLiteral(": file left out: ") +
               SystemErrorText(problem.osError);
    case ScanProblem::Kind::NotAFile:
        break;
    }
    return OneLineName(problem.path) + QStringLiteral(": left out: not a regular file");
}

} // namespace

// The files a folder argument stands for: every JSON file of its tree, scanned like "Add All
// JSON File(s) In Folder" (record mode takes JSON Lines files too). What the scan leaves out is
// reported, one line each, and fails the run.
QStringList SplitCommand::folderFiles(const QString& folder, bool records, Settings& settings) {
    // A wildcard cannot name three extensions: record mode lists every file and keeps those it
    // reads, in the scan's order, and reports only what it would have read.
    const auto wanted = [records](const QString& path) {
        return MatchesPattern(GetFileName(path), kJsonPattern) ||
               (records && IsJsonLinesName(path));
    };
    const ScanServices services{RealFileSystem(),
                                *this,
                                QCoreApplication::applicationName(),
                                {},
                                [&](const ScanProblem& problem) {
                                    if (problem.kind != ScanProblem::Kind::UnreadableFolder &&
                                        !wanted(problem.path))
                                        return;
                                    settings.inputsIncomplete = true;
                                    m_console.error(ScanProblemText(problem));
                                }};
    m_scanning = folder;
    m_scanReports.clear();
    QStringList files =
        CollectTreeFiles(folder, records ? kEveryFilePattern : kJsonPattern, services);
    if (records)
        files.removeIf([&](const QString& file) { return !wanted(file); });
    return files;
}

// Each PATH in order: a file as it is; a folder gives its files (folderFiles); "-" is standard
// input.
void SplitCommand::collectInputs(const CommandLine& line, Settings& settings) {
    QStringList files;
    for (const QString& path : line.paths) {
        if (path == kStandardInput) {
            const QString base =
                PieceBase(line.outFolder, QString(), line.name.value_or(kStandardInputName));
            settings.inputs << Input{path, base, true};
            continue;
        }
        files = IsFolder(path) ? folderFiles(path, line.recordMode(), settings) : QStringList{path};
        if (files.size() > 1) // a folder's files, added in one go
            settings.inputs.reserve(settings.inputs.size() + files.size());
        for (const QString& file : std::as_const(files)) {
            // Standard input by another name: its pieces go where those of "-" go.
            const bool descriptor = NamesADescriptor(file);
            const QString name = line.name.value_or(
                descriptor ? kStandardInputName : RemoveExtension(GetFileName(file)));
            const QString folder = descriptor ? QString() : GetFolderPath(file);
            settings.inputs << Input{file, PieceBase(line.outFolder, folder, name), false};
        }
    }
}

// Records every input with the run before the first piece is written, so that none is written
// over; returns which are cut alone (see CutAlone). A folder may give thousands of inputs, each
// looked at with a stat: they are shared out among the threads the inputs are cut on.
std::vector<std::uint8_t> SplitCommand::addInputs(SplitJob& job, const QList<Input>& inputs,
                                                  int threads) {
    constexpr qsizetype kPerThread = 500; // fewer are not worth starting a thread for
    threads = int(std::clamp<qsizetype>(inputs.size() / kPerThread, 1, threads));
    std::vector<std::uint8_t> alone(std::size_t(inputs.size()));
    const auto addEach = [&](qsizetype first) {
        for (qsizetype i = first; i < inputs.size(); i += threads) {
            const Input& input = inputs.at(i);
            alone[std::size_t(i)] = CutAlone(input.standardInput, job.addInput(input.enginePath()));
        }
    };
    std::vector<std::jthread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(addEach, t);
    addEach(0);
    helpers.clear(); // joins them
    return alone;
}

int SplitCommand::splitAll(const Settings& settings) {
    bool allSplit = !settings.inputsIncomplete;
    Controls controls(*this, settings);
    const SplitWay way = settings.recordMode
                             ? SplitWay{SplitWay::Mode::Records, settings.records.value_or(0), true,
                                        settings.recordChoices}
                             : SplitWay{SplitWay::Mode::Tags, settings.x, false};
    SplitJob job(way, controls);
    const std::vector<std::uint8_t> alone = addInputs(job, settings.inputs, settings.jobs);
    // The run ends with the process: a folder stays locked from its first input to its last.
    job.keepLastFolder();
    // Another run writing into a piece folder is waited for, not refused: runs started side by
    // side into one folder then all finish; a stop signal ends the wait.
    job.setFolderWait([this](const QString& folder, bool first) {
        if (first) {
            const QString text =
                OneLineName(folder) + QStringLiteral(": waiting for another run writing pieces "
                                                     "into this folder");
            if (Controls* cutting = Controls::onThisThread())
                cutting->error(text);
            else
                m_console.error(text);
        }
        return !stopRequested();
    });
    // Each run of inputs that may be cut side by side goes to the pool (see CutAlone); the
    // others are cut here in their turn, so the order of the lines never changes.
    const qsizetype total = settings.inputs.size();
    for (qsizetype i = 0; i < total && !stopRequested();) {
        qsizetype end = i + 1;
        while (settings.jobs > 1 && end < total && !alone[std::size_t(i)] &&
               !alone[std::size_t(end)])
            ++end;
        if (end - i > 1)
            allSplit = splitSideBySide(settings, i, end, job) && allSplit;
        else if (!splitOne(settings, settings.inputs.at(i), i + 1, total, job, controls))
            allSplit = false;
        i = end;
    }
    return allSplit && !m_console.outputFailed() ? Success : SomeInputFailed;
}

bool SplitCommand::splitOne(const Settings& settings, const Input& input, qsizetype index,
                            qsizetype total, SplitJob& job, Controls& controls) {
    // The status line and the progress label are built only when standard error shows them;
    // a folder of thousands of small inputs would otherwise format them for nobody.
    QString label; // empty: no progress shown
    if (!settings.quiet && m_console.watched()) {
        const QString name = input.standardInput ? input.path : GetFileName(input.path);
        m_console.status(QStringLiteral("Processing: ") + name);
        label = QStringLiteral("[%1/%2] %3").arg(index).arg(total).arg(name);
    }

    controls.startInput(label);
    const bool split = cutOne(settings, input, job, controls);
    m_console.clearProgress();
    return split;
}

// Cuts input and says how it went; false when it failed.
bool SplitCommand::cutOne(const Settings& settings, const Input& input, SplitJob& job,
                          Controls& controls) {
    const InputResult outcome = job.cut(JobInput{input.enginePath(), input.path, input.pieceBase,
                                                 input.standardInput ? STDIN_FILENO : -1},
                                        controls);
    const bool failed = outcome.failed || controls.anyFailure();
    if (!settings.quiet)
        controls.result(Summary(input.path, PieceFolder(input.pieceBase), outcome, failed));
    return !failed;
}

void SplitCommand::printResult(const QString& text) {
    m_console.result(text);
    if (m_console.outputClosed())
        m_outputClosed.store(true, std::memory_order_relaxed);
}

// Safe on any thread: the inputs cut side by side ask too.
bool SplitCommand::stopRequested() const {
    return StopSignals::received() != 0 || m_outputClosed.load(std::memory_order_relaxed);
}

// Only the folder scan reports through here. Its report is the window's box text; the tool
// keeps the description, the first line, and names the folder argument being scanned.
void SplitCommand::showErrorReport(const QString& message, const QString& /*title*/) {
    scanError(message.section(QStringLiteral("\r\n"), 0, 0));
}

// A tree too deep for its paths fails the same way in every folder below the limit: each
// reason is told once per folder argument.
void SplitCommand::scanError(const QString& description) {
    if (m_scanReports.contains(description))
        return;
    m_scanReports.insert(description);
    m_console.error(OneLineName(m_scanning) + QStringLiteral(": ") + description);
}

} // namespace bw
