#pragma once

#include "engine/records/RecordPieces.h"

#include <QString>

// How the window turns stored texts into choices and back. Pure functions, so the restore
// rules are reachable without a window.
namespace bw {

inline const QString kProductName = QStringLiteral("Brindlewick");

// The number at the start of text after leading blanks; 0 when it does not start with one
// ("2abc" gives 2, "abc" gives 0).
double NumericValue(const QString& text);

// A number as the user's locale (or plain C notation) writes it: optional sign, decimal
// separator or exponent, surrounding blanks allowed. Empty text is not numeric.
bool IsNumericEntry(const QString& text);

// The words True and False in any letter case, or a numeric text (0 is false, anything else
// true). Any other text throws Failure ("Type mismatch").
bool ToBoolean(const QString& text);
// The word the store keeps for a choice: "True" or "False".
QString BooleanText(bool value);

// The product name cut word by word before its last blank, at least once and until it is at
// most 40 characters long. A name without a blank has no word to cut and is kept whole.
QString ApplicationTitle(const QString& productName);

// The user's desktop folder, or the home folder when the account has none (a desktop folder
// that does not exist): the default output folder must be a folder that is there.
QString DesktopFolder(const QString& desktopPath, const QString& homePath);
QString DesktopFolder();

// The desktop folder followed by the separator, the default output folder. An unresolved
// (empty) desktop throws Failure: there is no sensible default then.
QString DefaultOutputFolder(const QString& desktopPath);

// The way of cutting, stored as "Tags" or "Records"; any other text is the default, Tags.
enum class CutWay { Tags, Records };
CutWay CutWayFromText(const QString& text);
QString CutWayText(CutWay way);

// The shape of record pieces as stored (see RecordFormatName), in any letter case; any other text
// is the default, AsInput.
RecordFormat RecordFormatFromText(const QString& text);

} // namespace bw
