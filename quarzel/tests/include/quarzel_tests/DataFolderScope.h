#pragma once
// A test's data folder for the length of a scope. Leaving the scope, by return or by an
// exception, puts back the current folder and the archive handling that were in force when it
// was entered, so that a test failing half-way through loading cannot leave the next test
// looking for its files in the wrong place.

#include <string>

class DataFolderScope {
public:
    // Enters the folder (a Windows-style name relative to the current folder, in a plain folder
    // or in the data archive); R_FileException when it is in neither.
    explicit DataFolderScope(const char* folder);
    ~DataFolderScope();
    DataFolderScope(const DataFolderScope&) = delete;
    DataFolderScope& operator=(const DataFolderScope&) = delete;

private:
    std::string m_previousFolder;
    int m_previousArchiveHandling;
};
