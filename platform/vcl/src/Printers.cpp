#include "vcl/Printers.h"

#include <QPrinterInfo>

const char* const kPdfPrinterName = "PDF File";

QStringList PrinterNames()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    names << kPdfPrinterName;
    return names;
}

int DefaultPrinterIndex()
{
    const QStringList names = PrinterNames();
    const QString system = QPrinterInfo::defaultPrinterName();
    const int index = system.isEmpty() ? -1 : static_cast<int>(names.indexOf(system));
    return index >= 0 ? index : static_cast<int>(names.size()) - 1;
}
