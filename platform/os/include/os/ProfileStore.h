#pragma once
// The per-user settings store behind the application's profile calls: sections of named integer
// and text entries. In production a QSettings store under the company and application names;
// tests use the memory store so that they never touch the user's settings.

#include <map>
#include <memory>
#include <string>
#include <utility>

class ProfileStore {
public:
    virtual ~ProfileStore();
    virtual bool hasEntry(const std::string& section, const std::string& entry) const = 0;
    virtual int getInt(const std::string& section, const std::string& entry, int fallback) const = 0;
    virtual std::string getString(const std::string& section, const std::string& entry,
                                  const std::string& fallback) const = 0;
    // False when the store could not keep the value.
    virtual bool writeInt(const std::string& section, const std::string& entry, int value) = 0;
    virtual bool writeString(const std::string& section, const std::string& entry, const std::string& value) = 0;
    virtual void removeEntry(const std::string& section, const std::string& entry) = 0;
};

class MemoryProfileStore final : public ProfileStore {
public:
    bool hasEntry(const std::string& section, const std::string& entry) const override;
    int getInt(const std::string& section, const std::string& entry, int fallback) const override;
    std::string getString(const std::string& section, const std::string& entry,
                          const std::string& fallback) const override;
    bool writeInt(const std::string& section, const std::string& entry, int value) override;
    bool writeString(const std::string& section, const std::string& entry, const std::string& value) override;
    void removeEntry(const std::string& section, const std::string& entry) override;

private:
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

// A QSettings store of the organisation (the registry key, "Korvanta Corporation") and the
// application. A section "A\B" becomes the group A/B.
std::unique_ptr<ProfileStore> makeSettingsProfileStore(const std::string& organization,
                                                       const std::string& application);
