#pragma once

// What every test program shares: files written and read back whole, and the worked example
// of three people (a "[" line, three seven-line objects, a "]" line; 23 lines, the tag
// firstName on lines 2, 9 and 16, counted from 0) with the pieces it is cut into.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bw::test {

// Writes the file whole, making its folder first.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The whole file, or "<missing>" when it cannot be read, so a comparison names the cause.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline const QList<QByteArray> kPeopleLines = {
    "[",
    "  {",
    "    \"firstName\": \"Ada\",",
    "    \"lastName\": \"Byron\",",
    "    \"isAlive\": false,",
    "    \"age\": 36,",
    "    \"city\": \"London\"",
    "  },",
    "  {",
    "    \"firstName\": \"Grace\",",
    "    \"lastName\": \"Hopper\",",
    "    \"isAlive\": false,",
    "    \"age\": 85,",
    "    \"city\": \"Arlington\"",
    "  },",
    "  {",
    "    \"firstName\": \"Edsger\",",
    "    \"lastName\": \"Dijkstra\",",
    "    \"isAlive\": false,",
    "    \"age\": 72,",
    "    \"city\": \"Nuenen\"",
    "  }",
    "]",
};

// The lines, each followed by lineBreak.
inline QByteArray joinLines(const QList<QByteArray>& lines, const QByteArray& lineBreak) {
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + lineBreak;
    return bytes;
}

// The example as a file; without lastBreak its "]" line ends the file unterminated.
inline QByteArray peopleText(const QByteArray& lineBreak = "\n", bool lastBreak = true) {
    const QByteArray bytes = joinLines(kPeopleLines, lineBreak);
    return lastBreak ? bytes : bytes.chopped(lineBreak.size());
}

// A piece holding these lines, in its fixed wrapping.
inline QByteArray pieceOf(const QList<QByteArray>& lines) {
    return QByteArray("[\r\n{\r\n") + joinLines(lines, "\r\n") + "}\r\n]";
}

// The piece holding lines first..last of the example.
inline QByteArray peoplePiece(int first, int last) {
    return pieceOf(kPeopleLines.mid(first, last - first + 1));
}

// The three pieces of the example when every tag line starts one.
inline const QList<QByteArray> kPeoplePieces = {peoplePiece(2, 8), peoplePiece(9, 15),
                                                peoplePiece(16, 21)};

// Removes a file or a whole folder tree given by its bytes. Names need not be UTF-8 (QDir cannot
// remove those) and folders may be closed or read-only: each folder is opened to its owner
// before its entries go, which works for any user who owns the tree. True when nothing is left.
inline bool removeTree(const QByteArray& path) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return ::unlink(path.constData()) == 0;
    ::chmod(path.constData(), S_IRWXU);
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    for (const QByteArray& name : std::as_const(names))
        removeTree(path + '/' + name);
    return ::rmdir(path.constData()) == 0;
}

// A temporary folder that is removed whole at the end, whatever its tree holds (removeTree).
class TemporaryTree final {
public:
    TemporaryTree() { m_dir.setAutoRemove(false); }
    ~TemporaryTree() {
        if (m_dir.isValid())
            removeTree(QFile::encodeName(m_dir.path()));
    }
    TemporaryTree(const TemporaryTree&) = delete;
    TemporaryTree& operator=(const TemporaryTree&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace bw::test
