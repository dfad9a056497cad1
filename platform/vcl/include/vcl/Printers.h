#pragma once
// The printers the program offers: the system's and "PDF File", which is the default when
// the system sets none.

#include <QString>
#include <QStringList>

class QPrinter;

extern const char* const kPdfPrinterName;

QStringList PrinterNames();
// Index into PrinterNames of the default printer; -1 when there is none.
int DefaultPrinterIndex();

// The printer the reports go to, set to the default printer on first use; "PDF File" writes
// to a file, "Tallyview.pdf" in the home folder until a dialog chooses another.
QPrinter& ReportPrinter();
