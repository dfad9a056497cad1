/*
 * Reads and writes settings by section and name on top of QSettings, joining the two into one key.
 * The optional readers tell a missing value from a stored one, and the readers with a fallback
 * build on them.
 */
#include "vcl/RegIniFile.h"

namespace {
QString key(const QString& section, const QString& name)
{
    return section + "/" + name;
}
}

TRegIniFile::TRegIniFile(const QString& application) : m_settings("Korvanta Corporation", application) {}

std::optional<QString> TRegIniFile::ReadString(const QString& section, const QString& name) const
{
    const QVariant value = m_settings.value(key(section, name));
    // QSettings can return an INI value with unquoted commas as a list; that counts as missing
    // here.
    if (!value.isValid() || value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return std::nullopt;
    return value.toString();
}

std::optional<int> TRegIniFile::ReadInteger(const QString& section, const QString& name) const
{
    const std::optional<QString> text = ReadString(section, name);
    bool ok = false;
    // Numbers are read through their text, so " 12 " gives 12, while "12x" counts as missing.
    const int value = text ? text->trimmed().toInt(&ok) : 0;
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString TRegIniFile::ReadString(const QString& section, const QString& name, const QString& fallback) const
{
    return ReadString(section, name).value_or(fallback);
}

int TRegIniFile::ReadInteger(const QString& section, const QString& name, int fallback) const
{
    return ReadInteger(section, name).value_or(fallback);
}

void TRegIniFile::WriteString(const QString& section, const QString& name, const QString& value)
{
    m_settings.setValue(key(section, name), value);
}

void TRegIniFile::WriteInteger(const QString& section, const QString& name, int value)
{
    m_settings.setValue(key(section, name), value);
}

void TRegIniFile::EraseSection(const QString& section)
{
    // Removes the keys below the section too. QSettings takes an empty name to mean the whole
    // group, so the section must not be empty.
    m_settings.remove(section);
}

void TRegIniFile::Sync()
{
    m_settings.sync();
}
