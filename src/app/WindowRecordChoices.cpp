/*
 * Moves the window's record options between the settings store, the engine's description of a
 * split and the "Record Options..." form. The choices are kept as the texts the user typed, and
 * WindowSplitWay is where they are parsed: a bad size becomes no limit, and a pointer is parsed
 * only when it is not empty. The form edits its own copy of the choices, reports the first invalid
 * field, and asks an injected lister for the arrays of the first listed file. The default lister
 * opens the file through the engine and words its failures as a split's error report would.
 */
#include "app/WindowRecordChoices.h"

#include "app/WindowTexts.h"
#include "core/Numbers.h"
#include "core/SettingsStore.h"
#include "engine/input/InputFile.h"
#include "engine/records/ArrayList.h"
#include "engine/records/JsonPointer.h"

namespace bw {

WindowRecordChoices LoadRecordChoices(const SettingsStore& store) {
    // Every key comes back as the text that was stored; the format goes through
    // RecordFormatFromText, the reverse of the RecordFormatName used when storing.
    return WindowRecordChoices{store.read(keys::RecordMaxBytes), store.read(keys::RecordPath),
                               RecordFormatFromText(store.read(keys::RecordOutput)),
                               store.read(keys::RecordGroupBy)};
}

void StoreRecordChoices(SettingsStore& store, const WindowRecordChoices& choices) {
    store.write(keys::RecordMaxBytes, choices.maxBytes);
    store.write(keys::RecordPath, choices.path);
    store.write(keys::RecordOutput, RecordFormatName(choices.format));
    store.write(keys::RecordGroupBy, choices.groupBy);
}

SplitWay WindowSplitWay(CutWay way, std::int64_t count, const WindowRecordChoices& choices) {
    // Tag mode uses none of the record choices; the third field is false here and true in record
    // mode.
    if (way == CutWay::Tags)
        return SplitWay{SplitWay::Mode::Tags, count, false};
    // The dialog lets only valid texts through; one edited in the settings file counts as not
    // given.
    RecordChoices records;
    // A limit of 0 means none, so a blank text, "0" or a text such as "abc" all end up as no
    // limit.
    records.maxBytes = PieceSizeLimit(choices.maxBytes).value_or(0);
    records.format = choices.format;
    // An empty pointer leaves the path unset, which stands for the top-level array.
    if (!choices.path.isEmpty())
        records.path = ParseJsonPointer(choices.path);
    if (!choices.groupBy.isEmpty())
        records.groupBy = ParseJsonPointer(choices.groupBy);
    return SplitWay{SplitWay::Mode::Records, count, true, records};
}

// A file's problems are worded as a split's are (see ReportOf).
ArrayNames EngineArrayNames() {
    return [](const QString& file) {
        // fail fills in the file when the problem names no input, then throws a Failure carrying
        // the description ReportOf gives, so it never returns.
        const auto fail = [&file](Problem problem) {
            if (problem.inputPath.isEmpty())
                problem.inputPath = file;
            throw Failure(ReportOf(problem).description);
        };
        OpenedInput input = OpenInput(file, -1, {});
        if (!input.file)
            fail(*input.problem);
        InputSource source(*input.file);
        // A JSON syntax error becomes a MalformedJson problem with line, column and reason, which
        // ReportOf words with its place; other engine problems keep their own stage.
        try {
            return ListArrays(source).arrays;
        } catch (const JsonProblem& problem) {
            fail(Problem{.stage = Problem::Stage::MalformedJson,
                         .line = problem.line,
                         .column = problem.column,
                         .detail = problem.reason});
        } catch (const ProblemError& failure) {
            fail(failure.problem());
        }
        // Not reached, since every path through fail throws; it gives the lambda a return value on
        // every path.
        return std::vector<FoundArray>{};
    };
}

std::optional<std::int64_t> PieceSizeLimit(const QString& text) {
    const std::optional<std::int64_t> size = ParseByteSize(QStringView(text).trimmed());
    // The text is trimmed first, so " 5M " is taken; a parsed size below 1 gives nothing, like
    // text that does not parse.
    return size && *size >= 1 ? size : std::nullopt;
}

RecordOptionsForm::RecordOptionsForm(WindowRecordChoices choices, QString firstListedFile,
                                     ArrayNames lister)
    : m_choices(std::move(choices))
    , m_firstListedFile(std::move(firstListedFile))
    , m_lister(std::move(lister)) {}

std::optional<QString> RecordOptionsForm::problem() const {
    // A blank size is allowed and means no limit; only a non-blank text that PieceSizeLimit
    // refuses is an error. The checks follow the fields' order and stop at the first bad one.
    if (!m_choices.maxBytes.trimmed().isEmpty() && !PieceSizeLimit(m_choices.maxBytes))
        return QStringLiteral("The largest piece is a number of bytes, optionally followed by K, "
                              "M or G (times 1024) or KB, MB or GB (times 1000), such as 10M.");
    if (!ParseJsonPointer(m_choices.path))
        return QStringLiteral("The array is named by a JSON Pointer such as /results, or left "
                              "empty for the top level.");
    if (!ParseJsonPointer(m_choices.groupBy))
        return QStringLiteral("Group by takes a JSON Pointer such as /userId, or nothing.");
    return std::nullopt;
}

bool RecordOptionsForm::canListArrays() const {
    return whyNoArrayList().isEmpty();
}

QString RecordOptionsForm::whyNoArrayList() const {
    // A missing lister is reported before an empty file list.
    if (!m_lister)
        return QStringLiteral("No way to list a file's arrays here.");
    if (m_firstListedFile.isEmpty())
        return QStringLiteral("Add a file to the list first: its arrays are shown.");
    return {};
}

std::vector<FoundArray> RecordOptionsForm::arrays() const {
    // Nothing is checked here: an empty std::function throws bad_function_call when called, so
    // canListArrays is the check to make first.
    return m_lister(m_firstListedFile);
}

} // namespace bw
