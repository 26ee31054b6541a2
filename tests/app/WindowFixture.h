#pragma once

#include "RecordingDialogs.h"
#include "TestSupport.h"
#include "app/Form1.h"
#include "core/SettingsStore.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <initializer_list>
#include <memory>

// A window over a store and a program folder of its own in a temporary folder, with a recorder
// for every box. start() builds (or rebuilds, for a restart) the window.
struct WindowFixture {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    std::unique_ptr<bw::SettingsStore> store;
    std::unique_ptr<bw::Form1> window;

    WindowFixture() {
        QDir(dir.path()).mkpath(QStringLiteral("program"));
        // Examples copied from a read-only folder land here, never in the user's own folder.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        store = std::make_unique<bw::SettingsStore>(dir.filePath(QStringLiteral("store.conf")));
    }

    QString programFolder() const { return dir.filePath(QStringLiteral("program")); }
    QString path(const QString& relative) const { return dir.filePath(relative); }

    bw::Form1& start() {
        window.reset();
        window = std::make_unique<bw::Form1>(dialogs, *store, programFolder());
        return *window;
    }

    template <typename Widget = QWidget> Widget* control(const char* name) const {
        auto* widget = window->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }
    QLineEdit* text(const char* name) const { return control<QLineEdit>(name); }
    QRadioButton* option(const char* name) const { return control<QRadioButton>(name); }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }

    // Clears an option button although it belongs to an exclusive pair.
    static void clearOption(QRadioButton* option) {
        QButtonGroup* group = option->group();
        group->setExclusive(false);
        option->setChecked(false);
        group->setExclusive(true);
    }

    // Writes a file below the temporary folder, making its folder.
    void writeFile(const QString& relative, const QByteArray& bytes) const {
        if (!bw::test::writeFile(path(relative), bytes))
            qFatal("cannot write a fixture file");
    }
    QByteArray readFile(const QString& relative) const {
        return bw::test::readFile(path(relative));
    }
};

// A list of texts from plain literals.
inline QStringList texts(std::initializer_list<const char*> literals) {
    QStringList list;
    for (const char* literal : literals)
        list.append(QString::fromUtf8(literal));
    return list;
}

using bw::test::peoplePiece;
using bw::test::peopleText;

// Runs the application's event loop until the code under test quits it. False when it had to
// be stopped after timeoutMs, or did not end with status 0.
inline bool RunEventLoopUntilQuit(int timeoutMs = 20000) {
    bool gaveUp = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, &safety, [&gaveUp] {
        gaveUp = true;
        QCoreApplication::quit();
    });
    safety.start(timeoutMs);
    return QCoreApplication::exec() == 0 && !gaveUp;
}
