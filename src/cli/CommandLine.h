#pragma once

#include "engine/records/RecordPieces.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace bw {

// The path that stands for standard input.
inline const QString kStandardInput = QStringLiteral("-");
// The base name of the pieces of standard input when --name is not given.
inline const QString kStandardInputName = QStringLiteral("stdin");

// What the arguments of brindlewick-split ask for. Only the syntax is judged here; whether the
// named files and folders exist is the run's business.
struct CommandLine {
    enum class Action { Split, ShowHelp, ShowVersion, UsageError };

    Action action = Action::Split;
    QString usageError; // what was wrong, in a few words, when action is UsageError

    QString tag;
    std::optional<QString> outFolder;     // --out DIR; the pieces go beside each input without it
    std::int64_t every = 1;               // --every X as written, range not yet checked
    std::optional<std::int64_t> records;  // --records N as written, range not yet checked
    std::optional<std::int64_t> maxBytes; // --max-bytes SIZE in bytes, 1 or more
    std::optional<RecordFormat> format;   // --format lines|array
    std::optional<QString> path;          // --path POINTER, a valid JSON pointer
    std::optional<QString> groupBy;       // --group-by POINTER, a valid JSON pointer
    bool quiet = false;
    std::optional<QString> name; // --name BASE
    QStringList paths;           // in the order given; kStandardInput for standard input

    // Any option of record mode chooses it.
    bool recordMode() const { return records || maxBytes || format || path || groupBy; }
};

// arguments include the program name first, as QCoreApplication::arguments() gives them.
CommandLine ParseCommandLine(const QStringList& arguments);

// The text of --help: usage, options, arguments, examples and exit statuses.
QString HelpText();

// A whole number in C notation: digits with an optional leading "+", nothing else (no blanks,
// no group or decimal separator, whatever the locale). Numbers too large for 64 bits give the
// largest value, so a range check refuses them like any other large number.
std::optional<std::int64_t> ParseWholeNumber(QStringView text);

// A size in bytes: a whole number (see ParseWholeNumber) with an optional suffix in any letter
// case, K, M or G for 1024, 1024² or 1024³, KB, MB or GB for 1000, 1000² or 1000³. Sizes too
// large for 64 bits give the largest value.
std::optional<std::int64_t> ParseByteSize(QStringView text);

} // namespace bw
