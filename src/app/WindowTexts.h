#pragma once

#include "core/Problem.h"
#include "engine/job/SplitChecks.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// The window's words for what "Start Splitting" refuses or meets, and its reading of numbers.
namespace bw {

inline const QString kNoFilesMessage = QStringLiteral("No files added.");
inline const QString kNoFolderMessage =
    QStringLiteral("Folder does not exist. Please select another folder.");
inline const QString kNoTagMessage = QStringLiteral("Please enter a tag.");
inline const QString kBadFrequencyMessage =
    QStringLiteral("x must be a whole number from 1 to 2147483647.");

// Where "Start Splitting" reports its failures.
inline const QString kSplitLocation =
    QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton10_Click ");

// The box's text for a refused start.
QString CheckMessage(StartRefusal refusal);

// The checks of "Start Splitting" in their order; the message of the first that fails.
// saveBesideInput is "Save results in folder of original file"; x is nullopt when the
// frequency text gave no usable number.
std::optional<QString> FirstFailedCheck(qsizetype fileCount, bool saveBesideInput,
                                        const QString& outputFolder, const QString& tag,
                                        std::optional<std::int64_t> x);

// A problem met while cutting, as the window's error report tells it: the statement that
// failed, where, and the description.
struct WindowReport {
    int statement = 0;
    QString location;
    QString description;
};
WindowReport ReportOf(const Problem& problem);

// What the window tells after a run about records larger than the largest piece chosen: a line
// for each of those shown, then how many more there were of count in all.
QString OverLimitMessage(const QList<Notice>& shown, qint64 count);
inline constexpr qsizetype kOverLimitLines = 10;

// A number as the user's locale writes it, or in plain C notation, blanks around it allowed;
// nullopt for anything else. A digit is required, so "inf" and "nan" are no numbers.
std::optional<double> ParseNumber(const QString& text);

// The frequency text as a number rounded half to even (2.5 gives 2, 3.5 gives 4), in the
// user's locale or plain C notation; nullopt when it is no number or outside 1..2147483647.
std::optional<std::int64_t> ParseFrequency(const QString& text);

} // namespace bw
