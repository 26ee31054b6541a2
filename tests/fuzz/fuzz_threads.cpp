// libFuzzer entry for the writer thread. The first byte picks tags or records (high bit), the
// tags or records a piece (low three bits, plus one) and for records a byte limit (bits 3-4:
// none, 60, 300 bytes) and groups by /g (bit 5); the second byte, when not 0, the number of a
// piece at whose name a symbolic link stands, so that piece is refused when it is named; the
// rest is the input, cut from a file by the job as the tool does. Property: written on the
// writer thread and on the cutting thread, the run gives the same files byte for byte (and
// nothing else in the folder), the same counts and the same problems. The writer starts only
// once its queue is full, so pieces wait behind the one it writes, as behind one that fails.
#include "core/PathFunctions.h"
#include "engine/job/SplitJob.h"
#include "engine/pieces/PieceNames.h"
#include "engine/pieces/PieceQueue.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

class Controls final : public bw::JobControls {
public:
    QString folder;
    QStringList problems;

    QString tag() override { return QStringLiteral("a"); }
    QString pieceBase(const bw::JobInput& input) override {
        return bw::OutputBase(folder, input.path);
    }
    bool yield(double) override { return true; }
    void failed(const bw::JobInput&, const bw::Problem& problem) override {
        QString piece = problem.piecePath;
        piece.replace(folder, QStringLiteral("OUT"));
        problems << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                        .arg(int(problem.stage))
                        .arg(problem.error)
                        .arg(piece)
                        .arg(int(problem.part))
                        .arg(int(problem.refusal))
                        .arg(problem.pieceRemoved)
                        .arg(problem.offset)
                        .arg(bw::ProblemText(problem).replace(folder, QStringLiteral("OUT")));
    }
};

struct Outcome {
    QStringList results;
    QStringList problems;
    QMap<QString, QByteArray> files;
    bool operator==(const Outcome&) const = default;
};

// Made once, removed at exit; held where the exit handlers cannot have destroyed it.
const QString& Scratch() {
    static const QString* folder = [] {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/fuzz_threads.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] { QDir(Scratch()).removeRecursively(); });
        return new QString(QString::fromLocal8Bit(pattern));
    }();
    return *folder;
}

Outcome Run(const bw::SplitWay& way, const QString& input, const QString& folder, int linkAt,
            bw::PieceWriting writing) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (linkAt > 0) // both modes name the pieces of in.json so
        QFile::link(input, bw::PiecePath(bw::OutputBase(folder, input), linkAt));
    bw::SetPieceWriting(writing);
    Controls controls;
    controls.folder = folder;
    bw::SplitJob job(way, controls);
    job.addInput(input);
    job.cut(bw::JobInput{input, input, bw::OutputBase(folder, input)});
    Outcome outcome;
    for (const bw::InputResult& result : job.results())
        outcome.results
            << QStringLiteral("%1 %2 %3").arg(result.pieces).arg(result.failed).arg(result.stopped);
    outcome.problems = controls.problems;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        outcome.files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    QDir(folder).removeRecursively();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const unsigned choice = data[0];
    const bool records = choice & 0x80;
    bw::SplitWay way{records ? bw::SplitWay::Mode::Records : bw::SplitWay::Mode::Tags,
                     std::int64_t(choice & 7) + 1};
    if (records) {
        static const std::int64_t kLimits[] = {0, 60, 300, 0};
        way.records.maxBytes = kLimits[(choice >> 3) & 3];
        if (choice & 0x20)
            way.records.groupBy = bw::ParseJsonPointer(u"/g");
    }
    const QString input = Scratch() + QStringLiteral("/in.json");
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data) + 2, qint64(size) - 2) != qint64(size) - 2)
        std::abort();
    file.close();
    const Outcome calling = Run(way, input, Scratch() + QStringLiteral("/calling"), data[1],
                                bw::PieceWriting::CallingThread);
    const Outcome threaded = Run(way, input, Scratch() + QStringLiteral("/threaded"), data[1],
                                 bw::PieceWriting::WriterThreadWhenFull);
    if (!(calling == threaded)) {
        std::fprintf(
            stderr, "calling: %s | %s\nthreaded: %s | %s\n", qPrintable(calling.results.join(u',')),
            qPrintable(calling.problems.join(u',')), qPrintable(threaded.results.join(u',')),
            qPrintable(threaded.problems.join(u',')));
        std::abort();
    }
    return 0;
}
