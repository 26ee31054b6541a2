#include "core/Problem.h"

#include "core/PathFunctions.h"

namespace bw {

namespace {

// Why a piece was not written, as a sentence about the file at its name.
QString RefusalText(const Problem& problem) {
    switch (problem.refusal) {
    case Problem::Refusal::PieceOfRun:
        return QStringLiteral("was written in this run as a piece of %1").arg(problem.detail);
    case Problem::Refusal::InputOfRun:
        return QStringLiteral("is the input file %1 of this run").arg(problem.detail);
    case Problem::Refusal::SymbolicLink:
        return QStringLiteral("is a symbolic link, which is not followed,");
    case Problem::Refusal::NotRegular:
        return QStringLiteral("is not a regular file");
    case Problem::Refusal::FolderBusy:
        return QStringLiteral("another run is writing pieces into this folder");
    case Problem::Refusal::WaitStopped:
        return QStringLiteral(
            "the run was stopped while it waited for another run writing pieces into this folder");
    case Problem::Refusal::None:
        break;
    }
    return QStringLiteral("is not to be replaced");
}

} // namespace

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
        if (problem.refusal == Problem::Refusal::FolderBusy ||
            problem.refusal == Problem::Refusal::WaitStopped) // about the folder, not the file
            return RefusalText(problem) +
                   QStringLiteral("; the rest of %1 is not split").arg(problem.inputPath);
        return RefusalText(problem) +
               QStringLiteral(" and is not replaced; the rest of %1 is not split")
                   .arg(problem.inputPath);
    case Stage::MalformedJson:
    case Stage::NotRecords:
        return problem.detail;
    case Stage::BadCount:
        return QStringLiteral("the count must be a whole number from 1 to 2147483647");
    }
    return problem.detail;
}

QString ProblemText(const Problem& problem) {
    if (problem.stage != Problem::Stage::WritePiece)
        return ProblemReason(problem);
    return ProblemReason(problem) +
           (problem.pieceRemoved ? QStringLiteral("; the unfinished piece was removed")
                                 : QStringLiteral("; the unfinished piece could not be removed"));
}

} // namespace bw
