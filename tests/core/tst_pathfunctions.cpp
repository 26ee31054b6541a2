/*
 * Tests the path helpers in the bw namespace against fixed tables: splitting a path into folder
 * and name, removing an extension, collapsing separator runs, checking existence on disk, and
 * turning path bytes into text and back, and into text a person is shown. Each data-driven check
 * has a `_data` slot that fills the rows, and a slot of the same name that QTest runs once per
 * row, fetching the columns by name and type.
 */
#include "core/PathFunctions.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPathFunctions final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The separator is passed in, so only that character splits the path. The folder part keeps
    // its trailing separator and is empty when there is none.
    void nameParts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folderPath");
        const QChar bs = u'\\';
        const QChar sl = u'/';
        QTest::newRow("backslash path")
            << uR"(C:\data\people.json)"_s << bs << u"people.json"_s << uR"(C:\data\)"_s;
        QTest::newRow("slash path")
            << u"/home/ann/people.json"_s << sl << u"people.json"_s << u"/home/ann/"_s;
        QTest::newRow("no separator") << u"people.json"_s << bs << u"people.json"_s << QString();
        // The last separator ends the path, so the name is empty and the folder is the whole path.
        QTest::newRow("ends with separator") << u"/data/"_s << sl << QString() << u"/data/"_s;
        // With a backslash separator the slash is ordinary text, so "a\b/c" splits only at its one
        // backslash, giving "b/c" and "a\".
        QTest::newRow("other convention is text") << uR"(a\b/c)"_s << bs << u"b/c"_s << u"a\\"_s;
        QTest::newRow("empty") << QString() << sl << QString() << QString();
    }
    void nameParts() {
        QFETCH(QString, path);
        QFETCH(QChar, sep);
        QFETCH(QString, fileName);
        QFETCH(QString, folderPath);
        QCOMPARE(bw::GetFileName(path, sep), fileName);
        QCOMPARE(bw::GetFolderPath(path, sep), folderPath);
    }

    // Only the text from the last dot on is removed, and only when that dot is not the first
    // character. So ".json" stays whole, "a.json" gives "a", and a trailing dot alone is removed.
    void removeExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one extension") << u"people.json"_s << u"people"_s;
        QTest::newRow("last dot only") << u"a.b.json"_s << u"a.b"_s;
        QTest::newRow("no extension") << u"people"_s << u"people"_s;
        QTest::newRow("only dot first") << u".json"_s << u".json"_s;
        QTest::newRow("dot at position two") << u"a.json"_s << u"a"_s;
        QTest::newRow("trailing dot") << u"people."_s << u"people"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void removeExtension() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(bw::RemoveExtension(name), expected);
    }

    // The two conventions collapse differently. With "/" every run, a leading one included,
    // becomes a single slash. With "\" a leading run of any length becomes exactly two, a
    // network-share prefix. Inside the path, two become one, and three or four become two.
    void cleanPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<QString>("expected");
        const QChar bs = u'\\';
        const QChar sl = u'/';
        QTest::newRow("\\ doubled inside") << uR"(C:\out\\people)"_s << bs << uR"(C:\out\people)"_s;
        QTest::newRow("\\ three become two") << uR"(C:\a\\\b)"_s << bs << uR"(C:\a\\b)"_s;
        QTest::newRow("\\ four become two") << uR"(C:\a\\\\b)"_s << bs << uR"(C:\a\\b)"_s;
        QTest::newRow("\\ one leading becomes two") << uR"(\share\x)"_s << bs << uR"(\\share\x)"_s;
        QTest::newRow("\\ leading run becomes two") << uR"(\\\\srv\x)"_s << bs << uR"(\\srv\x)"_s;
        QTest::newRow("\\ network share")
            << uR"(\\srv\share\\people)"_s << bs << uR"(\\srv\share\people)"_s;
        QTest::newRow("\\ only separators") << uR"(\\\)"_s << bs << uR"(\\)"_s;
        QTest::newRow("\\ clean stays") << uR"(C:\out\people)"_s << bs << uR"(C:\out\people)"_s;
        // Only the given separator is collapsed; the other character passes through as text.
        QTest::newRow("\\ slashes untouched") << u"a//b"_s << bs << u"a//b"_s;
        QTest::newRow("/ doubled inside") << u"/out//people"_s << sl << u"/out/people"_s;
        QTest::newRow("/ three become one") << u"a///b"_s << sl << u"a/b"_s;
        QTest::newRow("/ leading run becomes one") << u"///srv/x"_s << sl << u"/srv/x"_s;
        QTest::newRow("/ two leading become one") << u"//srv/share//x"_s << sl << u"/srv/share/x"_s;
        QTest::newRow("/ only separators") << u"///"_s << sl << u"/"_s;
        QTest::newRow("/ relative") << u"data//people"_s << sl << u"data/people"_s;
        QTest::newRow("empty") << QString() << sl << QString();
    }
    void cleanPath() {
        QFETCH(QString, path);
        QFETCH(QChar, sep);
        QFETCH(QString, expected);
        QCOMPARE(bw::CleanPath(path, sep), expected);
    }

    // QTemporaryDir removes the folder and the file made in it when the test ends.
    void existence() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(u"people.json"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString missing = dir.filePath(u"missing"_s);

        QVERIFY(bw::FolderExists(dir.path()));
        QVERIFY(bw::PathExists(dir.path()));
        // A regular file exists as a path but not as a folder.
        QVERIFY(!bw::FolderExists(file));
        QVERIFY(bw::PathExists(file));
        QVERIFY(!bw::FolderExists(missing));
        QVERIFY(!bw::PathExists(missing));
        // An empty path exists as neither.
        QVERIFY(!bw::FolderExists(QString()));
        QVERIFY(!bw::PathExists(QString()));
        QVERIFY(!bw::FolderExists(u"not a path \n*?"_s));
    }

    // A path's bytes survive the way through text unchanged, UTF-8 or not.
    void pathBytesRoundTrip_data() {
        // The expectations map each byte that is not part of valid UTF-8 to U+DC00 plus its value.
        // For example, the byte E9 becomes U+DCE9, and each byte of an overlong or surrogate
        // encoding is treated alone.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << "/tmp/a.json"_ba << u"/tmp/a.json"_s;
        QTest::newRow("UTF-8") << "caf\xC3\xA9.json"_ba << u"café.json"_s;
        QTest::newRow("beyond the BMP") << "\xF0\x9F\x98\x80"_ba << u"\U0001F600"_s;
        QTest::newRow("Latin-1 byte") << "caf\xE9.json"_ba << u"caf\xDCE9.json"_s;
        QTest::newRow("cut sequence") << "a\xC3"_ba << u"a\xDCC3"_s;
        QTest::newRow("overlong slash") << "\xC0\xAF"_ba << u"\xDCC0\xDCAF"_s;
        QTest::newRow("encoded surrogate") << "\xED\xA0\x80"_ba << u"\xDCED\xDCA0\xDC80"_s;
        // U+10080 is the pair D800 DC80, whose low half looks like an escaped byte.
        QTest::newRow("pair ending like an escape, then a raw byte")
            << "\xF0\x90\x82\x80\x80"_ba << u"\U00010080\xDC80"_s;
    }
    // Both directions are checked per row, so the text must turn back into exactly the original
    // bytes.
    void pathBytesRoundTrip() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(bw::PathFromBytes(bytes), text);
        QCOMPARE(bw::PathBytes(text), bytes);
    }

    // What a person is shown of a path: bytes that are not UTF-8 and control characters as
    // "\xHH", everything else, letters beyond the BMP included, as it is.
    void displayPath_data() {
        // A C1 control is valid UTF-8, yet it is shown as its two encoded bytes rather than one
        // escape. In the last row the valid pair shows as its character, while only the raw 0x80
        // after it is escaped.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8") << "/d/caf\xC3\xA9 \xF0\x9F\x98\x80.json"_ba
                               << u"/d/café \U0001F600.json"_s;
        QTest::newRow("Latin-1 byte") << "/d/caf\xE9.json"_ba << u"/d/caf\\xE9.json"_s;
        QTest::newRow("byte in a folder name") << "/d\xFF/a"_ba << u"/d\\xFF/a"_s;
        QTest::newRow("tab and escape") << "a\tb\x1B"_ba << u"a\\x09b\\x1B"_s;
        QTest::newRow("C1 control, as its bytes") << "a\xC2\x85"_ba << u"a\\xC2\\x85"_s;
        QTest::newRow("pair ending like an escape, then a raw byte")
            << "\xF0\x90\x82\x80\x80"_ba << u"\U00010080\\x80"_s;
    }
    void displayPath() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        // The text comes from PathFromBytes, so the escapes shown are of the original bytes, not
        // of the U+DCxx characters.
        QCOMPARE(bw::DisplayPath(bw::PathFromBytes(bytes)), shown);
    }
};

// Runs the slots in order without a GUI application object.
QTEST_GUILESS_MAIN(TestPathFunctions)
#include "tst_pathfunctions.moc"
