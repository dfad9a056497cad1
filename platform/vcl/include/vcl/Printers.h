#pragma once
// The printers the program offers: the system's and "PDF File", which is the default when
// the system sets none.

#include <QString>
#include <QStringList>

extern const char* const kPdfPrinterName;

QStringList PrinterNames();
// Index into PrinterNames of the default printer; -1 when there is none.
int DefaultPrinterIndex();
