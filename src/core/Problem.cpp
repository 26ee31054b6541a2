/*
 * Turns the facts of a Problem into the sentences both front ends show. ProblemReason picks the
 * wording by stage, calling RefusalText for refused pieces and PathText for pointer problems, and
 * both append ArraysInIt's list of the arrays found. ProblemText adds what became of an unfinished
 * piece, and ProblemError carries that text as its Failure description together with the Problem
 * itself.
 */
#include "core/Problem.h"

#include "core/PathFunctions.h"

#include <QLocale>
#include <QStringList>

namespace bw {

namespace {

// Why a piece was not written, as a sentence about the file at its name.
QString RefusalText(const Problem& problem) {
    // Most texts continue a sentence whose subject is the file; FolderBusy and WaitStopped are
    // about the folder, so they stand as clauses of their own.
    switch (problem.refusal) {
    case Problem::Refusal::PieceOfRun:
        return QStringLiteral("was written in this run as a piece of %1").arg(problem.detail);
    case Problem::Refusal::InputOfRun:
        return QStringLiteral("is the input file %1 of this run").arg(problem.detail);
    case Problem::Refusal::SymbolicLink:
        return QStringLiteral("is a symbolic link, which is not followed,");
    case Problem::Refusal::NotRegular:
        return QStringLiteral("is not a regular file");
    case Problem::Refusal::ChangedDuringRun:
        return QStringLiteral("was written while this run went on (by another program, or as a "
                              "piece of this run on a file system that ignores letter case)");
    case Problem::Refusal::FolderBusy:
        return QStringLiteral("another run is writing pieces into this folder");
    case Problem::Refusal::WaitStopped:
        return QStringLiteral(
            "the run was stopped while it waited for another run writing pieces into this folder");
    // None, and any value the switch does not name, falls through to the generic sentence after
    // the switch.
    case Problem::Refusal::None:
        break;
    }
    return QStringLiteral("is not to be replaced");
}

QString PlaceName(const QString& place) {
    return place.isEmpty() ? QStringLiteral("the document") : place;
}

// "; arrays in it: /results (12,000 records), /meta/tags (1 record)", or nothing.
QString ArraysInIt(const Problem& problem) {
    if (problem.arrays.empty())
        return {};
    // A fixed English locale groups digits the same way whatever the user's locale, so 12000
    // records reads "12,000".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QStringList listed;
    // The whole document's pointer is empty and is shown as "" so its entry is not blank; "record"
    // is singular only for exactly 1.
    for (const FoundArray& array : problem.arrays)
        listed << QStringLiteral("%1 (%2 %3)")
                      .arg(array.pointer.isEmpty() ? QStringLiteral("\"\"") : array.pointer,
                           english.toString(qlonglong(array.records)),
                           array.records == 1 ? QStringLiteral("record")
                                              : QStringLiteral("records"));
    if (problem.moreArrays)
        listed << QStringLiteral("...");
    return QStringLiteral("; arrays in it: ") + listed.join(QStringLiteral(", "));
}

QString PathText(const Problem& problem) {
    const QString found = QStringLiteral("a JSON ") + problem.found;
    // There are three cases: a member missing on the way, the array asked for being another value
    // (place equals pointer, e.g. "/results names a JSON object, not an array"), or a value on the
    // way not being an object.
    if (problem.stage == Problem::Stage::PathMissing)
        return QStringLiteral("%1 names nothing: %2 has no member \"%3\"")
                   .arg(problem.pointer, PlaceName(problem.place), problem.detail) +
               ArraysInIt(problem);
    if (problem.place == problem.pointer)
        return (problem.pointer.isEmpty() ? QStringLiteral("%1 is %2, not an array")
                                          : QStringLiteral("%1 names %2, not an array"))
                   .arg(PlaceName(problem.pointer), found) +
               ArraysInIt(problem);
    return QStringLiteral("%1 names nothing: %2 is %3, not an object (a pointer follows the "
                          "members of objects only)")
        .arg(problem.pointer, PlaceName(problem.place), found);
}

} // namespace

// The base is built first, from problem before it is moved into m_problem.
ProblemError::ProblemError(Problem problem)
    : Failure(ProblemText(problem))
    , m_problem(std::move(problem)) {}

QString ProblemReason(const Problem& problem) {
    using Stage = Problem::Stage;
    switch (problem.stage) {
    case Stage::OpenInput:
    case Stage::ReadInput:
    case Stage::CreatePiece:
    case Stage::WritePiece:
        // These stages carry only an errno, so the system's words are the whole reason.
        return SystemErrorText(problem.error);
    case Stage::InputChangedSize:
        return QStringLiteral(
                   "The file changed size while it was read (%1 bytes when opened, %2 read)")
            .arg(problem.size)
            .arg(problem.offset);
    case Stage::NoTextAfterMark:
        return QStringLiteral("The file holds no text after its UTF-8 mark");
    case Stage::LongLineSpill:
        return FileFailure(SystemErrorText(problem.error),
                           QStringLiteral("the temporary file for a long line in ") +
                               problem.detail);
    case Stage::ReadAheadSpill:
        return FileFailure(SystemErrorText(problem.error), problem.detail);
    case Stage::RefusedPiece:
        // Folder refusals read as a clause of their own. The others continue a sentence about the
        // file, e.g. "is not a regular file and is not replaced; the rest of in.json is not
        // split".
        if (problem.refusal == Problem::Refusal::FolderBusy ||
            problem.refusal == Problem::Refusal::WaitStopped) // about the folder, not the file
            return RefusalText(problem) +
                   QStringLiteral("; the rest of %1 is not split").arg(problem.inputPath);
        return RefusalText(problem) +
               QStringLiteral(" and is not replaced; the rest of %1 is not split")
                   .arg(problem.inputPath);
    case Stage::MalformedJson:
        return problem.detail;
    case Stage::NotRecords:
        if (!problem.arrays.empty())
            return QStringLiteral("found a JSON object, not an array") + ArraysInIt(problem);
        return problem.detail;
    case Stage::PathMissing:
    case Stage::PathNotArray:
        return PathText(problem);
    // Shifting by 20 bits gives whole MiB rounded down, so a size of 5,767,168 bytes (5.5 MiB)
    // shows as 5.
    case Stage::EnvelopeTooLarge:
        return QStringLiteral("what surrounds the array at %1 is larger than %2 MiB, the most "
                              "held to be copied into every piece")
            .arg(PlaceName(problem.pointer), QString::number(problem.size >> 20));
    case Stage::BadCount:
        return QStringLiteral("the count must be a whole number from 1 to 2147483647");
    }
    // This is reached only for a stage value outside the enumerators.
    return problem.detail;
}

QString ProblemText(const Problem& problem) {
    // Only WritePiece carries pieceRemoved, so only it says what became of the piece.
    if (problem.stage != Problem::Stage::WritePiece)
        return ProblemReason(problem);
    return ProblemReason(problem) +
           (problem.pieceRemoved ? QStringLiteral("; the unfinished piece was removed")
                                 : QStringLiteral("; the unfinished piece could not be removed"));
}

} // namespace bw
