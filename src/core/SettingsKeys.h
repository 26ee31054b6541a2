#pragma once

#include <QString>

namespace bw {

// What a stored text stands for; the window converts it (ChoiceValues) when it restores it.
enum class SettingType {
    Number,    // a number at the start of the text; "Option" is 1 or 2
    TrueFalse, // True or False, or a number (0 is false)
    Text,      // kept exactly as typed
    Folder,    // a folder path
    Scrambled, // the example list, scrambled (SampleFiles)
};

// One key of the settings store with the text it reads as while it was never written.
struct SettingKey {
    QString name;
    SettingType type;
    QString defaultText;
};

// Every key the program stores, each with its one default.
namespace keys {
// The split frequency: 1 "Split at each tag", 2 "Split every ... x tags".
inline const SettingKey Option{QStringLiteral("Option"), SettingType::Number, QStringLiteral("1")};
// "Save results to this folder:" selected.
inline const SettingKey Option3{QStringLiteral("Option3"), SettingType::TrueFalse,
                                QStringLiteral("1")};
// "Save results in folder of original file" selected.
inline const SettingKey Option4{QStringLiteral("Option4"), SettingType::TrueFalse,
                                QStringLiteral("0")};
// The x of "Split every ... x tags", whatever was typed.
inline const SettingKey Text3{QStringLiteral("Text3"), SettingType::Text, QStringLiteral("2")};
// The output folder box. Its default, the desktop folder, is found when it is read.
inline const SettingKey OutputFolder{QStringLiteral("Output Folder"), SettingType::Folder, {}};
// The folder last chosen for "Add All JSON File(s) In Folder".
inline const SettingKey LastFolder{QStringLiteral("LastFolder"), SettingType::Folder, {}};
// The folder last chosen by the output folder's "..." button.
inline const SettingKey LastFolderDot{QStringLiteral("LastFolderDot"), SettingType::Folder, {}};
// The way of cutting: "Tags" (at tag lines) or "Records" (into valid JSON records).
inline const SettingKey WayOfCutting{QStringLiteral("Way Of Cutting"), SettingType::Text,
                                     QStringLiteral("Tags")};
// The record options, each as typed: the largest piece ("10M"; empty for no limit), the JSON
// Pointer of the array, the pieces' format ("input", "lines" or "array") and the JSON Pointer
// of the value records are grouped by.
inline const SettingKey RecordMaxBytes{QStringLiteral("Record Max Bytes"), SettingType::Text, {}};
inline const SettingKey RecordPath{QStringLiteral("Record Path"), SettingType::Text, {}};
inline const SettingKey RecordOutput{QStringLiteral("Record Format"), SettingType::Text,
                                     QStringLiteral("input")};
inline const SettingKey RecordGroupBy{QStringLiteral("Record Group By"), SettingType::Text, {}};
// The recorded example paths. Absent reads as empty: nothing recorded, no file named.
inline const SettingKey Snapshot{QStringLiteral("Snapshot"), SettingType::Scrambled, {}};
} // namespace keys

} // namespace bw
