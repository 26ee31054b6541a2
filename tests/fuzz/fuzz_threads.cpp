// libFuzzer entry for the writer threads. The first byte picks tags or records (high bit), the
// tags or records a piece (low three bits, plus one) and for records a byte limit (bits 3-4:
// none, 60, 300 bytes), groups by /g (bit 5) and the records of /r in a document (bit 6: the
// input is put inside one, before and after other members); the second byte, when not 0, the
// number of a piece at whose name a symbolic link stands, so that piece is refused when it is
// named; the rest is the input, cut from a file by the job as the tool does. Property: written
// on the writer thread and on the cutting thread, the run gives the same files byte for byte
// (and nothing else in the folder), the same counts and the same problems. The writer starts
// only once its queue is full, so pieces wait behind the one it writes, as behind one that
// fails. In a document, the pieces of the writer thread are held while the rest of the document
// is looked through beside the cut: also with that look done only once the cut waits for it.
// Then the input, cut at its 0x1E bytes into up to eight files of names that may meet (a.json,
// A.json, sub/a.json, a_b.json, ...), is cut with all pieces in one folder by three threads as
// the tool's --jobs does, against the same inputs cut one after the other: the same files, the
// same results in input order and the same problems for each input.
#include "cli/InputPool.h"
#include "core/PathFunctions.h"
#include "engine/job/SplitJob.h"
#include "engine/pieces/PieceNames.h"
#include "engine/pieces/PieceQueue.h"
#include "engine/records/EnvelopeCut.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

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

// What a job left: its results, the problems told, and the files in folder, which is removed.
Outcome Collected(const std::vector<bw::InputResult>& results, const QStringList& problems,
                  const QString& folder) {
    Outcome outcome;
    for (const bw::InputResult& result : results)
        outcome.results
            << QStringLiteral("%1 %2 %3").arg(result.pieces).arg(result.failed).arg(result.stopped);
    outcome.problems = problems;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        outcome.files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    QDir(folder).removeRecursively();
    return outcome;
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
    const bw::InputResult result =
        job.cut(bw::JobInput{input, input, bw::OutputBase(folder, input)});
    return Collected({result}, controls.problems, folder);
}

// Inputs in folder from the parts of body between 0x1E bytes.
QStringList FolderInputs(const QString& folder, const QByteArray& body) {
    static const char* const kNames[] = {"a.json", "A.json",     "b.json",       "a_b.json",
                                         "a.JSON", "sub/a.json", "sub/b_x.json", "c.json"};
    QDir().mkpath(folder + QStringLiteral("/sub"));
    QStringList inputs;
    const QList<QByteArray> parts = body.split('\x1e');
    for (qsizetype i = 0; i < parts.size() && i < 8; ++i) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(kNames[i]);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(parts.at(i)) != parts.at(i).size())
            std::abort();
        inputs << path;
    }
    return inputs;
}

// The inputs cut into one folder, by threads threads (1: one after the other, in order).
Outcome RunFolder(const bw::SplitWay& way, const QStringList& inputs, const QString& folder,
                  int threads) {
    QDir().mkpath(folder);
    bw::SetPieceWriting(bw::PieceWriting::CallingThread);
    Controls unused;
    bw::SplitJob job(way, unused);
    QStringList bases;
    for (const QString& input : inputs) {
        job.addInput(input);
        bases << bw::OutputBase(folder, input);
    }
    std::vector<QStringList> problems(std::size_t(inputs.size()));
    std::vector<bw::InputResult> results(std::size_t(inputs.size()));
    bw::InputPool::Work work;
    work.cut = [&](qsizetype i) {
        Controls controls;
        controls.folder = folder;
        results[std::size_t(i)] = job.cut(bw::JobInput{inputs[i], inputs[i], bases[i]}, controls);
        problems[std::size_t(i)] = controls.problems;
    };
    work.done = [](qsizetype) {};
    work.stop = [] { return false; };
    if (threads == 1) {
        for (qsizetype i = 0; i < inputs.size(); ++i)
            work.cut(i);
    } else {
        bw::InputPool::run(bw::InputPool::chainsOf(0, bases, way.records.groupBy.has_value()),
                           threads, work);
    }
    QStringList numbered;
    for (std::size_t i = 0; i < problems.size(); ++i)
        numbered << QString::number(i) << problems[i];
    return Collected(results, numbered, folder);
}

void Report(const char* what, const Outcome& one, const Outcome& other) {
    std::fprintf(stderr, "%s: %s | %s\nagainst: %s | %s\n", what,
                 qPrintable(one.results.join(u',')), qPrintable(one.problems.join(u',')),
                 qPrintable(other.results.join(u',')), qPrintable(other.problems.join(u',')));
    std::abort();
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
        if (choice & 0x40)
            way.records.path = bw::ParseJsonPointer(u"/r");
    }
    const QByteArray body(reinterpret_cast<const char*>(data) + 2, qsizetype(size) - 2);
    const QByteArray text =
        way.records.path ? "{\"a\": [1, {\"r\": 2}],\n \"r\": " + body + ",\n \"z\": 3}\n" : body;
    const QString input = Scratch() + QStringLiteral("/in.json");
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        std::abort();
    file.close();
    const Outcome calling = Run(way, input, Scratch() + QStringLiteral("/calling"), data[1],
                                bw::PieceWriting::CallingThread);
    const Outcome threaded = Run(way, input, Scratch() + QStringLiteral("/threaded"), data[1],
                                 bw::PieceWriting::WriterThreadWhenFull);
    if (!(calling == threaded))
        Report("calling thread", calling, threaded);
    if (way.records.path) {
        bw::SetEnvelopeLook(bw::EnvelopeLook::WhenAwaited);
        const Outcome held = Run(way, input, Scratch() + QStringLiteral("/held"), data[1],
                                 bw::PieceWriting::WriterThreadWhenFull);
        bw::SetEnvelopeLook(bw::EnvelopeLook::Beside);
        if (!(calling == held))
            Report("held to the end", calling, held);
    }

    const QString inputs = Scratch() + QStringLiteral("/inputs");
    const QStringList paths = FolderInputs(inputs, body);
    const Outcome inOrder = RunFolder(way, paths, Scratch() + QStringLiteral("/in-order"), 1);
    const Outcome sideBySide = RunFolder(way, paths, Scratch() + QStringLiteral("/pool"), 3);
    QDir(inputs).removeRecursively();
    if (!(inOrder == sideBySide))
        Report("in order", inOrder, sideBySide);
    return 0;
}
