/*
 * Keeps the files of one run in a hash keyed by device and inode, holding each file's path and,
 * for a piece, the input it came from. Inputs arrive through addInput or source, pieces through
 * addPiece, and refusal reads the same hash to explain why a piece may not replace a file. A path
 * that cannot be stat'ed is never recorded.
 */
#include "split/RunFiles.h"

#include <QFile>
#include <sys/stat.h>

namespace bw {

namespace {

// stat() follows links, so a link and its target share one identity; any failure gives nullopt.
std::optional<struct stat> statOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

void RunFiles::addInput(const QString& path) {
    // insert() replaces an entry with the same identity, so a file already known as a piece is
    // recorded as an input instead.
    if (const std::optional<struct stat> info = statOf(path))
        m_files.insert(FileIdentity{std::uint64_t(info->st_dev), std::uint64_t(info->st_ino)},
                       Known{path, QString()});
}

PieceSource RunFiles::source(const QString& inputPath) {
    PieceSource source{*this, inputPath};
    if (const std::optional<struct stat> info = statOf(inputPath)) {
        const FileIdentity id{std::uint64_t(info->st_dev), std::uint64_t(info->st_ino)};
        // Unlike addInput, an existing entry is kept, so a file already known as a piece keeps
        // that record.
        if (!m_files.contains(id))
            m_files.insert(id, Known{inputPath, QString()});
        if (S_ISREG(info->st_mode))
            source.permissions = unsigned(info->st_mode) & 0666u;
    }
    return source;
}

void RunFiles::addPiece(FileIdentity id, const QString& piecePath, const QString& inputPath) {
    m_files.insert(id, Known{piecePath, inputPath});
}

std::optional<QString> RunFiles::refusal(FileIdentity id) const {
    const auto known = m_files.constFind(id);
    if (known == m_files.cend())
        return std::nullopt;
    // An empty pieceOf marks an input.
    if (known->pieceOf.isEmpty())
        return QStringLiteral("is the input file %1 of this run").arg(known->path);
    return QStringLiteral("was written in this run as a piece of %1").arg(known->pieceOf);
}

} // namespace bw
