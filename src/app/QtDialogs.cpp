/*
 * Implements the program's dialog calls with Qt message boxes, file dialogs and desktop services,
 * all owned by one widget. Every message box goes through showBox, which turns line breaks into
 * line feeds and shows the text as plain text. message and question take the application's display
 * name as title; error reports take the title they are given.
 */
#include "app/QtDialogs.h"

#include "app/RecordOptionsDialog.h"
#include "folders/FolderPicker.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace bw {

namespace {
int showBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons) {
    // Our texts break lines with CR LF and with a bare CR; a box breaks only at LF.
    QMessageBox box(icon, title, WithLineFeeds(text), buttons, owner);
    box.setTextFormat(Qt::PlainText); // a path or failure text is never markup
    // Blocks until the box closes and returns the clicked standard button as an int.
    return box.exec();
}

QString applicationTitle() {
    return QGuiApplication::applicationDisplayName();
}
} // namespace

QtDialogs::QtDialogs(QWidget* owner)
    : m_owner(owner) {}

void QtDialogs::message(const QString& text) {
    showBox(m_owner, QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
}

bool QtDialogs::question(const QString& text) {
    // Any result other than Yes counts as a no.
    return showBox(m_owner, QMessageBox::NoIcon, applicationTitle(), text,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QStringList QtDialogs::openFiles(const QString& title, const QString& filter) {
    // An empty start folder lets the dialog pick one; a cancelled dialog gives an empty list.
    return QFileDialog::getOpenFileNames(m_owner, title, QString(), filter);
}

QString QtDialogs::browseForFolder(const QString& title, const QString& startFolder) {
    return BrowseForFolder(m_owner, title, startFolder);
}

void QtDialogs::openFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtDialogs::recordOptions(RecordOptionsForm& form) {
    RecordOptionsDialog dialog(form, m_owner);
    // The dialog edits the form it is given; the caller reads the choices only when this returns
    // true.
    return dialog.exec() == QDialog::Accepted;
}

void QtDialogs::showErrorReport(const QString& message, const QString& title) {
    showBox(m_owner, QMessageBox::Warning, title, message, QMessageBox::Ok);
}

} // namespace bw
