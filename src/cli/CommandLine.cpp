/*
 * Parses the splitter tool's arguments into a CommandLine and builds its --help text. Every option
 * is declared once in Options, which ParseCommandLine and HelpText each add to a parser of their
 * own, so the help lists exactly the options that are parsed. ParseCommandLine lets Qt's parser
 * check the syntax, answers help or version before any value is looked at, copies the plain
 * values, and runs ValueError on values and combinations. Numbers are parsed and stored only after
 * every check has passed, and a usage error returns a fresh CommandLine, so it never carries
 * partly filled values.
 */
#include "cli/CommandLine.h"

#include "engine/records/JsonPointer.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstring>
#include <limits>

namespace bw {

namespace {

// HelpText puts this between its own usage line and Qt's list of options; the rule that any record
// option chooses record mode is what RecordOptionGiven and ValueError enforce.
const QString kDescription = QStringLiteral(
    "Cuts JSON text files into numbered pieces at the lines holding \"TAG\":\n"
    "The pieces of NAME.json are NAME_split1.json, NAME_split2.json, ...\n\n"
    "For every PATH one line on stdout: \"PATH: N pieces in FOLDER/\" (\"1 piece\";\n"
    "\"./\" for the current folder), ending in \" (failed)\" when an error was\n"
    "reported for it and in \" (stopped)\" when a signal stopped it. Errors go to\n"
    "stderr, progress too when stderr is a terminal.\n\n"
    "With --records N the pieces hold N records each instead: the elements of a\n"
    "top-level array (each piece an array) or the values of JSON Lines (each\n"
    "piece JSON Lines), every record's bytes kept as they are. A .jsonl or .ndjson\n"
    "input is always read as JSON Lines and its pieces keep that extension; a\n"
    "folder gives these files of its tree as well as its *.json files.\n"
    "With --max-bytes SIZE each piece is as large as it can be without its file\n"
    "passing SIZE bytes; a record that alone is larger gets a piece of its own,\n"
    "with a warning. --format makes the pieces JSON Lines or arrays whatever the\n"
    "input is.\n"
    "With --path POINTER the records are the elements of the array at that place\n"
    "of the document, and every piece is the whole document holding its records\n"
    "there (the input is read through once before any piece is written).\n"
    "With --group-by POINTER each record goes to the pieces of its value at that\n"
    "place in it: NAME_VALUE.json, then NAME_VALUE_split2.json, ... when --records\n"
    "or --max-bytes ends a piece; NAME_none.json holds the records without it.\n"
    "Each of --max-bytes, --format, --path and --group-by alone also chooses\n"
    "record mode.\n"
    "Malformed input is reported as PATH:LINE:COLUMN: reason.");

// HelpText appends this after the options and the positional argument that Qt lists.
const QString kExamplesAndExitStatus = QStringLiteral(
    "\nExamples:\n"
    "  brindlewick-split -t firstName people.json\n"
    "      people_split1.json, people_split2.json, ... beside people.json\n"
    "  brindlewick-split -t id -x 1000 -o pieces data/ export.json\n"
    "      1000 \"id\": lines a piece, for every *.json under data/ and export.json,\n"
    "      all into the folder pieces\n"
    "  brindlewick-split -r 1000 export.json\n"
    "      export_split1.json, ...: JSON arrays of 1000 records each, from a\n"
    "      top-level array however it is formatted (minified or pretty-printed)\n"
    "  brindlewick-split -b 5M results.json\n"
    "      results_split1.json, ...: arrays of as many records as fit in 5 MiB\n"
    "      each (5,242,880 bytes), for an upload limit\n"
    "  brindlewick-split -f lines -r 10000 features.json\n"
    "      features_split1.jsonl, ...: 10000 records each, one a line\n"
    "  brindlewick-split -r 500 -p /features parcels.geojson\n"
    "      parcels_split1.json, ...: each a GeoJSON FeatureCollection of 500\n"
    "      features, the members around the array copied into every piece\n"
    "  brindlewick-split -r 100 -p /results orders.json\n"
    "      an API answer {\"count\": 12000, \"results\": [...], \"next\": ...}\n"
    "      cut into orders_split1.json, ...: the same answer, 100 results each\n"
    "  brindlewick-split -g /customer/country -b 10M orders.json\n"
    "      orders_DE.json, orders_FR.json, ..., orders_none.json: the orders of\n"
    "      each country, in input order, orders_DE_split2.json past 10 MiB\n"
    "  gunzip -c big.json.gz | brindlewick-split -t id --name big -\n"
    "      standard input, cut into big_split1.json, ... in the current folder\n"
    "\nExit status:\n"
    "  0  every input was split\n"
    "  1  an error was reported for some input\n"
    "  2  bad arguments; nothing was written\n"
    "  128+N  stopped by signal N (130 for Ctrl-C, 143 for kill, 129 for hang-up)\n");

// The options in the order --help lists them; new ones go into this one place.
struct Options {
    // Every option but --name has a short and a long name, given in that order, so
    // names().constLast() is the long name that the error messages use.
    QCommandLineOption tag{{QStringLiteral("t"), QStringLiteral("tag")},
                           QStringLiteral("Cut at the lines holding \"TAG\": (any letter case)."),
                           QStringLiteral("TAG")};
    // Only the syntax is Qt's concern; whether the value is a number is decided by
    // ParseWholeNumber in ValueError.
    QCommandLineOption every{
        {QStringLiteral("x"), QStringLiteral("every")},
        QStringLiteral("Put X tags into each piece, a whole number from 1 to 2147483647 "
                       "written with digits only (default 1)."),
        QStringLiteral("X")};
    // Its value is checked by ParseWholeNumber in RecordValueError and parsed again once all
    // checks pass.
    QCommandLineOption records{
        {QStringLiteral("r"), QStringLiteral("records")},
        QStringLiteral("Instead of cutting at a tag, cut the records (the elements of a top-level "
                       "array, or the lines of JSON Lines) into valid JSON pieces of N records "
                       "each, whatever the formatting; N a whole number from 1 to 2147483647."),
        QStringLiteral("N")};
    // Giving it chooses record mode; ValueError checks the pointer with PointerError.
    QCommandLineOption path{
        {QStringLiteral("p"), QStringLiteral("path")},
        QStringLiteral("Record mode: the records are the elements of the array at POINTER, "
                       "a JSON pointer (RFC 6901) such as /results or /data/items (~1 stands for "
                       "'/' and ~0 for '~' in a name); each piece is the whole document with "
                       "that array holding its records."),
        QStringLiteral("POINTER")};
    QCommandLineOption groupBy{
        {QStringLiteral("g"), QStringLiteral("group-by")},
        QStringLiteral("Record mode: put each record into the pieces of its value at POINTER in "
                       "it (a JSON pointer such as /userId or /address/country), named "
                       "NAME_VALUE.json with VALUE made safe for a file name; records without "
                       "it go to NAME_none.json."),
        QStringLiteral("POINTER")};
    // ParseByteSize reads the value; a size that parses but is below 1 gets its own message in
    // RecordValueError.
    QCommandLineOption maxBytes{
        {QStringLiteral("b"), QStringLiteral("max-bytes")},
        QStringLiteral("Record mode: make each piece as large as it can be without its file "
                       "passing SIZE bytes, all of it counted in the pieces' encoding. SIZE is "
                       "digits with an optional K, M or G (times 1024, 1024^2, 1024^3) or KB, MB "
                       "or GB (times 1000, 1000^2, 1000^3). With --records a piece ends at "
                       "whichever limit comes first."),
        QStringLiteral("SIZE")};
    // FormatNamed takes only the names RecordFormatName gives for Lines and Array, so the input's
    // own shape cannot be asked for by name.
    QCommandLineOption format{
        {QStringLiteral("f"), QStringLiteral("format")},
        QStringLiteral("Record mode: write the pieces as FORMAT, 'lines' (JSON Lines, one record "
                       "a line, named .jsonl) or 'array' (JSON arrays, named .json), whatever "
                       "the input's shape (the default)."),
        QStringLiteral("FORMAT")};
    // Only stored here; nothing in this file checks that the folder exists.
    QCommandLineOption out{
        {QStringLiteral("o"), QStringLiteral("out")},
        QStringLiteral("Write the pieces into the existing folder DIR, not beside each input."),
        QStringLiteral("DIR")};
    // The only option without a short name, so its one name is also its long name.
    QCommandLineOption name{QStringLiteral("name"),
                            QStringLiteral("Name the pieces BASE_split1.json, ... (one input only; "
                                           "standard input's default is \"stdin\")."),
                            QStringLiteral("BASE")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("Print nothing but errors.")};
    // Must parse as a whole number and be 1 or more; when it is not given, line.jobs keeps its
    // default.
    QCommandLineOption jobs{
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("Cut up to N inputs side by side, each by one thread (default: one per "
                       "core this process may use; 1 cuts one input after the other). What is "
                       "printed, and in which order, stays the same."),
        QStringLiteral("N")};
    // Declared as ordinary options instead of Qt's own, so ParseCommandLine answers them itself,
    // help before version.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};

    // Qt's own help option would add --help-all for Qt's options, which this tool does not take.
    void addTo(QCommandLineParser& parser) const {
        // --help lists the options in the order given here.
        parser.addOptions({tag, every, records, maxBytes, format, path, groupBy, out, name, quiet,
                           jobs, help, version});
        // HelpText drops Qt's usage line, where PATH... would appear, and writes its own.
        parser.addPositionalArgument(
            QStringLiteral("PATH"),
            QStringLiteral("Input files, split in the order given. A folder stands for every "
                           "*.json file of its whole tree; - reads standard input, whose pieces "
                           "go to --out or the current folder."),
            QStringLiteral("PATH..."));
    }
};

// Qt words its parse errors as sentences; the tool's messages are lower-case phrases.
QString AsPhrase(QString text) {
    // A Qt message such as "Unknown option 'z'." would become "unknown option 'z'".
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Guards the index below, which an empty text could not take.
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    return text;
}

CommandLine UsageError(QString what) {
    // Only the action and the message are set; every other field keeps its default.
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.usageError = std::move(what);
    return line;
}

// The comparison is exact, so letter case matters: "Lines" is refused when the name is "lines".
std::optional<RecordFormat> FormatNamed(const QString& name) {
    for (const RecordFormat format : {RecordFormat::Lines, RecordFormat::Array})
        if (name == RecordFormatName(format))
            return format;
    return std::nullopt;
}

// The values of record mode's options; the empty text when they are well formed.
QString RecordValueError(const QCommandLineParser& parser, const Options& options) {
    // Only checks that the text parses; the value is parsed again in ParseCommandLine after all
    // checks pass.
    if (parser.isSet(options.records) && !ParseWholeNumber(parser.value(options.records)))
        return QStringLiteral("invalid number for --records: '%1' (digits only, such as 1000)")
            .arg(parser.value(options.records));
    if (parser.isSet(options.maxBytes)) {
        const std::optional<std::int64_t> size = ParseByteSize(parser.value(options.maxBytes));
        if (!size)
            return QStringLiteral("invalid size for --max-bytes: '%1' (digits with an optional "
                                  "K, M, G, KB, MB or GB, such as 10M)")
                .arg(parser.value(options.maxBytes));
        // A size that parses but is below 1, such as "0", is refused with its own message.
        if (*size < 1)
            return QStringLiteral("--max-bytes must be at least 1 byte");
    }
    if (parser.isSet(options.format) && !FormatNamed(parser.value(options.format)))
        return QStringLiteral("invalid format for --format: '%1' (lines or array)")
            .arg(parser.value(options.format));
    return {};
}

// The first option of record mode given, by its long name; empty when none was.
QString RecordOptionGiven(const QCommandLineParser& parser, const Options& options) {
    // This order decides which option a conflict message names: with both --records and --path
    // given, "records" is returned.
    for (const QCommandLineOption* option :
         {&options.records, &options.maxBytes, &options.format, &options.path, &options.groupBy})
        if (parser.isSet(*option))
            return option->names().constLast();
    return {};
}

// The checks that need only the arguments themselves; the empty text when they pass.
QString ValueError(const QCommandLineParser& parser, const Options& options,
                   const CommandLine& line) {
    // Checked first, so with both --jobs and --every bad only the --jobs error is shown; a parsed
    // 0 is refused here.
    if (parser.isSet(options.jobs)) {
        const std::optional<std::int64_t> jobs = ParseWholeNumber(parser.value(options.jobs));
        if (!jobs || *jobs < 1)
            return QStringLiteral("invalid number for --jobs: '%1' (1 or more, such as 2)")
                .arg(parser.value(options.jobs));
    }
    if (parser.isSet(options.every) && !ParseWholeNumber(parser.value(options.every)))
        return QStringLiteral("invalid number for --every: '%1' (digits only, such as 1000)")
            .arg(parser.value(options.every));
    if (const QString error = RecordValueError(parser, options); !error.isEmpty())
        return error;
    // Tag mode and record mode exclude each other: any record option together with --tag or
    // --every is refused, naming the first record option found.
    if (const QString option = RecordOptionGiven(parser, options); !option.isEmpty()) {
        if (parser.isSet(options.tag))
            return QStringLiteral("--tag and --%1 cannot be used together").arg(option);
        if (parser.isSet(options.every))
            return QStringLiteral("--every goes with --tag, not with --%1").arg(option);
    }
    for (const QCommandLineOption* option : {&options.path, &options.groupBy}) {
        const QString pointer = parser.value(*option);
        // An error is reported only for an option that was given, so an absent --path or
        // --group-by never fails here.
        if (const QString error = PointerError(pointer); parser.isSet(*option) && !error.isEmpty())
            return QStringLiteral("invalid --%1 '%2': %3")
                .arg(option->names().constLast(), pointer, error);
    }
    // A single standard input among the paths is allowed; naming it twice is refused before
    // anything is read.
    if (line.paths.count(kStandardInput) > 1)
        return QStringLiteral("standard input (-) can be read only once");
    if (line.name) {
        // Refuses only an empty name and one containing '/', so the pieces stay in the chosen
        // folder.
        if (line.name->isEmpty() || line.name->contains(QLatin1Char('/')))
            return QStringLiteral("--name takes a file name without '/': '%1'").arg(*line.name);
    }
    return {};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    // Qt's syntax errors, such as an unknown option or a missing value, end the parse before help
    // is looked at, so "--help --bogus" is a usage error.
    if (!parser.parse(arguments))
        return UsageError(AsPhrase(parser.errorText()));
    CommandLine line;
    // Help wins over version when both are given, and both skip every value check below.
    if (parser.isSet(options.help)) {
        line.action = CommandLine::Action::ShowHelp;
        return line;
    }
    if (parser.isSet(options.version)) {
        line.action = CommandLine::Action::ShowVersion;
        return line;
    }
    // value() gives an empty text when --tag was not given.
    line.tag = parser.value(options.tag);
    if (parser.isSet(options.out))
        line.outFolder = parser.value(options.out);
    if (parser.isSet(options.name))
        line.name = parser.value(options.name);
    line.quiet = parser.isSet(options.quiet);
    // Paths and name are stored before ValueError, because its standard-input and --name checks
    // read them from line.
    line.paths = parser.positionalArguments();
    if (const QString error = ValueError(parser, options, line); !error.isEmpty())
        return UsageError(error);
    // ValueError has accepted this text already, so ParseWholeNumber gives a value here.
    if (parser.isSet(options.every))
        line.every = *ParseWholeNumber(parser.value(options.every));
    if (parser.isSet(options.jobs))
        line.jobs = ParseWholeNumber(parser.value(options.jobs));
    if (parser.isSet(options.records))
        line.records = ParseWholeNumber(parser.value(options.records));
    if (parser.isSet(options.maxBytes))
        line.maxBytes = ParseByteSize(parser.value(options.maxBytes));
    if (parser.isSet(options.format))
        line.format = FormatNamed(parser.value(options.format));
    if (parser.isSet(options.path))
        line.path = parser.value(options.path);
    if (parser.isSet(options.groupBy))
        line.groupBy = parser.value(options.groupBy);
    return line;
}

QString HelpText() {
    QCommandLineParser parser;
    // A parser of its own, filled from the same Options, so the help can be built without any
    // arguments.
    parser.setApplicationDescription(kDescription);
    Options().addTo(parser);
    // Qt's usage line names the program by the path it was started with; the name is enough.
    const QString qtHelp = parser.helpText();
    // Qt's first line, its usage line, is cut off by keeping the text from the first newline on,
    // and replaced by one that names the program by the application name set for this process.
    return QStringLiteral("Usage: %1 [options] PATH...").arg(QCoreApplication::applicationName()) +
           qtHelp.mid(qtHelp.indexOf(QLatin1Char('\n'))) + kExamplesAndExitStatus;
}

} // namespace bw
