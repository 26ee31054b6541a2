#pragma once

#include "app/ChoiceValues.h"
#include "engine/job/SplitJob.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace bw {

class SettingsStore;

// The record options the window keeps, each as the user gave it. The count of records a piece
// is not among them: the frequency frame gives it.
struct RecordChoices {
    QString maxBytes; // the largest piece, "10M"; empty for no limit
    QString path;     // JSON Pointer of the array holding the records; empty for the top level
    PieceFormat format = PieceFormat::AsInput;
    QString groupBy; // JSON Pointer of the value records are grouped by; empty for none

    bool operator==(const RecordChoices&) const = default;
};

RecordChoices LoadRecordChoices(const SettingsStore& store);
void StoreRecordChoices(SettingsStore& store, const RecordChoices& choices);

// The one place where the window's choices become the engine's way of cutting: count tags or
// records a piece, and of the record options what the engine takes (see EngineTakes).
SplitWay WindowSplitWay(CutWay way, std::int64_t count, const RecordChoices& choices);

enum class RecordOption { MaxBytes, Path, Format, GroupBy };
// Whether WindowSplitWay passes the option on. The dialog shows the others disabled.
bool EngineTakes(RecordOption option);

// The JSON Pointers of the arrays in a file; throws Failure when the file cannot be read.
using ArrayLister = std::function<QStringList(const QString& file)>;
// The engine's lister, or none while the engine has none.
ArrayLister EngineArrayLister();

// A size as typed: digits, optionally followed by K, M, G (times 1024) or KB, MB, GB (times
// 1000); blanks around it allowed. Nullopt for anything else, for 0 and beyond 64 bits.
std::optional<std::int64_t> ParseByteSize(const QString& text);
// An RFC 6901 JSON Pointer: empty, or "/" tokens in which "~" is followed by 0 or 1.
bool IsJsonPointer(const QString& text);

// What "Record Options..." shows and checks, without widgets: the choices being edited, which
// fields can be used, and what is wrong with them.
class RecordOptionsForm final {
public:
    RecordOptionsForm(RecordChoices choices, QString firstListedFile,
                      ArrayLister lister = EngineArrayLister());

    const RecordChoices& choices() const { return m_choices; }
    void setMaxBytes(const QString& text) { m_choices.maxBytes = text; }
    void setPath(const QString& text) { m_choices.path = text; }
    void setFormat(PieceFormat format) { m_choices.format = format; }
    void setGroupBy(const QString& text) { m_choices.groupBy = text; }

    static bool enabled(RecordOption option) { return EngineTakes(option); }
    // Why a field is disabled; empty for an enabled one.
    static QString disabledReason(RecordOption option);
    // What is wrong with the first usable field that is wrong; nothing when all can be taken.
    std::optional<QString> problem() const;

    // The arrays of the first listed file, which the path can name.
    bool canListArrays() const;
    QString whyNoArrayList() const; // empty when they can be listed
    QStringList arrays() const;     // throws Failure as the lister does
    const QString& firstListedFile() const { return m_firstListedFile; }

private:
    RecordChoices m_choices;
    QString m_firstListedFile;
    ArrayLister m_lister;
};

} // namespace bw
