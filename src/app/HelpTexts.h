#pragma once

#include <QString>

// The two fixed help texts beside the tag box and the split frequency. A lone CR in them is
// meant as a line break too.
namespace bw {

QString TagHelpText();
QString FrequencyHelpText();
// The frequency's help when cutting into records.
QString RecordFrequencyHelpText();

// The Help menu's "About Brindlewick": what the program is, its version, its licence and the
// Qt it runs on.
QString AboutText(const QString& version, const QString& qtVersion);

} // namespace bw
