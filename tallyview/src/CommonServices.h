#pragma once
// Services every window shares: the progress window, the exception dialog, the stored proxy
// and submitter settings, and opening addresses and help through the desktop.

#include <QString>

#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TRegIniFile;
class TStringGrid;

// The shared progress window: nested Begin/End brackets keep it open, Cancel stays pressed
// until it closes.
void ShowProgressMessage(QWidget* owner, const QString& text);
void CloseProgressMessage();
bool ProgressCancelled();
void BeginProgress(QWidget* owner);
void EndProgress();

// The exception dialog; true when the program is to end. An exception raised while the dialog
// is up joins it and is shown after it, instead of ending the program.
bool ShowExceptionDialog(QWidget* owner, const std::string& message, bool canContinue);

struct ProxySettings {
    QString name;
    int port = 8080;
    bool inUse = false;
};
ProxySettings ReadProxySettings(const TRegIniFile& settings);
void WriteProxySettings(TRegIniFile& settings, const ProxySettings& proxy);
void ReadSubmitterSettings(const TRegIniFile& settings, QString& email, QString& name);
void WriteSubmitterSettings(TRegIniFile& settings, const QString& email, const QString& name);
// "Settings/ResultsService", an http or https address; the default when missing or broken.
QString ReadResultsService(const TRegIniFile& settings);

// Copy on a comparison grid (column objects projects, first-column objects catalogue rows):
// tab-separated text with the hardware rows and the publishing notice. Tag 1 copies nothing.
void CopyGridToClipboard(const TStringGrid& grid);

// Asks for a ".TXT" name (one without extension gets it; another extension is refused with a
// message) and writes the lines there. File errors pass as R_Exception*.
void SaveTextDocument(QWidget* owner, const std::vector<std::string>& lines);

// Name and comment fields take at most this many bytes of UTF-8, all that a saved file keeps;
// typing or pasting beyond it is cut at a character boundary.
constexpr int kTextFieldBytes = 1023;
void LimitToTextField(QLineEdit* edit);
void LimitToTextField(QPlainTextEdit* memo);
// The longest start of the text within kTextFieldBytes, in characters.
qsizetype TextFieldLength(const QString& text);

// Before a submission: whether a network socket can be made at all; when not, says so and
// answers false.
bool CheckNetworkStack();

// Brings the benchmark's window to the front when it runs.
void RaiseBenchmarkWindow();

// Opens an http or https address in the desktop's browser; "Unable to open given URL." else.
void OpenUrl(QWidget* owner, const QString& address);
