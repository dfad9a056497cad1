/*
 * Makes a data folder the current directory for the lifetime of an object, then restores the
 * earlier archive handling and folder.
 */
#include "quarzel_tests/DataFolderScope.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"

DataFolderScope::DataFolderScope(const char* folder)
    : m_previousFolder(File->getCurrentDirectory()), m_previousArchiveHandling(File->getArchiveHandling())
{
    if (!File->changeDirectory(folder)) {
        R_raise<R_FileException>("Could not find the data folder %s", folder);
    }
}

DataFolderScope::~DataFolderScope()
{
    File->setArchiveHandling(m_previousArchiveHandling);
    // A destructor must not throw, so a failed return is logged instead.
    if (!File->changeDirectory(m_previousFolder.c_str()))
        Sys->verbose("Could not return to the folder %s\n", m_previousFolder.c_str());
}
