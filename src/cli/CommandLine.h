#pragma once

#include "core/Numbers.h"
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
    std::optional<std::int64_t> jobs; // --jobs N as written, 1 or more
    std::optional<QString> name;      // --name BASE
    QStringList paths;                // in the order given; kStandardInput for standard input

    // Any option of record mode chooses it.
    bool recordMode() const { return records || maxBytes || format || path || groupBy; }
};

// arguments include the program name first, as QCoreApplication::arguments() gives them.
CommandLine ParseCommandLine(const QStringList& arguments);

// The text of --help: usage, options, arguments, examples and exit statuses.
QString HelpText();

} // namespace bw
