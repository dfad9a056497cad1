#pragma once
// Refusals of particle files. A record with another id throws PS_FileFormatException ("Invalid
// File Structure"), one with another version PS_FileVersionException; fields that cannot be
// what the record needs (counts beyond the bytes left, values outside their lists, data ending
// early) throw PS_FileFormatException naming the record, the file and the byte offset.

#include <yr_core/R_Exception.h>

class PS_Exception : public R_Exception {
public:
    ~PS_Exception() override;
};
class PS_FileFormatException : public PS_Exception {
public:
    ~PS_FileFormatException() override;
};
class PS_FileVersionException : public PS_Exception {
public:
    ~PS_FileVersionException() override;
};

R_THROW_EXTERN(PS_FileFormatException);
R_THROW_EXTERN(PS_FileVersionException);
