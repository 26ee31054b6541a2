#pragma once

// What the black-box tests of brindlewick-split share: the worked example as a file, the
// pieces it gives, and running the built program.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace clitest {

// The 23-line worked example: "[", three 7-line objects, "]". Tag lines are 2, 9 and 16.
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

inline QByteArray peopleFile() {
    return kPeopleLines.join('\n') + '\n';
}

// A piece holding input lines first..last, with its fixed wrapping.
inline QByteArray piece(int first, int last) {
    QByteArray bytes = "[\r\n{\r\n";
    for (int i = first; i <= last; ++i)
        bytes += kPeopleLines.at(i) + "\r\n";
    return bytes + "}\r\n]";
}

// The three pieces of the worked example at x = 1.
inline const QList<QByteArray> kPeoplePieces = {piece(2, 8), piece(9, 15), piece(16, 21)};

struct Run {
    int exitCode = -1;
    bool crashed = false; // ended by a signal, which exitCode then holds
    QByteArray out;
    QByteArray err;
};

// How a test sets up the process before it starts (standard input, environment, ...).
using Setup = std::function<void(QProcess&)>;

inline Run finish(QProcess& process) {
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

inline void start(QProcess& process, const QStringList& arguments, const QString& workingDirectory,
                  const Setup& setup = {}) {
    process.setWorkingDirectory(workingDirectory);
    if (setup)
        setup(process);
    process.start(QStringLiteral(BRINDLEWICK_SPLIT_PATH), arguments);
}

// Runs the program to its end; a run that crashed or hung gives exitCode -1.
inline Run runSplit(const QStringList& arguments, const QString& workingDirectory,
                    const Setup& setup = {}) {
    QProcess process;
    start(process, arguments, workingDirectory, setup);
    Run run = finish(process);
    if (run.crashed)
        run.exitCode = -1;
    return run;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                                  QDir::Name);
}

} // namespace clitest
