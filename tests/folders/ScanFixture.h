#pragma once

// Temporary folder trees and stand-ins for the scan's file system and report box.

#include "TestSupport.h"
#include "core/ErrorReport.h"
#include "core/PathFunctions.h"
#include "folders/AddFolder.h"
#include "folders/FileSystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture {

struct Report {
    QString message;
    QString title;
};

class RecordingSink final : public bw::ErrorReportSink {
public:
    void showErrorReport(const QString& message, const QString& title) override {
        reports.append({message, title});
    }
    QList<Report> reports;
};

// The real file system, except that chosen folders fail their listing with a chosen errno.
class RefusingFileSystem final : public bw::FileSystem {
public:
    void refuse(const QString& folder, int osError) { m_refused.insert(key(folder), osError); }

    bw::PathInfo lookUp(const QString& path) const override { return m_real.lookUp(path); }
    QList<bw::FolderEntry> list(const QString& folder) const override {
        const auto refused = m_refused.constFind(key(folder));
        if (refused != m_refused.cend()) {
            throw bw::FileSystemFailure(*refused);
        }
        return m_real.list(folder);
    }
    bool opensAsFile(const QString& path) const override { return m_real.opensAsFile(path); }

private:
    static QString key(const QString& folder) { return QDir::cleanPath(folder); }

    bw::PosixFileSystem m_real;
    QHash<QString, int> m_refused;
};

// The real file system, except that a folder whose owner may not read it refuses its listing
// also to the administrator, as it does to everyone else: the administrator ignores permission
// bits, and a test of an unreadable folder must mean the same for any user.
class OwnerBitsFileSystem final : public bw::FileSystem {
public:
    bw::PathInfo lookUp(const QString& path) const override { return m_real.lookUp(path); }
    QList<bw::FolderEntry> list(const QString& folder) const override {
        refuseClosed(folder);
        return m_real.list(folder);
    }
    QList<bw::FolderEntry> listFolders(const QString& folder) const override {
        refuseClosed(folder);
        return m_real.listFolders(folder);
    }
    bool opensAsFile(const QString& path) const override { return m_real.opensAsFile(path); }

private:
    static void refuseClosed(const QString& folder) {
        struct stat status {};
        if (::geteuid() == 0 && ::stat(bw::PathBytes(folder).constData(), &status) == 0 &&
            (status.st_mode & S_IRUSR) == 0) {
            throw bw::FileSystemFailure(EACCES);
        }
    }

    bw::PosixFileSystem m_real;
};

inline const QString kTitle = QStringLiteral("Brindlewick JSON Splitter");

// A temporary folder in which paths are given relative to its root.
class Tree final {
public:
    Tree() { QVERIFY(m_dir.isValid()); }

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    // The scan's form of a folder: its path with one trailing "/".
    QString folder(const QString& relative) const {
        return relative.isEmpty() ? m_dir.path() + u'/' : path(relative) + u'/';
    }

    void dirs(const QStringList& relatives) const {
        for (const QString& relative : relatives) {
            QVERIFY(QDir().mkpath(path(relative)));
        }
    }
    void files(const QStringList& relatives) const {
        for (const QString& relative : relatives) {
            QFile file(path(relative));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[]\n");
        }
    }
    // A folder whose name is given as raw bytes, which need not be valid UTF-8.
    QByteArray rawDir(const QByteArray& parentRelative, const QByteArray& name) const {
        const QByteArray full = QFile::encodeName(root()) + '/' + parentRelative + '/' + name;
        if (::mkdir(full.constData(), 0755) != 0) {
            qWarning("mkdir failed: %d", errno);
        }
        return full;
    }
    // The root's bytes, then "/" and relative: for names that need not be UTF-8.
    QByteArray raw(const QByteArray& relative) const {
        return QFile::encodeName(root()) + '/' + relative;
    }
    // A small JSON file at relative (bytes), its folders made first.
    void rawFile(const QByteArray& relative) const {
        for (qsizetype slash = relative.indexOf('/'); slash > 0;
             slash = relative.indexOf('/', slash + 1)) {
            const QByteArray folder = raw(relative.left(slash));
            QVERIFY(::mkdir(folder.constData(), 0755) == 0 || errno == EEXIST);
        }
        const int fd = ::open(raw(relative).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "[]\n", 3), 3);
        ::close(fd);
    }
    void link(const QString& relative, const QString& target) const {
        QVERIFY(QFile::link(target, path(relative)));
    }

    // The names of a folder in the order the file system lists them.
    QStringList listed(const QString& relative) const {
        QStringList names;
        for (const bw::FolderEntry& entry : bw::PosixFileSystem().list(path(relative))) {
            names.append(entry.name);
        }
        return names;
    }
    // Names of one folder put in the order the file system lists them.
    QStringList inListingOrder(const QString& relative, QStringList names) const {
        const QStringList order = listed(relative);
        std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
            return order.indexOf(a) < order.indexOf(b);
        });
        return names;
    }

private:
    bw::test::TemporaryTree m_dir; // removed whole: names that are not UTF-8, closed folders
};

} // namespace fixture
