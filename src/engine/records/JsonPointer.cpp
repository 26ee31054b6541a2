/*
 * Turns pointer text into tokens and back again. PointerError checks the two rules that are
 * enforced, and ParseJsonPointer splits the text after its leading '/' and unescapes each part.
 * text() joins the tokens again through EscapePointerToken, so a parsed pointer's text() gives
 * back the text it came from.
 */
#include "engine/records/JsonPointer.h"

#include <QList>

namespace bw {

QString JsonPointer::text() const {
    std::string text;
    for (const std::string& token : tokens)
        text += '/' + EscapePointerToken(token);
    return QString::fromStdString(text);
}

JsonPointer JsonPointer::first(std::size_t n) const {
    // n must not exceed tokens.size(); first(0) is the whole-document pointer.
    return JsonPointer{std::vector<std::string>(tokens.begin(), tokens.begin() + qsizetype(n))};
}

QString PointerError(QStringView text) {
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('/')))
        return QStringLiteral("a JSON pointer starts with '/', as in /results");
    // Each '~' must be followed by '0' or '1': "/a~2" fails, and so does a trailing '~'.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('~'))
            continue;
        if (i + 1 == text.size() ||
            (text[i + 1] != QLatin1Char('0') && text[i + 1] != QLatin1Char('1')))
            return QStringLiteral("'~' in a JSON pointer is written ~0, and '/' in a name ~1");
    }
    return {};
}

std::optional<JsonPointer> ParseJsonPointer(QStringView text) {
    if (!PointerError(text).isEmpty())
        return std::nullopt;
    JsonPointer pointer;
    // Empty text is the whole document, with no tokens; "/" instead gives one empty token.
    if (text.isEmpty())
        return pointer;
    // Empty parts are kept: "/a//b" gives the tokens "a", "" and "b".
    for (const QStringView part : text.mid(1).split(QLatin1Char('/'))) {
        QString token = part.toString();
        // "~01" is "~1" unescaped: ~1 first, then ~0, so no '~' made by one is read again.
        token.replace(QLatin1String("~1"), QLatin1String("/"));
        token.replace(QLatin1String("~0"), QLatin1String("~"));
        pointer.tokens.push_back(token.toStdString());
    }
    return pointer;
}

std::string EscapePointerToken(const std::string& token) {
    std::string escaped;
    escaped.reserve(token.size());
    for (const char c : token) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace bw
