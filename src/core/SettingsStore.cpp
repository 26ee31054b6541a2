#include "core/SettingsStore.h"

#include "core/PathFunctions.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>

namespace bw {

namespace {
const QString kSection = QStringLiteral("Brindlewick");

QString keyPath(const QString& key) {
    return kSection + QLatin1Char('/') + key;
}

SettingsFileProblem::Kind kindOf(mode_t mode) {
    using Kind = SettingsFileProblem::Kind;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::OtherKind;
}

// Looked at before QSettings opens or replaces the file: it would block on a FIFO and write
// its new file over whatever a link points to, a device node included. Nothing at the name
// is fine: the file is made.
std::optional<SettingsFileProblem> examine(const QString& path) {
    using Kind = SettingsFileProblem::Kind;
    const QByteArray name = PathBytes(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return SettingsFileProblem{Kind::Unexaminable, false, errno, path};
    }
    const bool link = S_ISLNK(entry.st_mode);
    struct stat target = entry;
    if (link && ::stat(name.constData(), &target) != 0) {
        const Kind kind = errno == ENOENT ? Kind::BrokenLink : Kind::Unexaminable;
        return SettingsFileProblem{kind, true, errno, path};
    }
    if (S_ISREG(target.st_mode))
        return std::nullopt;
    return SettingsFileProblem{kindOf(target.st_mode), link, 0, path};
}
} // namespace

SettingsStore::SettingsStore()
    : SettingsStore(userFilePath()) {}

SettingsStore::SettingsStore(const QString& iniFilePath)
    : m_path(iniFilePath)
    , m_problem(examine(iniFilePath)) {
    if (!m_problem)
        m_settings = std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::userFilePath() {
    // GenericConfigLocation honours XDG_CONFIG_HOME and falls back to ~/.config.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("Quillmark/Brindlewick.conf"));
}

QString SettingsStore::read(const QString& key, const QString& defaultText) const {
    if (!fileUsable())
        return m_memory.value(key, defaultText);
    m_settings->sync(); // another instance may have written meanwhile
    return m_settings->value(keyPath(key), defaultText).toString();
}

void SettingsStore::write(const QString& key, const QString& text) {
    if (!fileUsable()) {
        m_memory.insert(key, text);
        return;
    }
    m_settings->setValue(keyPath(key), text);
    m_settings->sync(); // written the moment it changes, never at exit
}

// Asked before every sync, as the file may have been replaced since the last one. The
// choices read so far stay for the session. QSettings has no change pending here (every write
// is synced at once), so letting it go writes nothing.
bool SettingsStore::fileUsable() const {
    if (!m_settings)
        return false;
    std::optional<SettingsFileProblem> problem = examine(m_path);
    if (!problem)
        return true;
    for (const QString& key : m_settings->allKeys())
        if (key.startsWith(kSection + QLatin1Char('/')))
            m_memory.insert(key.mid(kSection.size() + 1), m_settings->value(key).toString());
    m_settings.reset();
    m_problem = std::move(problem);
    return false;
}

} // namespace bw
