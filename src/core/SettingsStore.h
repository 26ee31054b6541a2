#pragma once

#include "core/SettingsKeys.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace bw {

// Why the settings file cannot hold the user's choices. The store only ever opens or replaces
// a regular file (or a link to one); anything else at its name is left alone.
struct SettingsFileProblem {
    enum class Kind {
        Folder,
        Fifo,
        Device,
        Socket,
        OtherKind,    // not a regular file, and none of the above
        BrokenLink,   // a symbolic link to nothing
        Unexaminable, // error says why
    };
    Kind kind = Kind::OtherKind;
    bool throughLink = false; // the name is a symbolic link to what kind tells
    int error = 0;
    QString path;
};

// The per-user store of the user's choices: text values under the application name
// "Quillmark", the section "Brindlewick" and a key, in an INI file. The only class that
// touches QSettings. Every read and write goes straight to the file; nothing is cached. When
// the file is no regular file, the choices are kept in memory for the session only.
class SettingsStore final {
public:
    // The user's store: $XDG_CONFIG_HOME/Quillmark/Brindlewick.conf (~/.config when unset).
    SettingsStore();
    // A store in a file of the caller's choice (tests use a temporary folder).
    explicit SettingsStore(const QString& iniFilePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    static QString userFilePath();

    // The stored text, or defaultText when the key was never written. A key written with
    // empty text reads back empty.
    QString read(const QString& key, const QString& defaultText = {}) const;
    void write(const QString& key, const QString& text);
    // The same by a key of the program's table, which brings its default.
    QString read(const SettingKey& key) const { return read(key.name, key.defaultText); }
    void write(const SettingKey& key, const QString& text) { write(key.name, text); }

    // Why the choices are not kept in the file, once that was found; nothing while they are.
    const std::optional<SettingsFileProblem>& problem() const { return m_problem; }

private:
    // False, having let go of the file, when it is no longer one the store may use.
    bool fileUsable() const;

    QString m_path;
    mutable std::unique_ptr<QSettings> m_settings; // null once the file is let go
    mutable std::optional<SettingsFileProblem> m_problem;
    mutable QHash<QString, QString> m_memory; // the session's choices without a file
};

} // namespace bw
