/*
 * Provides the services that windows share: progress and exception dialogs, stored settings,
 * copying and saving text, field length limits and a network check. The progress functions work on
 * one window held in g_progress, and nested Begin and End calls decide when it may close. The
 * exception dialog also keeps shared state, so that a message arriving while it is open is queued
 * for the running call. The remaining functions keep no state between calls and work on the
 * settings, grid or edit field they are given.
 */
#include "CommonServices.h"

#include "TFDatabase.h"

#include "tv_data/CProject.h"
#include "tv_data/FileNames.h"
#include "tv_data/FormatFloat.h"
#include "tv_data/MainFormSite.h"
#include "tv_data/TestLists.h"

#include "os/ShellOpen.h"
#include "os/SingleInstance.h"
#include "vcl/Clipboard.h"
#include "vcl/Prompts.h"
#include "vcl/RegIniFile.h"
#include "vcl/StringGrid.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_ReplaceFile.h"

#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpSocket>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

namespace {
class TFMessage : public QDialog {
public:
    explicit TFMessage(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint)
    {
        setWindowTitle(QApplication::applicationName());
        auto* layout = new QVBoxLayout(this);
        auto* busy = new QProgressBar(this);
        // An empty range makes the bar show activity without a percentage.
        busy->setRange(0, 0);
        layout->addWidget(busy);
        FViesti = new QLabel(this);
        // Plain text keeps characters such as "<" in a message from being read as markup.
        FViesti->setTextFormat(Qt::PlainText);
        FViesti->setWordWrap(true);
        FViesti->setAlignment(Qt::AlignCenter);
        layout->addWidget(FViesti);
        auto* cancel = new QPushButton("&Cancel", this);
        cancel->setDefault(true);
        // Cancel just sets the flag and leaves the window open; the running work has to ask
        // ProgressCancelled and stop by itself.
        connect(cancel, &QPushButton::clicked, this, [this] { cancelled = true; });
        layout->addWidget(cancel);
    }

    QLabel* FViesti;
    int nesting = 0;
    bool cancelled = false;
};

// The owner deletes the window as its child. QPointer turns null then, so the tests below do not
// meet a dangling pointer.
QPointer<TFMessage> g_progress;

// Creates the window on first use. The owner counts just for that call: while a window exists,
// another owner is ignored.
TFMessage* progressWindow(QWidget* owner)
{
    if (!g_progress)
        g_progress = new TFMessage(owner);
    return g_progress;
}

bool g_exceptionShowing = false;
std::vector<std::string> g_joinedExceptions;

const char* const kDefaultResultsService = "https://results.quarzel.example";
}

void ShowProgressMessage(QWidget* owner, const QString& text)
{
    TFMessage* window = progressWindow(owner);
    window->FViesti->setText(text);
    window->show();
    // Lets the window paint and the Cancel click arrive while the caller is busy. Other event
    // handlers can run here as well, so callers must expect their state to change during this
    // call.
    QApplication::processEvents();
}

void CloseProgressMessage()
{
    // Inside an open Begin/End bracket this does nothing; the last EndProgress closes the window.
    if (g_progress && g_progress->nesting == 0) {
        // Deletion waits for the event loop, since the call may come from within one of the
        // window's own events. Clearing the pointer at once makes the next message start a new
        // window with Cancel not pressed.
        g_progress->deleteLater();
        g_progress = nullptr;
    }
}

bool ProgressCancelled()
{
    return g_progress && g_progress->cancelled;
}

void BeginProgress(QWidget* owner)
{
    // Creates the window if needed but does not show it; that is left to ShowProgressMessage.
    ++progressWindow(owner)->nesting;
}

void EndProgress()
{
    if (!g_progress)
        return;
    if (--g_progress->nesting <= 0) {
        // An End without its Begin would make the count negative and CloseProgressMessage would
        // refuse to close, so it is set back to zero first.
        g_progress->nesting = 0;
        CloseProgressMessage();
    }
}

bool ShowExceptionDialog(QWidget* owner, const std::string& message, bool canContinue)
{
    // The dialog runs its own event loop, in which another exception can be raised. That nested
    // call queues its message, opens no second dialog and returns false, so its caller carries on.
    if (g_exceptionShowing) {
        g_joinedExceptions.push_back(message);
        return false;
    }
    g_exceptionShowing = true;
    bool end = false;
    std::vector<std::string> shown = {message};
    while (!shown.empty() && !end) {
        QString text = "Unfortunately the following exception has occured in the program :\n\n";
        for (const std::string& m : shown)
            text += QString::fromStdString(m) + "\n";
        text += canContinue ? "\nThe application could continue. You can also terminate the program."
                            : "\nThe application will terminate.";
        end = Prompts().exception(owner, text, canContinue);
        // Takes over the messages queued while the dialog was up. If there are some, the loop
        // shows them together in one more dialog; if not, shown is empty and the loop ends.
        shown.swap(g_joinedExceptions);
        g_joinedExceptions.clear();
    }
    g_exceptionShowing = false;
    return end;
}

ProxySettings ReadProxySettings(const TRegIniFile& settings)
{
    ProxySettings proxy;
    proxy.name = settings.ReadString("Settings", "ProxyName", QString());
    const std::optional<int> port = settings.ReadInteger("Settings", "ProxyPort");
    // Without a stored port the in-use setting is not read either, so the proxy stays off with
    // port 8080, even if a name is stored.
    if (!port)
        return proxy;
    proxy.port = *port;
    const std::optional<int> inUse = settings.ReadInteger("Settings", "ProxyInUse");
    if (inUse)
        proxy.inUse = *inUse != 0;
    return proxy;
}

void WriteProxySettings(TRegIniFile& settings, const ProxySettings& proxy)
{
    settings.WriteString("Settings", "ProxyName", proxy.name);
    settings.WriteInteger("Settings", "ProxyPort", proxy.port);
    settings.WriteInteger("Settings", "ProxyInUse", proxy.inUse ? 1 : 0);
}

void ReadSubmitterSettings(const TRegIniFile& settings, QString& email, QString& name)
{
    email = settings.ReadString("Settings", "SubmitEmail", QString());
    name = settings.ReadString("Settings", "SubmitName", QString());
}

void WriteSubmitterSettings(TRegIniFile& settings, const QString& email, const QString& name)
{
    settings.WriteString("Settings", "SubmitEmail", email);
    settings.WriteString("Settings", "SubmitName", name);
}

QString ReadResultsService(const TRegIniFile& settings)
{
    // The stored text can be edited outside the program, so it must parse strictly, use http or
    // https and name a host. A value such as "results" has no scheme and gives the default.
    const QUrl url(settings.ReadString("Settings", "ResultsService", kDefaultResultsService), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty())
        return kDefaultResultsService;
    return url.toString();
}

// Builds one header line with project names, one line per catalogue row, the hardware lines and
// the notice, then puts them on the clipboard as one text. Rows without an entry object are left
// out, while a column without a project still gets its tab, so the columns stay aligned.
void CopyGridToClipboard(const TStringGrid& grid)
{
    constexpr int kPictureGridTag = 26;
    if (grid.Tag == 1)
        return;
    if (grid.Tag == kPictureGridTag) {
        // A picture grid has no text to copy, so the form that contains it is looked up through
        // the parents and copies the picture of the current cell.
        for (const QWidget* owner = grid.parentWidget(); owner; owner = owner->parentWidget())
            if (const auto* database = dynamic_cast<const TFDatabase*>(owner))
                return database->CopyPictureAtCell();
        return;
    }
    // The grid stores untyped pointers, so these casts rely on the filling code: row 0 must hold
    // projects and column 0 catalogue entries.
    const auto projectAt = [&grid](int col) { return static_cast<CProject*>(grid.Object(col, 0)); };
    std::string text = "Test";
    for (int col = 1; col < grid.ColCount(); ++col)
        text += "\t" + (projectAt(col) ? projectAt(col)->GetName() : std::string());
    text += "\r\n";
    for (int row = 1; row < grid.RowCount(); ++row) {
        const auto* entry = static_cast<const TTestEntry*>(grid.Object(0, row));
        if (!entry)
            continue;
        // 256 is the suffix bit with layout 0, which gives name and subName without a unit. The
        // unit follows in a column of its own after the projects.
        text += ComparisonRowTitle(*entry, 256);
        for (int col = 1; col < grid.ColCount(); ++col) {
            text += "\t";
            CProject* project = projectAt(col);
            if (!project)
                continue;
            if (entry->kind <= 0) {
                const TTestValue* value = FindTestValue(project->Values(), entry->record.id);
                // Scaling makes the number agree with the unit at the end of the row. A missing
                // value and a negative code both come out as zero here, not as text.
                text += FormatFloat("0.00", (value ? MeasuredValue(*value) : 0) / entry->record.scale);
            } else {
                text += ComparisonCellText(*entry, *project);
            }
        }
        if (entry->kind == 0)
            text += "\t" + entry->record.unit;
        text += "\r\n";
    }
    // Each hardware line is a label and a function that reads its text from a project. The lambdas
    // capture nothing, which lets them convert to plain function pointers; a new line needs just
    // an entry here.
    const struct {
        const char* label;
        std::string (*text)(const CProject&);
    } hardware[] = {
        {"Processor Type", [](const CProject& p) { return p.File().systemInfo.processorModel; }},
        {"Processor Speed", [](const CProject& p) { return p.ProcessorSpeedText(); }},
        {"L1 Cache size", [](const CProject& p) { return p.L1CacheText(); }},
        {"L2 Cache size", [](const CProject& p) { return p.L2CacheText(); }},
        {"Physical Memory", [](const CProject& p) { return p.TotalMemoryText(); }},
    };
    for (const auto& row : hardware) {
        text += row.label;
        for (int col = 1; col < grid.ColCount(); ++col)
            text += "\t" + (projectAt(col) ? row.text(*projectAt(col)) : std::string());
        text += "\r\n";
    }
    text += "\r\n";
    TStrings notice;
    AddPublishingNotice(notice, false);
    WrapLines(notice, 30);
    for (const std::string& line : notice)
        text += line + "\r\n";
    SetClipboardText(QString::fromStdString(text));
}

void SaveTextDocument(QWidget* owner, const std::vector<std::string>& lines)
{
    FileDialogRequest request;
    request.filter = "Text Document (*.txt)|*.TXT";
    request.initialFolder = QString::fromStdString(ProgramFolder());
    request.filterIndex = 0;
    const FileDialogAnswer answer = Prompts().saveFile(owner, request);
    if (!answer.accepted || answer.files.isEmpty())
        return;
    std::string name = answer.files.front().toStdString();
    std::string extension = ExtractFileExt(name);
    // The default extension is added before the check, so "report" becomes "report.TXT" and
    // passes. The comparison ignores case, so "report.txt" passes too.
    if (extension.empty()) {
        extension = ".TXT";
        name += extension;
    }
    if (!SameText(extension, ".TXT")) {
        Prompts().message(owner, "Unknown File-extension : " + QString::fromStdString(extension), "Tallyview",
                          DialogButtons::Ok, DialogIcon::None);
        return;
    }
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    R_ReplaceFile file(name);
    // The write and the commit must both succeed; if either fails, the exception carries the file
    // name and the reason.
    if (!file.write(bytes.data(), bytes.size()) || !file.commit())
        R_raise<R_FileException>("Cannot create file %s. %s", name.c_str(), file.reason().c_str());
}

void RaiseBenchmarkWindow()
{
    // The benchmark's instance names begin with its title and a colon.
    const std::vector<std::string> benchmarks = SingleInstance::findByPrefix("Quarzel 99 Vela:");
    // If several instances are running, the request goes to the first one found.
    if (!benchmarks.empty())
        SingleInstance::sendRequest(benchmarks.front(), "raise");
}

void OpenUrl(QWidget* owner, const QString& address)
{
    if (!shellOpenAddress(address.toStdString()))
        Prompts().message(owner, "Unable to open given URL.", QApplication::applicationName(), DialogButtons::Ok,
                          DialogIcon::None);
}

// Adds up the UTF-8 size of each character and stops before the one that would exceed the limit.
// With 1022 ASCII letters followed by "é", which takes two bytes, the sum would be 1024, so the
// answer is 1022. The result counts UTF-16 units, as QString does.
qsizetype TextFieldLength(const QString& text)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is one character of four bytes and two units. Taking both units
        // together keeps a cut from falling between them.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + size > kTextFieldBytes)
            break;
        bytes += size;
        i += pair ? 2 : 1;
    }
    return i;
}

void LimitToTextField(QLineEdit* edit)
{
    // textEdited reports changes by the user only, so the setText below does not call this again.
    // For the same reason, text set by the program is not shortened here.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const qsizetype length = TextFieldLength(text);
        if (length < text.size()) {
            // setText moves the caret to the end and clears the modified mark, so both are put
            // back afterwards. The caret is limited to the new length.
            const int caret = std::min(edit->cursorPosition(), static_cast<int>(length));
            edit->setText(text.left(length));
            edit->setCursorPosition(caret);
            edit->setModified(true);
        }
    });
}

void LimitToTextField(QPlainTextEdit* memo)
{
    // textChanged also fires for the removal below. The second call finds the text within the
    // limit and does nothing, which ends the recursion.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const QString text = memo->toPlainText();
        const qsizetype length = TextFieldLength(text);
        if (length < text.size()) {
            // Removing the excess through a cursor keeps the undo history, which replacing the
            // whole text would discard.
            QTextCursor cut(memo->document());
            cut.setPosition(static_cast<int>(length));
            cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cut.removeSelectedText();
        }
    });
}

bool CheckNetworkStack()
{
    QTcpSocket socket;
    // Port 0 lets the system choose a free port on the local machine. Nothing is sent, so success
    // says that sockets work, not that the results service can be reached.
    if (socket.bind(QHostAddress::LocalHost, 0))
        return true;
    ShowMessageFmt("Your Result Submission failed - Probably TCP/IP protocol is not installed.");
    return false;
}
