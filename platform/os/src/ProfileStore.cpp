/*
 * Implements the settings store twice: in memory as a map of text, and over QSettings for the
 * user's real settings. Both find a value by section and entry together and hand back the caller's
 * fallback when there is none. Writes to the memory store report success, while the QSettings
 * store syncs after each change and reports how a write went.
 */
#include "os/ProfileStore.h"

#include <QSettings>
#include <QString>

#include <cstdlib>

ProfileStore::~ProfileStore() = default;

bool MemoryProfileStore::hasEntry(const std::string& section, const std::string& entry) const
{
    return m_values.count({section, entry}) != 0;
}

int MemoryProfileStore::getInt(const std::string& section, const std::string& entry, int fallback) const
{
    const auto found = m_values.find({section, entry});
    // Text that is no number reads as 0 here, not as the fallback: "abc" gives 0 and "12x" gives
    // 12.
    return found == m_values.end() ? fallback : std::atoi(found->second.c_str());
}

std::string MemoryProfileStore::getString(const std::string& section, const std::string& entry,
                                          const std::string& fallback) const
{
    const auto found = m_values.find({section, entry});
    return found == m_values.end() ? fallback : found->second;
}

bool MemoryProfileStore::writeInt(const std::string& section, const std::string& entry, int value)
{
    // Kept as text, so an entry written as 5 also reads back through getString as "5".
    m_values[{section, entry}] = std::to_string(value);
    return true;
}

bool MemoryProfileStore::writeString(const std::string& section, const std::string& entry,
                                     const std::string& value)
{
    m_values[{section, entry}] = value;
    return true;
}

void MemoryProfileStore::removeEntry(const std::string& section, const std::string& entry)
{
    m_values.erase({section, entry});
}

namespace {

class SettingsProfileStore final : public ProfileStore {
public:
    SettingsProfileStore(const std::string& organization, const std::string& application)
        : m_settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(organization),
                     QString::fromStdString(application))
    {
    }

    bool hasEntry(const std::string& section, const std::string& entry) const override
    {
        return m_settings.contains(key(section, entry));
    }
    int getInt(const std::string& section, const std::string& entry, int fallback) const override
    {
        bool ok = false;
        // ok is false for a missing entry and for one that is not an integer; both give the
        // fallback.
        const int value = m_settings.value(key(section, entry)).toInt(&ok);
        return ok ? value : fallback;
    }
    std::string getString(const std::string& section, const std::string& entry,
                          const std::string& fallback) const override
    {
        const QVariant value = m_settings.value(key(section, entry));
        return value.isValid() ? value.toString().toStdString() : fallback;
    }
    bool writeInt(const std::string& section, const std::string& entry, int value) override
    {
        m_settings.setValue(key(section, entry), value);
        return sync();
    }
    bool writeString(const std::string& section, const std::string& entry, const std::string& value) override
    {
        m_settings.setValue(key(section, entry), QString::fromStdString(value));
        return sync();
    }
    void removeEntry(const std::string& section, const std::string& entry) override
    {
        // QSettings also removes what lies below the key, so removing entry B of section A takes
        // the group A/B with it.
        m_settings.remove(key(section, entry));
        sync();
    }

private:
    // Section "A\B" with entry "C" gives "A/B/C". Reads, writes and removals all build their key
    // here, so they agree on the name.
    static QString key(const std::string& section, const std::string& entry)
    {
        QString group = QString::fromStdString(section);
        group.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return group + QLatin1Char('/') + QString::fromStdString(entry);
    }
    bool sync()
    {
        // setValue alone may leave the value in memory; syncing now lets a failed write show in
        // status().
        m_settings.sync();
        return m_settings.status() == QSettings::NoError;
    }

    mutable QSettings m_settings;
};

}  // namespace

std::unique_ptr<ProfileStore> makeSettingsProfileStore(const std::string& organization,
                                                       const std::string& application)
{
    return std::make_unique<SettingsProfileStore>(organization, application);
}
