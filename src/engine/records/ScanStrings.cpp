// The inside of a string, where it is not passed in one search: escapes, \u digits, control
// characters and strings that run over the end of a chunk.
#include "engine/records/RecordScanner.h"
#include "engine/records/ScanBytes.h"

namespace bw {

using namespace scan;

const char* RecordScanner::scanString(const char* p, const char* end) {
    while (p < end) {
        if (m_mode == Mode::String) {
            p = findStringStop(p, end);
            if (p == end)
                return p;
            const char c = *p;
            if (c == '"') {
                m_mode = Mode::Structure;
                if (m_stringIsKey)
                    m_expect = Expect::Colon;
                else
                    valueDone(p + 1);
                return p + 1;
            }
            if (c == '\\') {
                m_mode = Mode::Escape;
                ++p;
                continue;
            }
            if (c == '\n' || c == '\r') { // a string cannot run over a line
                m_failedAt = p;
                throw tokenProblem(QStringLiteral("unterminated string"));
            }
            fail(p, QStringLiteral("control character %1 in a string").arg(describeByte(p)));
        }
        const char c = *p;
        if (m_mode == Mode::Escape) {
            if (isSimpleEscape(c)) {
                m_mode = Mode::String;
            } else if (c == 'u') {
                m_mode = Mode::Hex;
                m_hexLeft = 4;
            } else {
                fail(p, QStringLiteral("invalid escape in a string"));
            }
        } else {
            if (!isHexDigit(c))
                fail(p, QStringLiteral("invalid \\u escape in a string: %1 is no hex digit")
                            .arg(describeByte(p)));
            if (--m_hexLeft == 0)
                m_mode = Mode::String;
        }
        ++p;
    }
    return p;
}

} // namespace bw
