#pragma once

// In-memory ends for the record cutter, and the oracle that judges its pieces with Qt's own
// JSON parser.
#include "MemoryEnds.h"
#include "engine/records/RecordSplitter.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <optional>

namespace bw::test {

// Strings that hold what a careless scanner would take for structure. (Here rather than in a
// test file: moc misreads a backslash before a quote inside a raw string.)
inline const QByteArray kTrickyStrings =
    R"(["[", "]", "{}", ",", "\"", "\\", "\\\"", "a\\\",b", "\u005D,\/", {"k,]":"v}["}])";

// Stops at the yield numbered stopAt (from 1), counting them; keeps the records reported over
// the byte limit, as number and bytes.
class CountingControls final : public RecordControls {
public:
    int yields = 0;
    int stopAt = 0; // 0: never
    QList<std::pair<qint64, qint64>> overLimit;
    bool yield(double) override { return ++yields != stopAt; }
    void recordOverLimit(std::int64_t number, std::int64_t bytes) override {
        overLimit.append({number, bytes});
    }
};

inline RecordOutcome cut(const QByteArray& input, std::int64_t perPiece, MemorySink& sink,
                         std::int64_t step = std::int64_t(1) << 20, bool linesByName = false) {
    MemorySource source(input, step);
    CountingControls controls;
    return CutRecords(source, sink, RecordOptions{perPiece, linesByName}, controls);
}

inline RecordOutcome cut(const QByteArray& input, const RecordOptions& options, MemorySink& sink,
                         CountingControls& controls, std::int64_t step) {
    MemorySource source(input, step);
    return CutRecords(source, sink, options, controls);
}

// The records of the array at path (a JSON pointer) of the document in input.
inline RecordOutcome cutAt(const QByteArray& input, const QString& path, std::int64_t perPiece,
                           MemorySink& sink, std::int64_t step = std::int64_t(1) << 20,
                           std::int64_t limit = kEnvelopeLimit) {
    MemorySource source(input, step);
    CountingControls controls;
    RecordOptions options{perPiece, false, RecordChoices{.path = *ParseJsonPointer(path)}, limit};
    return CutRecords(source, sink, options, controls);
}

// Text in whatever its mark says (UTF-8 without one).
inline QString decoded(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::encodingForData(bytes).value_or(QStringConverter::Utf8),
                           QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The records of JSON text by Qt's parser: an array's elements, or for JSON Lines the values
// of the lines. Nothing when any of it does not parse.
inline std::optional<QJsonArray> recordsOf(const QByteArray& bytes, bool jsonLines) {
    const QByteArray text = decoded(bytes).toUtf8();
    QJsonParseError error{};
    if (!jsonLines) {
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return std::nullopt;
        return document.array();
    }
    QJsonArray records;
    for (const QByteArray& line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson("[" + line + "]", &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1)
            return std::nullopt;
        records.append(document.array().at(0));
    }
    return records;
}

} // namespace bw::test
