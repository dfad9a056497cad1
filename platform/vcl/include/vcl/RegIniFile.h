#pragma once
// The registry-backed settings of the program: sections of named integer and text values
// below one key, kept in a QSettings store of the company and the program. A value of the
// wrong type reads as absent, so broken settings give the defaults.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

class TRegIniFile {
public:
    // "Korvanta Corporation" and the program's name.
    explicit TRegIniFile(const QString& application);

    std::optional<QString> ReadString(const QString& section, const QString& name) const;
    std::optional<int> ReadInteger(const QString& section, const QString& name) const;
    QString ReadString(const QString& section, const QString& name, const QString& fallback) const;
    int ReadInteger(const QString& section, const QString& name, int fallback) const;
    void WriteString(const QString& section, const QString& name, const QString& value);
    void WriteInteger(const QString& section, const QString& name, int value);
    void EraseSection(const QString& section);
    void Sync();

private:
    mutable QSettings m_settings;
};
