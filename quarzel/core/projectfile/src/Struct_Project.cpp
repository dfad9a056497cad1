/*
 * Lists the project record's fields in stored order. A record of version 4 is read up to
 * reservedText1, so rows of newer versions must follow at the end.
 */
#include "projectfile/Struct_Project.h"

#include "RecordFields.h"

template <class Fields>
void Struct_Project::fields(Fields& io)
{
    io(name);
    io(comments);
    io(reservedWord1);
    io(buildNumber);
    io(runDate);
    io(flags);
    io(databaseId, 3);
    io(reservedWord2, 4);
    io(reservedText1, 4);
    io(reservedWord3, 5);
    io(reservedText2, 5);
    io(reservedText3, 5);
    io(reservedWord4, 6);
    io(batchFailed, 7);
}

DEFINE_RECORD_FIELD_IO(Struct_Project)
