#include "engine/pieces/RunFiles.h"

#include "core/PathFunctions.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>

namespace bw {

namespace {

std::optional<struct stat> statOf(const QString& path) {
    struct stat info {};
    if (::stat(PathBytes(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

void RunFiles::addInput(const QString& path) {
    if (const std::optional<struct stat> info = statOf(path))
        m_inputs.insert(IdentityOf(*info), path);
}

PieceSource RunFiles::source(const QString& inputPath) {
    PieceSource source{*this, inputPath, ++m_sources};
    if (const std::optional<struct stat> info = statOf(inputPath)) {
        m_inputs.insert(IdentityOf(*info), inputPath);
        if (S_ISREG(info->st_mode))
            source.permissions = unsigned(info->st_mode) & 0666u;
    }
    return source;
}

std::optional<RunFiles::Refusal> RunFiles::fileRefusal(FileIdentity file) const {
    if (const auto input = m_inputs.constFind(file); input != m_inputs.cend())
        return Refusal{Problem::Refusal::InputOfRun, *input};
    return std::nullopt;
}

std::optional<RunFiles::Refusal> RunFiles::seriesRefusal(const PieceName& name,
                                                         const PieceSource& source) {
    const Series* series = seriesOf(name.base);
    if (series && series->source != source.id && name.number >= series->first &&
        name.number <= series->last)
        return Refusal{Problem::Refusal::PieceOfRun, series->inputPath};
    return std::nullopt;
}

void RunFiles::addPiece(const PieceName& name, const PieceSource& source) {
    Series* series = seriesOf(name.base);
    if (!series) {
        m_lastIndex = qsizetype(m_series.size());
        m_seriesIndex.insert(seriesKeyOf(name.base), m_lastIndex);
        m_series.push_back(Series{source.id, source.inputPath, name.number, name.number});
        return;
    }
    // A series another input began keeps that input's numbers (a window run can move an
    // input's later pieces into a folder where another input's pieces of that name stand).
    if (series->source != source.id)
        return;
    series->first = std::min(series->first, name.number);
    series->last = std::max(series->last, name.number);
}

RunFiles::Series* RunFiles::seriesOf(const QString& base) {
    if (base != m_lastBase) {
        m_lastBase = base;
        m_lastIndex = m_seriesIndex.value(seriesKeyOf(base), -1);
    }
    return m_lastIndex < 0 ? nullptr : &m_series[std::size_t(m_lastIndex)];
}

RunFiles::SeriesKey RunFiles::seriesKeyOf(const QString& base) {
    const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : base.left(slash + 1);
    auto known = m_folders.find(folder);
    if (known == m_folders.end()) {
        const std::optional<struct stat> info = statOf(folder);
        known = m_folders.insert(folder, info ? IdentityOf(*info) : FileIdentity{});
    }
    if (*known == FileIdentity{})
        return SeriesKey{FileIdentity{}, base};
    return SeriesKey{*known, base.mid(slash + 1)};
}

} // namespace bw
