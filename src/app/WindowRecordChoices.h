#pragma once

#include "app/ChoiceValues.h"
#include "core/Problem.h"
#include "engine/job/SplitJob.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace bw {

class SettingsStore;

// The record options the window keeps, each as the user gave it. The count of records a piece
// is not among them: the frequency frame gives it.
struct WindowRecordChoices {
    QString maxBytes; // the largest piece, "10M"; empty for no limit
    QString path;     // JSON Pointer of the array holding the records; empty for the top level
    RecordFormat format = RecordFormat::AsInput;
    QString groupBy; // JSON Pointer of the value records are grouped by; empty for none

    bool operator==(const WindowRecordChoices&) const = default;
};

WindowRecordChoices LoadRecordChoices(const SettingsStore& store);
void StoreRecordChoices(SettingsStore& store, const WindowRecordChoices& choices);

// The one place where the window's choices become the engine's way of cutting: count tags or
// records a piece, and the record options.
SplitWay WindowSplitWay(CutWay way, std::int64_t count, const WindowRecordChoices& choices);

// The arrays in a file, each with its JSON Pointer and record count; throws Failure when the
// file cannot be read or is not JSON.
using ArrayNames = std::function<std::vector<FoundArray>(const QString& file)>;
// The engine's lister.
ArrayNames EngineArrayNames();

// The largest piece as typed in the dialog: a size of ParseByteSize, blanks around it allowed,
// 1 or more. Nothing for anything else.
std::optional<std::int64_t> PieceSizeLimit(const QString& text);

// What "Record Options..." shows and checks, without widgets: the choices being edited and what
// is wrong with them.
class RecordOptionsForm final {
public:
    RecordOptionsForm(WindowRecordChoices choices, QString firstListedFile,
                      ArrayNames lister = EngineArrayNames());

    const WindowRecordChoices& choices() const { return m_choices; }
    void setMaxBytes(const QString& text) { m_choices.maxBytes = text; }
    void setPath(const QString& text) { m_choices.path = text; }
    void setFormat(RecordFormat format) { m_choices.format = format; }
    void setGroupBy(const QString& text) { m_choices.groupBy = text; }

    // What is wrong with the first field that is wrong; nothing when all can be taken.
    std::optional<QString> problem() const;

    // The arrays of the first listed file, which the path can name.
    bool canListArrays() const;
    QString whyNoArrayList() const;         // empty when they can be listed
    std::vector<FoundArray> arrays() const; // throws Failure as the lister does
    const QString& firstListedFile() const { return m_firstListedFile; }

private:
    WindowRecordChoices m_choices;
    QString m_firstListedFile;
    ArrayNames m_lister;
};

} // namespace bw
