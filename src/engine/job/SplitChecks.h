#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace bw {

inline const QString kNoFilesMessage = QStringLiteral("No files added.");
inline const QString kNoFolderMessage =
    QStringLiteral("Folder does not exist. Please select another folder.");
inline const QString kNoTagMessage = QStringLiteral("Please enter a tag.");
inline const QString kBadFrequencyMessage =
    QStringLiteral("x must be a whole number from 1 to 2147483647.");

// The checks of "Start Splitting", one by one: the message when it fails.
std::optional<QString> FilesCheck(qsizetype fileCount);
std::optional<QString> FolderCheck(bool saveBesideInput, const QString& outputFolder);
std::optional<QString> TagCheck(const QString& tag);
std::optional<QString> FrequencyCheck(std::optional<std::int64_t> x);

// The checks of "Start Splitting" in their order; the message of the first that fails.
// saveBesideInput is "Save results in folder of original file"; x is nullopt when the
// frequency text gave no usable number.
std::optional<QString> FirstFailedCheck(qsizetype fileCount, bool saveBesideInput,
                                        const QString& outputFolder, const QString& tag,
                                        std::optional<std::int64_t> x);

// A number as the user's locale writes it, or in plain C notation, blanks around it allowed;
// nullopt for anything else. A digit is required, so "inf" and "nan" are no numbers.
std::optional<double> ParseNumber(const QString& text);

// The frequency text as a number rounded half to even (2.5 gives 2, 3.5 gives 4), in the
// user's locale or plain C notation; nullopt when it is no number or outside 1..2147483647.
std::optional<std::int64_t> ParseFrequency(const QString& text);

} // namespace bw
