// The inputs of a run cut side by side (--jobs): SplitCommand::splitSideBySide.
#include "cli/InputPool.h"
#include "cli/SplitCommand.h"
#include "cli/SplitControls.h"
#include "core/PathFunctions.h"
#include "engine/pieces/PieceQueue.h"

namespace bw {

namespace {

// Sets how pieces are written for as long as it lives.
class PieceWritingFor final {
public:
    explicit PieceWritingFor(PieceWriting way) { SetPieceWriting(way); }
    ~PieceWritingFor() { SetPieceWriting(PieceWriting::Auto); }
    PieceWritingFor(const PieceWritingFor&) = delete;
    PieceWritingFor& operator=(const PieceWritingFor&) = delete;
};

} // namespace

// Cuts inputs first to end (not standard input, see CutAlone) on settings.jobs threads; their
// lines are printed as if they were cut one after the other. False when one failed.
bool SplitCommand::splitSideBySide(const Settings& settings, qsizetype first, qsizetype end,
                                   SplitJob& job) {
    const InputPool::Chains chains = [&] { // the list of bases goes before the cutting begins
        QStringList bases;
        bases.reserve(end - first);
        for (qsizetype i = first; i < end; ++i)
            bases << settings.inputs.at(i).pieceBase;
        return InputPool::chainsOf(
            first, bases, settings.recordMode && settings.recordChoices.groupBy.has_value());
    }();
    std::vector<KeptLines> kept(std::size_t(end - first));
    const auto keptOf = [&](qsizetype i) -> KeptLines& { return kept[std::size_t(i - first)]; };
    bool allSplit = true;
    const bool showStatus = !settings.quiet && m_console.watched();

    InputPool::Work work;
    work.cut = [&](qsizetype i) {
        Controls controls(*this, settings);
        controls.startInput(QString(), &keptOf(i));
        Controls::onThisThread() = &controls;
        keptOf(i).failed = !cutOne(settings, settings.inputs.at(i), job, controls);
        Controls::onThisThread() = nullptr;
    };
    work.done = [&](qsizetype i) {
        KeptLines lines = std::move(keptOf(i));
        for (const KeptLines::Line& line : lines.lines) {
            if (line.error)
                m_console.error(line.text);
            else
                printResult(line.text);
        }
        allSplit = allSplit && !lines.failed;
    };
    work.awaiting = [&](qsizetype i) {
        if (showStatus)
            m_console.status(QStringLiteral("Processing: ") +
                             GetFileName(settings.inputs.at(i).path));
    };
    work.stop = [this] { return stopRequested(); };
    // Each thread writes its own pieces: writer threads beside them would only take turns
    // with them for the cores.
    const PieceWritingFor writing(PieceWriting::CallingThread);
    InputPool::run(chains, settings.jobs, work);
    return allSplit;
}

} // namespace bw
