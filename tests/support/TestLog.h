#pragma once
// The runtime log redirected into a private temporary file for one test, and read back.

#include <string>

class TestLog {
public:
    TestLog();
    ~TestLog();
    TestLog(const TestLog&) = delete;
    TestLog& operator=(const TestLog&) = delete;

    std::string text() const;

private:
    std::string m_folder, m_path, m_previous;
};
