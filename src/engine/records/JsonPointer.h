#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <vector>

namespace bw {

// A place in a JSON document as RFC 6901 writes it: "" for the whole document, else one
// "/TOKEN" per level, "~1" standing for '/' and "~0" for '~' in a token. Only object members
// are followed: a token is a member name, even when it looks like an array index.
struct JsonPointer {
    std::vector<std::string> tokens; // member names, UTF-8, unescaped

    // The pointer as written, escapes and all.
    QString text() const;
    // The pointer of its first n tokens.
    JsonPointer first(std::size_t n) const;
};

// The pointer written as text; nothing when it is not one (see PointerError).
std::optional<JsonPointer> ParseJsonPointer(QStringView text);
// What is wrong with text as a pointer, in a few words; empty when it is one.
QString PointerError(QStringView text);

// A member name as a pointer writes it ('~' as "~0", '/' as "~1").
std::string EscapePointerToken(const std::string& token);

} // namespace bw
