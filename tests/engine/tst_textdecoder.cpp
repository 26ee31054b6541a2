// The one decoder of UTF-16 and UTF-32 text: its UTF-16 output must be what QStringDecoder gives
// for the same bytes (the tag cutter's pieces were made with it, and keep every byte), its UTF-8
// output must stop at what is no character, and neither may depend on where the reads end.
#include "engine/input/TextDecoder.h"

#include <QStringDecoder>
#include <QTest>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using bw::TextDecoder;
using bw::TextEncoding;

// QTest::addColumn and QFETCH need these two types registered with Qt's meta-type system before
// test rows and fetched values can hold them.
Q_DECLARE_METATYPE(bw::TextEncoding)
Q_DECLARE_METATYPE(bw::TextDecoder::Fault)

namespace {

// Maps each Unicode form to the Qt codec whose output is the expected text. Any value not listed,
// Utf16LE included, falls to Qt's UTF-16LE, and every row here uses one of the four UTF-16 and
// UTF-32 forms.
QStringConverter::Encoding converterFor(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::Utf32LE:
        return QStringConverter::Utf32LE;
    case TextEncoding::Utf32BE:
        return QStringConverter::Utf32BE;
    default:
        return QStringConverter::Utf16LE;
    }
}

// bytes fed in two reads, split at cut, or one byte a read when cut is -1.
std::vector<QByteArrayView> reads(const QByteArray& bytes, qsizetype cut) {
    // Both shapes put every byte into exactly one read. A cut of 0 makes the first read empty, and
    // a cut equal to the size makes the last read empty, so callers also check that an empty read
    // changes nothing. For four bytes, cut -1 gives four one-byte views and cut 1 gives one byte
    // and then three.
    std::vector<QByteArrayView> parts;
    if (cut < 0) {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            parts.push_back(QByteArrayView(bytes).sliced(i, 1));
        return parts;
    }
    return {QByteArrayView(bytes).first(cut), QByteArrayView(bytes).sliced(cut)};
}

QString toUtf16(TextEncoding encoding, const QByteArray& bytes, qsizetype cut) {
    TextDecoder decoder(encoding);
    // The buffer is sized once for the whole input, so each toUtf16 call writes on from the
    // pointer the previous call returned. finishUtf16 returns the final end, and the QString
    // length is how far that pointer moved from the start.
    std::vector<char16_t> out(std::size_t(TextDecoder::utf16Room(bytes.size()) + 8));
    char16_t* at = out.data();
    for (const QByteArrayView part : reads(bytes, cut))
        at = decoder.toUtf16(part.data(), part.size(), at);
    at = decoder.finishUtf16(at);
    return QString(reinterpret_cast<const QChar*>(out.data()), at - out.data());
}

// Holds the decoded bytes with the decoder's fault and fault code as they stand after finishUtf8;
// utf8() checks the code only when the fault is NoCharacter.
struct Utf8Result {
    QByteArray text;
    TextDecoder::Fault fault;
    char32_t code;
};

Utf8Result toUtf8(TextEncoding encoding, const QByteArray& bytes, qsizetype cut) {
    TextDecoder decoder(encoding);
    QByteArray text;
    for (const QByteArrayView part : reads(bytes, cut)) {
        // Each read gets its own buffer of utf8Room(part.size()) bytes, and only the bytes up to
        // the pointer toUtf8 returns are appended, so text is every read's output in order.
        QByteArray out(qsizetype(TextDecoder::utf8Room(part.size())), Qt::Uninitialized);
        text += QByteArrayView(out.data(),
                               decoder.toUtf8(part.data(), part.size(), out.data()) - out.data());
    }
    // finishUtf8 gets no buffer, so nothing it does reaches text. The fault is read only after it,
    // and the CutAtEnd rows depend on that: an input that stops inside a unit or a pair is known
    // to be cut only once no more reads come.
    decoder.finishUtf8();
    return {text, decoder.fault(), decoder.faultCode()};
}

QByteArray utf32(std::initializer_list<char32_t> codes, bool bigEndian) {
    QByteArray bytes;
    for (const char32_t code : codes) {
        for (int i = 0; i < 4; ++i)
            bytes += char(code >> (8 * (bigEndian ? 3 - i : i)));
    }
    return bytes;
}

} // namespace

class TestTextDecoder final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Valid and invalid text alike.
    void utf16AsQtDecodes_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        const auto row = [](const char* name, TextEncoding encoding, const QByteArray& bytes) {
            QTest::newRow(name) << encoding << bytes;
        };
        row("UTF-16LE text with a pair", TextEncoding::Utf16LE,
            "a\0\xE9\0\x3D\xD8\x00\xDE\xAC\x20\n\0"_ba);
        row("UTF-16BE text with a pair", TextEncoding::Utf16BE,
            "\0a\0\xE9\xD8\x3D\xDE\x00\x20\xAC\0\n"_ba);
        // Runs long enough to pass as whole words, with surrogates among and after them.
        row("UTF-16LE long runs", TextEncoding::Utf16LE,
            "a\0b\0c\0d\0e\0f\0g\0h\0\x3D\xD8\x00\xDEi\0j\0k\0l\0\x00\xDCm\0"_ba);
        row("UTF-16BE long runs", TextEncoding::Utf16BE,
            "\0a\0b\0c\0d\xFF\x11\0f\0g\0h\xD8\x3D\xDE\x00\0i\0j\0k\0l\xD8\x00"_ba);
        // Each surrogate here lacks its partner, in a different position; the expected text is
        // whatever Qt produces for them.
        row("UTF-16LE lone surrogates", TextEncoding::Utf16LE,
            "\x00\xDC"
            "a\0"
            "\x00\xD8"
            "b\0"
            "\x00\xD8\x00\xD8"
            "\x00\xDC"_ba);
        // Inputs that stop inside a pair or a unit; Qt's one decode over all the bytes sets what
        // every split must also give.
        row("UTF-16LE high surrogate at the end", TextEncoding::Utf16LE, "a\0\x3D\xD8"_ba);
        row("UTF-16LE high surrogate and an odd byte at the end", TextEncoding::Utf16LE,
            "a\0\x3D\xD8\x00"_ba);
        row("UTF-16BE odd byte at the end", TextEncoding::Utf16BE, "\0a\0"_ba);
        // Because the expected text comes from a Qt decoder told to convert an initial mark, a
        // leading FF FE must come out as a character here, not be dropped.
        row("UTF-16LE a second mark is text", TextEncoding::Utf16LE,
            "\xFF\xFE"
            "a\0"_ba);
        // The final zero code must come out as text like any other, not end the output.
        row("UTF-32LE text", TextEncoding::Utf32LE, utf32({'a', 0xE9, 0x1F600, '\n', 0}, false));
        row("UTF-32BE text", TextEncoding::Utf32BE, utf32({'a', 0xE9, 0x1F600, '\n'}, true));
        // Surrogate codes, values above 0x10FFFF and 0xFFFFFFFF are compared against Qt's own
        // handling of them.
        row("UTF-32LE codes that are no characters", TextEncoding::Utf32LE,
            utf32({0xD800, 'a', 0x110000, 0xFFFFFFFF, 0xDFFF}, false));
        row("UTF-32BE codes that are no characters", TextEncoding::Utf32BE,
            utf32({0x7FFFFFFF, 0xDC00, 'b'}, true));
        row("UTF-32LE three bytes left at the end", TextEncoding::Utf32LE,
            utf32({'a'}, false) + "\x41\0\0"_ba);
    }

    void utf16AsQtDecodes() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QStringDecoder qt(converterFor(encoding), QStringConverter::Flag::ConvertInitialBom);
        const QString expected = qt.decode(bytes);
        // cut runs from -1 (one byte per read) through 0 and bytes.size() (an empty read first or
        // last), so every split position must reproduce Qt's text exactly.
        for (qsizetype cut = -1; cut <= bytes.size(); ++cut)
            QCOMPARE(toUtf16(encoding, bytes, cut), expected);
    }

    void utf8_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text"); // what comes out before the fault, if any
        QTest::addColumn<TextDecoder::Fault>("fault");
        QTest::addColumn<uint>("code");
        using Fault = TextDecoder::Fault;
        QTest::newRow("UTF-16LE text with a pair")
            << TextEncoding::Utf16LE << "a\0\xE9\0\x3D\xD8\x00\xDE\xAC\x20"_ba
            << "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC"_ba << Fault::None << 0u;
        // Output stops at the lone high surrogate: the letters after it are valid but never
        // written, and the fault code is the surrogate's own value.
        QTest::newRow("UTF-16BE long run, then a lone high surrogate")
            << TextEncoding::Utf16BE << "\0a\0b\0c\0d\xFF\x11\0f\0g\0h\xD8\x3D\0i\0j\0k"_ba
            << "abcd\xEF\xBC\x91"
               "fgh"_ba
            << Fault::NoCharacter << 0xD83Du;
        QTest::newRow("UTF-16BE text") << TextEncoding::Utf16BE << "\0a\xFF\x11"_ba
                                       << "a\xEF\xBC\x91"_ba << Fault::None << 0u;
        QTest::newRow("UTF-16LE low surrogate alone") << TextEncoding::Utf16LE
                                                      << "a\0\x00\xDC"
                                                         "b\0"_ba
                                                      << "a"_ba << Fault::NoCharacter << 0xDC00u;
        QTest::newRow("UTF-16LE high surrogate before a letter")
            << TextEncoding::Utf16LE
            << "a\0\x3D\xD8"
               "b\0"_ba
            << "a"_ba << Fault::NoCharacter << 0xD83Du;
        // A high surrogate with nothing after it is CutAtEnd, while one followed by a letter, as
        // in the row above, is NoCharacter; the two differ only once the input ends.
        QTest::newRow("UTF-16LE high surrogate at the end")
            << TextEncoding::Utf16LE << "a\0\x3D\xD8"_ba
            << "a"_ba << Fault::CutAtEnd << 0u;
        QTest::newRow("UTF-16BE odd byte at the end") << TextEncoding::Utf16BE << "\0a\0"_ba
                                                      << "a"_ba << Fault::CutAtEnd << 0u;
        QTest::newRow("UTF-32LE text") << TextEncoding::Utf32LE << utf32({'a', 0x1F600}, false)
                                       << "a\xF0\x9F\x98\x80"_ba << Fault::None << 0u;
        QTest::newRow("UTF-32BE beyond U+10FFFF")
            << TextEncoding::Utf32BE << utf32({'a', 0x110000, 'b'}, true) << "a"_ba
            << Fault::NoCharacter << 0x110000u;
        // An invalid first code leaves the text empty.
        QTest::newRow("UTF-32LE a surrogate code")
            << TextEncoding::Utf32LE << utf32({0xDFFF}, false) << ""_ba << Fault::NoCharacter
            << 0xDFFFu;
        // In the CutAtEnd rows the code column holds 0 but is never compared.
        QTest::newRow("UTF-32LE two bytes left at the end")
            << TextEncoding::Utf32LE << utf32({'a'}, false) + "b\0"_ba
            << "a"_ba << Fault::CutAtEnd << 0u;
    }

    void utf8() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        QFETCH(TextDecoder::Fault, fault);
        QFETCH(uint, code);
        // For every split, the text and the fault must match what one whole read gives, so the
        // decoder must carry partial units across reads.
        for (qsizetype cut = -1; cut <= bytes.size(); ++cut) {
            const Utf8Result result = toUtf8(encoding, bytes, cut);
            QCOMPARE(result.text, text);
            QCOMPARE(result.fault, fault);
            if (fault == TextDecoder::Fault::NoCharacter)
                QCOMPARE(uint(result.code), code);
        }
    }

    // Named as the file holds it, for the problems of decoded input.
    void encodedCharacter_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-16LE") << TextEncoding::Utf16LE << 0xFF11u << "\x11\xFF"_ba;
        QTest::newRow("UTF-16BE pair")
            << TextEncoding::Utf16BE << 0x1F600u << "\xD8\x3D\xDE\x00"_ba;
        QTest::newRow("UTF-32LE") << TextEncoding::Utf32LE << 0x1u << "\x01\0\0\0"_ba;
        QTest::newRow("UTF-32BE") << TextEncoding::Utf32BE << 0xE9u << "\0\0\0\xE9"_ba;
    }

    void encodedCharacter() {
        QFETCH(TextEncoding, encoding);
        QFETCH(uint, code);
        QFETCH(QByteArray, bytes);
        // EncodedCharacter goes the other way, from one code to its bytes; in UTF-16 a code above
        // U+FFFF becomes four bytes, a pair, as the second row shows.
        QCOMPARE(bw::EncodedCharacter(char32_t(code), encoding), bytes);
    }
};

QTEST_GUILESS_MAIN(TestTextDecoder)
#include "tst_textdecoder.moc"
