#pragma once

#include "core/SettingsKeys.h"

#include <QString>
#include <memory>

class QSettings;

namespace bw {

// The per-user store of the user's choices: text values under the application name
// "Quillmark", the section "Brindlewick" and a key, in an INI file. The only class that
// touches QSettings. Every read and write goes straight to the file; nothing is cached.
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

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace bw
