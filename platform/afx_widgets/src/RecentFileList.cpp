/*
 * Keeps paths newest first in memory and copies them to and from the application profile; add and
 * remove change memory only, so write must follow to save them.
 */
#include "afx_widgets/RecentFileList.h"

#include "afx/CWinApp.h"

#include <algorithm>

namespace {
constexpr const char* kSection = "Recent File List";

std::string entryName(unsigned index)
{
    return "File" + std::to_string(index + 1);
}
}  // namespace

RecentFileList::RecentFileList(CWinApp& app, unsigned size) : m_app(app), m_size(size) {}

void RecentFileList::read()
{
    m_entries.clear();
    for (unsigned i = 0; i < m_size; ++i) {
        const std::string path = m_app.GetProfileString(kSection, entryName(i).c_str(), "");
        if (!path.empty())
            m_entries.push_back(path);
    }
}

void RecentFileList::write()
{
    // Blanks unused slots too, so a shortened list leaves no old entries for read to pick up.
    for (unsigned i = 0; i < m_size; ++i)
        m_app.WriteProfileString(kSection, entryName(i).c_str(), i < m_entries.size() ? m_entries[i].c_str() : "");
}

void RecentFileList::add(const std::string& path)
{
    // Erasing first avoids duplicates: adding c to a, b, c gives c, a, b.
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > m_size)
        m_entries.resize(m_size);
}

void RecentFileList::remove(unsigned index)
{
    if (index < m_entries.size())
        m_entries.erase(m_entries.begin() + index);
}
