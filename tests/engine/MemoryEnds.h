#pragma once

// In-memory ends for the cutters: a byte source and a piece sink that need no files.
#include "core/Problem.h"
#include "engine/input/ByteSource.h"
#include "engine/pieces/PieceSink.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace bw::test {

// Gives the bytes at most step at a time, so chunk boundaries fall everywhere. failAt makes
// reading fail (EIO) once that many bytes were given.
class MemorySource final : public ByteSource {
public:
    std::optional<std::int64_t> failAt;

    MemorySource(QByteArray bytes, std::int64_t step)
        : m_bytes(std::move(bytes))
        , m_step(step) {}
    std::int64_t read(char* buffer, std::int64_t size) override {
        std::int64_t n = std::min({size, m_step, std::int64_t(m_bytes.size()) - m_at});
        if (failAt && m_at + n > *failAt) {
            n = *failAt - m_at;
            if (n == 0)
                throw ProblemError(Problem{.stage = Problem::Stage::ReadInput, .error = EIO});
        }
        std::memcpy(buffer, m_bytes.constData() + m_at, std::size_t(n));
        m_at += n;
        return n;
    }
    std::int64_t sizeHint() const override { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    std::int64_t m_step;
    std::int64_t m_at = 0;
};

// Keeps the finished pieces; counts the ones begun and removed. failAfter makes writing fail
// once that many bytes of the current piece are taken (ENOSPC, like a full disk).
class MemorySink final : public PieceSink {
public:
    QList<QByteArray> pieces;
    int begun = 0;
    int discarded = 0;
    std::optional<std::int64_t> failAfter;
    bool mayHold = false;

    void begin(std::int64_t number) override {
        ++root().begun;
        m_number = number;
        m_open = QByteArray();
    }
    void write(const char* bytes, std::int64_t size) override {
        m_open.append(bytes, qsizetype(size));
        if (failAfter && m_open.size() > *failAfter)
            throw ProblemError(Problem{.stage = Problem::Stage::WritePiece,
                                       .error = ENOSPC,
                                       .piecePath = path(),
                                       .offset = *failAfter});
    }
    void finish() override {
        if (m_dropping)
            return;
        root().pieces.append(m_open);
        root().names.append(m_group + QLatin1Char('#') + QString::number(m_number));
    }
    // With mayHold, pieces may be held for their end (see PieceSink::holdEnds): they are kept
    // as they come, and get it, or go, when it comes.
    bool holdEnds(AwaitEnd) override {
        m_heldFrom = mayHold ? pieces.size() : -1;
        return mayHold;
    }
    void endHeld(const std::optional<QByteArray>& ending) override {
        if (m_heldFrom < 0)
            return;
        if (ending) {
            for (qsizetype i = m_heldFrom; i < pieces.size(); ++i)
                pieces[i] += *ending;
        } else {
            pieces.resize(m_heldFrom);
            names.resize(m_heldFrom);
            m_dropping = true;
        }
        m_heldFrom = -1;
    }
    void discard() override { ++root().discarded; }
    void readBack(std::int64_t offset, char* bytes, std::int64_t size) override {
        std::memcpy(bytes, m_open.constData() + offset, std::size_t(size));
    }
    void cutBack(std::int64_t size) override { m_open.truncate(qsizetype(size)); }
    QString path() const { return QStringLiteral("piece%1").arg(m_number); }
    // A group's pieces go with the others, named in names as "GROUP#NUMBER".
    std::unique_ptr<PieceSink> forGroup(const QString& group) override {
        auto sink = std::make_unique<MemorySink>();
        sink->m_root = this;
        sink->m_group = group;
        sink->failAfter = failAfter;
        return sink;
    }
    QStringList names; // of each piece in pieces: "#NUMBER" when not of a group

private:
    MemorySink& root() { return m_root ? *m_root : *this; }

    MemorySink* m_root = nullptr;
    QString m_group;
    std::int64_t m_number = 0;
    QByteArray m_open;
    qsizetype m_heldFrom = -1; // the first piece held for its end, while they are
    bool m_dropping = false;   // the pieces held went, and those after them go
};

} // namespace bw::test
