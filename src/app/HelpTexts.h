#pragma once

#include <QString>

// The two fixed help texts beside the tag box and the split frequency. A lone CR in them is
// meant as a line break too.
namespace bw {

QString TagHelpText();
QString FrequencyHelpText();

} // namespace bw
