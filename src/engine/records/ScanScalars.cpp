// Numbers and literals that the structure pass does not take whole: checked byte by byte,
// across chunk ends.
#include "engine/records/RecordScanner.h"
#include "engine/records/ScanBytes.h"

namespace bw {

using namespace scan;

// Runs the number state machine over [p, end) one byte at a time. m_number keeps the state across
// chunk ends. Example: after '-' has set Minus, "0.5e+3" passes Zero, Dot, Frac, E, ESign and then
// Exp, and the byte after it ends the number.
const char* RecordScanner::scanNumber(const char* p, const char* end) {
    for (; p < end; ++p) {
        const char c = *p;
        const bool digit = isDigit(c);
        switch (m_number) {
        case NumberState::Minus:
            if (!digit)
                fail(p, QStringLiteral("invalid number: a digit must follow '-'"));
            // A first digit of '0' goes to Zero, so that a digit after it is refused as a leading
            // zero.
            m_number = c == '0' ? NumberState::Zero : NumberState::Int;
            continue;
        case NumberState::Zero:
            if (digit)
                fail(p, QStringLiteral("invalid number: leading zero"));
            // Zero has already refused digits, so it shares Int's handling of '.', 'e' and the
            // closing byte.
            [[fallthrough]];
        case NumberState::Int:
            if (digit)
                continue;
            if (c == '.')
                m_number = NumberState::Dot;
            else if (c == 'e' || c == 'E')
                m_number = NumberState::E;
            else
                return endNumber(p);
            continue;
        case NumberState::Dot:
            if (!digit)
                fail(p, QStringLiteral("invalid number: a digit must follow '.'"));
            m_number = NumberState::Frac;
            continue;
        case NumberState::Frac:
            if (digit)
                continue;
            if (c != 'e' && c != 'E')
                return endNumber(p);
            m_number = NumberState::E;
            continue;
        case NumberState::E:
            if (c == '+' || c == '-') {
                m_number = NumberState::ESign;
                continue;
            }
            // Without a sign, this byte must itself be the first exponent digit, checked as in
            // ESign.
            [[fallthrough]];
        case NumberState::ESign:
            if (!digit)
                fail(p, QStringLiteral("invalid number: a digit must follow the exponent"));
            m_number = NumberState::Exp;
            continue;
        case NumberState::Exp:
            if (!digit)
                return endNumber(p);
            continue;
        }
    }
    // The chunk ran out mid-number; the next chunk resumes from m_number.
    return p;
}

// A number ends at the first byte that cannot continue it; a letter or dot there is part of a
// bad token rather than a missing comma.
const char* RecordScanner::endNumber(const char* p) {
    // For "1.2.3", the second '.' arrives here from Frac and fails on the spot rather than as a
    // missing comma later.
    if (p && (isLetter(*p) || *p == '.' || *p == '+' || *p == '-'))
        fail(p, QStringLiteral("invalid number"));
    // The closing byte is not taken; the structure pass scans it next.
    m_mode = Mode::Structure;
    valueDone(p);
    return p;
}

const char* RecordScanner::scanLiteral(const char* p, const char* end) {
    for (; p < end && (isLetter(*p) || isDigit(*p)); ++p) {
        // No valid literal is longer than five bytes ("false"), so longer runs fail at once and
        // m_literal stays short.
        if (m_literal.size() >= 5)
            fail(p, QStringLiteral("invalid literal (true, false or null expected)"));
        m_literal += *p;
    }
    // The literal may continue in the next chunk.
    if (p == end)
        return p;
    return endLiteral(p);
}

const char* RecordScanner::endLiteral(const char* p) {
    if (m_literal != "true" && m_literal != "false" && m_literal != "null") {
        // The problem is placed at the literal's start through tokenProblem, while m_failedAt
        // keeps the byte where scanning stopped.
        m_failedAt = p;
        throw tokenProblem(QStringLiteral("invalid literal '%1' (true, false or null expected)")
                               .arg(QString::fromLatin1(m_literal)));
    }
    m_mode = Mode::Structure;
    valueDone(p);
    return p;
}

} // namespace bw
