#pragma once

// What the black-box tests of brindlewick-split share: the worked example as a file, the
// pieces it gives, and running the built program.
#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

namespace clitest {

// The worked example, its pieces at x = 1, and whole-file reading and writing.
using bw::test::kPeopleLines;
using bw::test::kPeoplePieces;
using bw::test::readFile;
using bw::test::writeFile;

// Arguments for the program, from plain literals.
inline QStringList args(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* each : list)
        result << QString::fromUtf8(each);
    return result;
}

inline QByteArray peopleFile() {
    return bw::test::peopleText();
}
// A piece holding example lines first..last.
inline QByteArray piece(int first, int last) {
    return bw::test::peoplePiece(first, last);
}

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

// Standard input piped from input, to its end.
inline Run runPiped(const QStringList& arguments, const QByteArray& input,
                    const QString& workingDirectory, const Setup& setup = {}) {
    QProcess process;
    start(process, arguments, workingDirectory, setup);
    process.write(input);
    process.closeWriteChannel();
    return finish(process);
}

// input as the file in.json in the working folder, or piped to standard input ("-").
inline Run runOnInput(const QStringList& arguments, const QByteArray& input,
                      const QString& workingDirectory, bool piped, const Setup& setup = {}) {
    if (piped)
        return runPiped(arguments + QStringList{QStringLiteral("-")}, input, workingDirectory,
                        setup);
    if (!writeFile(QDir(workingDirectory).filePath(QStringLiteral("in.json")), input))
        return {};
    return runSplit(arguments + QStringList{QStringLiteral("in.json")}, workingDirectory, setup);
}

// Runs with TMPDIR set to folder, so a test can see what is left there.
inline Setup withTemporaryFolder(const QString& folder) {
    return [folder](QProcess& process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), folder);
        process.setProcessEnvironment(environment);
    };
}

inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                                  QDir::Name);
}

} // namespace clitest
