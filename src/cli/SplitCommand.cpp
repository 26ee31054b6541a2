#include "cli/SplitCommand.h"

#include "folders/AddFolder.h"
#include "split/PathFunctions.h"
#include "split/SplitChecks.h"
#include "split/TagSplitter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <unistd.h>
#include <utility>

namespace bw {

namespace {
// The tool reports its failures as the window's "Start Splitting" does.
const QString kReportLocation = QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton10_Click ");

// A terminal shows about ten progress updates a second; more only costs time.
constexpr qint64 kProgressIntervalMs = 100;

// The folder the pieces of an input land in, ending in a separator; "./" for the current one.
QString PieceFolder(const QString& pieceBase) {
    const QString folder = GetFolderPath(pieceBase);
    return folder.isEmpty() ? QStringLiteral(".") + platformSeparator() : folder;
}

QString Summary(const QString& input, std::int64_t pieces, const QString& folder, bool failed) {
    const QString unit = pieces == 1 ? QStringLiteral("piece") : QStringLiteral("pieces");
    QString line =
        QStringLiteral("%1: %2 %3 in %4").arg(input, QString::number(pieces), unit, folder);
    if (failed)
        line += QStringLiteral(" (failed)");
    return line + QLatin1Char('\n');
}

} // namespace

// Answers the engine from the parsed arguments and passes its progress and failures on.
class SplitCommand::Controls final : public SplitControls {
public:
    Controls(SplitCommand& command, const Settings& settings, QString label)
        : m_command(command)
        , m_settings(settings)
        , m_label(std::move(label)) {}

    QString tag() override { return m_settings.tag; }
    QString pieceBase(const QString& inputPath) override {
        const QString folder =
            m_settings.beside ? GetFolderPath(inputPath) : m_settings.outputFolder;
        return OutputBase(folder, inputPath);
    }
    bool yield(double fractionOfFile) override {
        if (!m_settings.quiet)
            m_command.showProgress(m_label, fractionOfFile);
        return true;
    }
    void failed(int statement, const QString& description) override {
        m_failed = true;
        m_command.m_procedure.report(statement, description);
    }
    bool anyFailure() const { return m_failed; }

private:
    SplitCommand& m_command;
    const Settings& m_settings;
    QString m_label;
    bool m_failed = false;
};

SplitCommand::SplitCommand(std::FILE* out, std::FILE* err)
    : m_out(out)
    , m_err(err)
    , m_errIsTerminal(isatty(fileno(err)) == 1)
    , m_procedure(*this, kReportLocation) {}

int SplitCommand::run(const QStringList& arguments) {
    Settings settings;
    if (const std::optional<int> finished = parse(arguments, settings))
        return *finished;
    return splitAll(settings);
}

// Fills settings; returns the exit status when the run ends here (help, version, a failed check).
std::optional<int> SplitCommand::parse(const QStringList& arguments, Settings& settings) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Cuts JSON text files into numbered pieces at the lines holding \"TAG\":\n"
        "The pieces of NAME.json are NAME_split1.json, NAME_split2.json, ...\n\n"
        "For every PATH one line on stdout: \"PATH: N pieces in FOLDER/\" (\"1 piece\";\n"
        "\"./\" for the current folder), ending in \" (failed)\" when a failure was\n"
        "reported for it. Progress and reports go to stderr.\n"
        "Exit status: 0 all split, 1 some input failed, 2 bad arguments."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption tagOption(
        QStringLiteral("tag"),
        QStringLiteral("Cut at the lines holding \"TAG\": (any letter case)."),
        QStringLiteral("TAG"));
    const QCommandLineOption everyOption(
        QStringLiteral("every"),
        QStringLiteral("Put X tags into each piece, a whole number from 1 to 2147483647."),
        QStringLiteral("X"), QStringLiteral("1"));
    const QCommandLineOption outOption(
        QStringLiteral("out"),
        QStringLiteral("Write the pieces into the existing folder DIR, not beside each input."),
        QStringLiteral("DIR"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("Print no progress on stderr."));
    parser.addOptions({tagOption, everyOption, outOption, quietOption});
    parser.addPositionalArgument(
        QStringLiteral("PATH"),
        QStringLiteral("Input files, split in the order given. A folder stands for every "
                       "*.json file of its whole tree."),
        QStringLiteral("PATH..."));

    if (!parser.parse(arguments)) {
        print(m_err, parser.errorText() + QLatin1Char('\n') + parser.helpText());
        return BadArguments;
    }
    // --help-all would add Qt's own options, which this tool does not take; both print the same.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        print(m_out, parser.helpText());
        return Success;
    }
    if (parser.isSet(versionOption)) {
        print(m_out, QCoreApplication::applicationName() + QLatin1Char(' ') +
                         QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return Success;
    }

    settings.tag = parser.value(tagOption);
    settings.beside = !parser.isSet(outOption);
    settings.outputFolder = parser.value(outOption);
    settings.quiet = parser.isSet(quietOption);
    collectInputs(parser.positionalArguments(), settings);
    const std::optional<std::int64_t> x = ParseFrequency(parser.value(everyOption));
    if (const std::optional<QString> message = FirstFailedCheck(
            settings.inputs.size(), settings.beside, settings.outputFolder, settings.tag, x)) {
        print(m_err, *message + QLatin1Char('\n'));
        return BadArguments;
    }
    settings.x = *x;
    return std::nullopt;
}

// Each PATH in order: a file as it is; a folder gives every JSON file of its tree, scanned like
// "Add All JSON File(s) In Folder".
void SplitCommand::collectInputs(const QStringList& paths, Settings& settings) {
    ReportedProcedure listing(*this, kAddAllLocation);
    const ScanServices services{RealFileSystem(), *this, QCoreApplication::applicationName(), {}};
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            settings.inputs << path;
            continue;
        }
        settings.inputs << CollectTreeFiles(path, kJsonPattern, services, [&](const Failure& f) {
            settings.inputsIncomplete = true;
            listing.report(kFolderListingStatement, f.description());
        });
    }
}

int SplitCommand::splitAll(const Settings& settings) {
    bool allSplit = !settings.inputsIncomplete;
    const qsizetype total = settings.inputs.size();
    for (qsizetype i = 0; i < total; ++i) {
        if (!splitOne(settings, settings.inputs.at(i), i + 1, total))
            allSplit = false;
    }
    return allSplit ? Success : SomeInputFailed;
}

bool SplitCommand::splitOne(const Settings& settings, const QString& input, qsizetype index,
                            qsizetype total) {
    const QString name = GetFileName(input);
    if (!settings.quiet)
        print(m_err, QStringLiteral("Processing: ") + name + QLatin1Char('\n'));

    Controls controls(*this, settings,
                      QStringLiteral("[%1/%2] %3").arg(index).arg(total).arg(name));
    const CutOutcome outcome = CutFile(input, settings.x, controls);
    clearProgress();

    const bool failed = outcome.failed || controls.anyFailure();
    print(m_out, Summary(input, outcome.pieces, PieceFolder(controls.pieceBase(input)), failed));
    return !failed;
}

void SplitCommand::showErrorReport(const QString& message, const QString& /*title*/) {
    clearProgress();
    print(m_err, WithLineFeeds(message) + QLatin1Char('\n'));
}

void SplitCommand::print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Rewrites one status line in place; only on a terminal, and at most about ten times a second.
void SplitCommand::showProgress(const QString& label, double fraction) {
    if (!m_errIsTerminal)
        return;
    if (m_progressShown && m_sinceProgress.elapsed() < kProgressIntervalMs)
        return;
    m_sinceProgress.start();
    m_progressShown = true;
    const int percent = static_cast<int>(fraction * 100.0);
    print(m_err, QStringLiteral("\r%1 %2%\x1b[K").arg(label).arg(percent));
}

void SplitCommand::clearProgress() {
    if (!m_progressShown)
        return;
    m_progressShown = false;
    print(m_err, QStringLiteral("\r\x1b[K"));
}

} // namespace bw
