/*
 * Converts the record options between the settings store, the engine's way of cutting and the
 * Record Options form. LoadRecordChoices and StoreRecordChoices keep the four choices as text
 * under their own keys. RecordOptionsForm holds the choices while the dialog edits them. It checks
 * each enabled field with ParseByteSize or IsJsonPointer, and it asks its ArrayLister for the
 * arrays of the first listed file. Whether a field is enabled comes from EngineTakes, so that
 * function decides what the form checks and what WindowSplitWay would pass on.
 */
#include "app/RecordChoices.h"

#include "core/SettingsStore.h"

#include <QRegularExpression>
#include <limits>

namespace bw {

// The format is kept as text, so it goes through PieceFormatFromText; the other three choices are
// returned exactly as stored.
RecordChoices LoadRecordChoices(const SettingsStore& store) {
    return RecordChoices{store.read(keys::RecordMaxBytes), store.read(keys::RecordPath),
                         PieceFormatFromText(store.read(keys::RecordOutput)),
                         store.read(keys::RecordGroupBy)};
}

// This is the mirror of LoadRecordChoices, using the same four keys, with the format written
// through PieceFormatText so that a later load can read it back.
void StoreRecordChoices(SettingsStore& store, const RecordChoices& choices) {
    store.write(keys::RecordMaxBytes, choices.maxBytes);
    store.write(keys::RecordPath, choices.path);
    store.write(keys::RecordOutput, PieceFormatText(choices.format));
    store.write(keys::RecordGroupBy, choices.groupBy);
}

SplitWay WindowSplitWay(CutWay way, std::int64_t count, const RecordChoices& choices) {
    // For tags, only the count is used; the record choices play no part.
    if (way == CutWay::Tags)
        return SplitWay{SplitWay::Mode::Tags, count, false};
    // The engine takes the count alone so far; each option joins here as the engine gains it,
    // with EngineTakes saying so.
    Q_UNUSED(choices);
    // Records mode differs from tags mode only in its third field, which is true here.
    return SplitWay{SplitWay::Mode::Records, count, true};
}

bool EngineTakes(RecordOption option) {
    // There is no default branch, so a compiler that warns on unhandled enumerators flags a new
    // RecordOption missing here. Each listed option falls through to return false.
    switch (option) {
    case RecordOption::MaxBytes:
    case RecordOption::Path:
    case RecordOption::Format:
    case RecordOption::GroupBy:
        break;
    }
    return false;
}

ArrayLister EngineArrayLister() {
    // This is an empty std::function, which tests false; whyNoArrayList checks it before arrays()
    // would call it.
    return {};
}

std::optional<std::int64_t> ParseByteSize(const QString& text) {
    // Suffixes are case-sensitive: "10M" and "10 MB" match, but "10m", "1.5M" and "-3" do not.
    static const QRegularExpression size(QStringLiteral("^\\s*(\\d+)\\s*([KMG]B?)?\\s*$"));
    const QRegularExpressionMatch match = size.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qulonglong digits = match.captured(1).toULongLong(&ok);
    // toULongLong fails on more digits than 64 bits hold; zero is refused as a size.
    if (!ok || digits == 0)
        return std::nullopt;
    const QString suffix = match.captured(2);
    // For "10M", the suffix size is 1, so unit 1024 and power 2 (index 1 of M, plus 1), which
    // gives 10·1024·1024 = 10485760. For "2GB", unit 1000 and power 3 give 2000000000.
    const qulonglong unit = suffix.isEmpty() ? 1 : suffix.size() == 2 ? 1000 : 1024;
    const int power = suffix.isEmpty() ? 0 : QStringLiteral("KMG").indexOf(suffix.at(0)) + 1;
    qulonglong value = digits;
    for (int i = 0; i < power; ++i) {
        // The limit is checked before multiplying, so the unsigned value can never wrap past the
        // 64-bit signed maximum.
        if (value > qulonglong(std::numeric_limits<std::int64_t>::max()) / unit)
            return std::nullopt;
        value *= unit;
    }
    // With no suffix the loop does not run, so digits above the signed maximum are caught here.
    if (value > qulonglong(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

bool IsJsonPointer(const QString& text) {
    // The empty text matches (no tokens). "/a~1b" and "/" match, while "a", "/a~2" and "/a~" do
    // not.
    static const QRegularExpression pointer(QStringLiteral("^(/([^~/]|~[01])*)*$"));
    return pointer.match(text).hasMatch();
}

RecordOptionsForm::RecordOptionsForm(RecordChoices choices, QString firstListedFile,
                                     ArrayLister lister)
    : m_choices(std::move(choices))
    , m_firstListedFile(std::move(firstListedFile))
    , m_lister(std::move(lister)) {}

QString RecordOptionsForm::disabledReason(RecordOption option) {
    if (enabled(option))
        return {};
    // This is static and shared by every disabled field; enabled ones get an empty string.
    return QStringLiteral("Not available yet: the splitter of this version does not offer it.");
}

std::optional<QString> RecordOptionsForm::problem() const {
    // Only what the user can change is checked: a disabled field is not passed on.
    if (enabled(RecordOption::MaxBytes) && !m_choices.maxBytes.trimmed().isEmpty() &&
        !ParseByteSize(m_choices.maxBytes))
        return QStringLiteral("The largest piece is a number of bytes, optionally followed by K, "
                              "M or G (times 1024) or KB, MB or GB (times 1000), such as 10M.");
    // Max bytes is checked first, then path, then group by, so only the first failing field's text
    // is shown. An empty path or group-by passes, because the empty text is a valid pointer. The
    // format comes from a fixed list and is not checked.
    if (enabled(RecordOption::Path) && !IsJsonPointer(m_choices.path))
        return QStringLiteral("The array is named by a JSON Pointer such as /results, or left "
                              "empty for the top level.");
    if (enabled(RecordOption::GroupBy) && !IsJsonPointer(m_choices.groupBy))
        return QStringLiteral("Group by takes a JSON Pointer such as /userId, or nothing.");
    return std::nullopt;
}

bool RecordOptionsForm::canListArrays() const {
    return whyNoArrayList().isEmpty();
}

QString RecordOptionsForm::whyNoArrayList() const {
    // When the path field is disabled, its own reason is shown. The generic text covers an enabled
    // path field with no lister.
    if (!enabled(RecordOption::Path) || !m_lister)
        return disabledReason(RecordOption::Path).isEmpty()
                   ? QStringLiteral("Not available yet: the splitter of this version cannot "
                                    "list a file's arrays.")
                   : disabledReason(RecordOption::Path);
    if (m_firstListedFile.isEmpty())
        return QStringLiteral("Add a file to the list first: its arrays are shown.");
    return {};
}

QStringList RecordOptionsForm::arrays() const {
    // This calls the lister without checking it. Callers must first see canListArrays true, or
    // calling an empty std::function throws std::bad_function_call.
    return m_lister(m_firstListedFile);
}

} // namespace bw
