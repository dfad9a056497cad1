#pragma once
// The name and debug description every engine object carries; scene code finds objects by
// these names.

#include <string>

class P_UserData {
public:
    P_UserData() = default;
    P_UserData(const P_UserData&) = default;
    P_UserData& operator=(const P_UserData&) = default;
    virtual ~P_UserData();

    // Writes a description of the object to the log.
    virtual void dump() const;

    // A null name clears it.
    void setName(const char* name);
    const char* getName() const { return m_name.c_str(); }

private:
    std::string m_name;
};
