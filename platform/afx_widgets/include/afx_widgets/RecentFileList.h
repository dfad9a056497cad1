#pragma once
// The recent-file list: at most its size of paths, newest first, kept in the profile section
// "Recent File List" as "File1", "File2", ...

#include <string>
#include <vector>

class CWinApp;

class RecentFileList {
public:
    RecentFileList(CWinApp& app, unsigned size);

    void read();
    void write();
    // Moves the path to the front (adding it when new); the oldest falls off.
    void add(const std::string& path);
    void remove(unsigned index);
    const std::vector<std::string>& entries() const { return m_entries; }

private:
    CWinApp& m_app;
    unsigned m_size;
    std::vector<std::string> m_entries;
};
