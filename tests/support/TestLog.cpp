/*
 * Points the runtime log at a file in a fresh folder, and restores the previous log before
 * removing that folder.
 */
#include "TestLog.h"

#include <yr_core/R_System.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TestLog::TestLog() : m_previous(Sys->getLogFile())
{
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "qz_test_log_XXXXXX").string();
    m_folder = mkdtemp(pattern.data()) ? pattern : std::string();
    m_path = m_folder + "/test.log";
    Sys->setLogFile(m_path.c_str());
}

TestLog::~TestLog()
{
    Sys->setLogFile(m_previous.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string TestLog::text() const
{
    std::ifstream in(m_path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
