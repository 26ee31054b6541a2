#include "core/SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace bw {

namespace {
const QString kSection = QStringLiteral("Brindlewick");

QString keyPath(const QString& key) {
    return kSection + QLatin1Char('/') + key;
}
} // namespace

SettingsStore::SettingsStore()
    : SettingsStore(userFilePath()) {}

SettingsStore::SettingsStore(const QString& iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::userFilePath() {
    // GenericConfigLocation honours XDG_CONFIG_HOME and falls back to ~/.config.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("Quillmark/Brindlewick.conf"));
}

QString SettingsStore::read(const QString& key, const QString& defaultText) const {
    m_settings->sync(); // another instance may have written meanwhile
    return m_settings->value(keyPath(key), defaultText).toString();
}

void SettingsStore::write(const QString& key, const QString& text) {
    m_settings->setValue(keyPath(key), text);
    m_settings->sync(); // written the moment it changes, never at exit
}

} // namespace bw
