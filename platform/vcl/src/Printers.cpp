/*
 * Lists the system's printers together with a PDF entry and supplies the one printer object that
 * reports share.
 */
#include "vcl/Printers.h"

#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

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
    // The PDF entry is last in the list, so it serves when the system has no default printer or
    // names one not listed.
    return index >= 0 ? index : static_cast<int>(names.size()) - 1;
}

QPrinter& ReportPrinter()
{
    static std::unique_ptr<QPrinter> printer;
    // Created on first use and then kept, so settings made in a dialog last until the program
    // ends.
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        const QStringList names = PrinterNames();
        const int index = DefaultPrinterIndex();
        if (index < 0 || names[index] == kPdfPrinterName) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QDir::home().filePath("Tallyview.pdf"));
        } else {
            printer->setPrinterName(names[index]);
        }
    }
    return *printer;
}
