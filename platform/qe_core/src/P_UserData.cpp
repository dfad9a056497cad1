/*
 * Keeps a name, storing null as empty, and prints it as verbose output.
 */
#include "qe_core/P_UserData.h"

#include "yr_core/R_System.h"

P_UserData::~P_UserData() = default;

void P_UserData::dump() const
{
    R_System::instance().verbose("Name:\t%s\n", m_name.c_str());
}

void P_UserData::setName(const char* name)
{
    m_name = name ? name : "";
}
