/*
 * Builds the fixed help and about texts, each as one string, with the two examples sharing the
 * same record lines. Lines are joined with CR LF, with a bare CR in the tag text and plain LF in
 * the about text; the message boxes turn all of these into line feeds before showing them.
 */
#include "app/HelpTexts.h"

namespace bw {

namespace {
const QString CRLF = QStringLiteral("\r\n");
const QString CR = QStringLiteral("\r");
// Shared by the tag and frequency examples, so both show the same record.
const QString kFirstNameLine = QStringLiteral("  \"firstName\": \"John\",");
const QString kLastNameLine = QStringLiteral("  \"lastName\": \"Smith\",");
} // namespace

// The bare CRs around firstName are line breaks too, so the typed tag stands on a line of its own.
QString TagHelpText() {
    return QStringLiteral("If you have a JSON file that looks like this") + CRLF + CRLF +
           QStringLiteral("{") + CRLF + kFirstNameLine + CRLF + kLastNameLine + CRLF +
           QStringLiteral("  \"isAlive\": true,") + CRLF + QStringLiteral("  \"age\": 25,") + CRLF +
           QStringLiteral("}") + CRLF + CRLF +
           QStringLiteral("and want to split by firstName tags simply type") + CR + CR +
           QStringLiteral("firstName") + CRLF + CRLF + QStringLiteral("in the textbox here.");
}

// Shows the example record with only its two name lines kept, then blank lines before the closing
// brace. The text ends on four line breaks.
QString FrequencyHelpText() {
    return QStringLiteral("If x = 2, the first will be:") + CRLF + CRLF + QStringLiteral("{") +
           CRLF + kFirstNameLine + CRLF + kLastNameLine + CRLF + CRLF + CRLF + QStringLiteral("}") +
           CRLF + CRLF + CRLF + CRLF;
}

QString RecordFrequencyHelpText() {
    return QStringLiteral("Into records, each element of the array (or each line of JSON Lines) is "
                          "a record.") +
           CRLF + CRLF + QStringLiteral("If x = 2, the first piece will be:") + CRLF + CRLF +
           QStringLiteral("[") + CRLF + QStringLiteral("  {\"firstName\": \"John\"},") + CRLF +
           QStringLiteral("  {\"firstName\": \"Anna\"}") + CRLF + QStringLiteral("]") + CRLF;
}

// Both versions are inserted as given; the box shows the text as plain text, so neither can add
// markup.
QString AboutText(const QString& version, const QString& qtVersion) {
    return QStringLiteral("Brindlewick ") + version + QStringLiteral("\n\n") +
           QStringLiteral("Cuts JSON text files into numbered pieces.\n\n") +
           QStringLiteral("Copyright (c) 2026 Quillmark. Licence: MIT.\n") + QStringLiteral("Qt ") +
           qtVersion + u'\n';
}

} // namespace bw
