// The submission against a results service on the loopback (a QTcpServer that captures the
// request and answers from a script), the reply scanner, the checked data file and the
// proxy dialog.
#include "GuiFixtures.h"
#include "TallyviewFixtures.h"

#include "CommonServices.h"
#include "TAdvHTTP.h"
#include "TFCompare.h"
#include "TFUpgrade.h"
#include "TFSendDetails.h"
#include "TFproxy.h"

#include "tv_data/CProject.h"
#include "tv_data/CommandLine.h"
#include "tv_data/MainFormSite.h"
#include "tv_data/Submission.h"

#include "os/ShellOpen.h"
#include "projectfile/SeedClock.h"
#include "px_core/G_Image.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// One request at a time: the request's bytes, then the scripted answer.
class ResultsService : public QTcpServer {
public:
    // Silence: the request is read and never answered; Trickle: a reply header, then a byte at a
    // time, never complete.
    enum class Answer { Reply, Reset, Silence, Trickle };

    // Port 0 lets the system choose a free port, so services can run side by side; callers read
    // the number from serverPort(). Client and service share one thread, which means that nothing
    // is accepted or answered until the test runs the event loop.
    ResultsService()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    Answer answer = Answer::Reply;
    QByteArray reply;
    QByteArray request;
    int requests = 0;

    // The body starts after the blank line that ends the header, 4 bytes past the position found.
    // Before a request has arrived the result is empty.
    QByteArray body() const { return request.mid(request.indexOf("\r\n\r\n") + 4); }
    // The line breaks on both sides make this a match of a whole line, with case and blanks as
    // sent. The request line itself cannot match, because no break stands before it.
    bool hasHeaderLine(const QByteArray& line) const { return request.contains("\r\n" + line + "\r\n"); }

private:
    // Runs for each piece that arrives and returns early until the header and the announced body
    // are complete, so a request split over several packets still counts once and is answered
    // once.
    void received(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        // Splitting at the line feed leaves the carriage return on each line; trimmed() takes it
        // off before the number is read. The field name with its colon is 15 characters long.
        // Without such a line the length stays 0 and the request ends with its header.
        for (const QByteArray& line : buffer.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        // The copy has to come before the remove below, since buffer refers to the entry that is
        // taken out of the hash.
        request = buffer;
        ++requests;
        m_buffers.remove(socket);
        switch (answer) {
        case Answer::Reply:
            socket->write(reply);
            // Bytes still waiting to be written are sent before the connection closes, so the
            // client gets the whole scripted reply and then the end of the stream. abort() below
            // drops the connection at once, with no reply.
            socket->disconnectFromHost();
            break;
        case Answer::Reset: socket->abort(); break;
        case Answer::Silence: break;
        case Answer::Trickle: {
            socket->write("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n");
            // At a byte every 20 ms the 100000 announced bytes would take over half an hour. Data
            // keeps coming, so a limit on silence alone would not end the wait; a limit on the
            // whole reply does. The timer belongs to the socket and goes with it.
            auto* drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [socket] { socket->write("S"); });
            drip->start(20);
            break;
        }
        }
    }

    // Holds the bytes of requests not yet complete, one entry for each connection, so that pieces
    // from two sockets are not mixed.
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// The length is counted from the body, so these replies are complete. Cases that need a wrong
// length or no status line write their bytes out by hand.
QByteArray httpReply(const QByteArray& status, const QByteArray& body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

// The opener is a plain function with nowhere to keep state, so the addresses it gets are gathered
// here. The fixture empties the list before each test.
std::vector<std::string> g_opened;
bool recordOpen(const std::string& url)
{
    g_opened.push_back(url);
    return true;
}

// A constant clock keeps whatever is derived from the seed clock the same from run to run, which a
// comparison with a stored body needs.
int64_t fixedSecond()
{
    return 929966400;  // 1999-06-21 12:00 UTC
}

// Each test gets its own settings folder, program folder, service and unsent project. The clock,
// the opener, the locale and DebugMode are process-wide, so the destructor puts them back for the
// tests that follow.
class Submission : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartTestApplication(); }

    Submission()
    {
        // This has to come before the first settings object is made: QSettings objects that exist
        // already keep their old location, and the test would then touch the user's real settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings.path()));
        TRegIniFile store("Tallyview");
        // The port is known only now that the service listens, so the address is written here and
        // the dialogs made later in the tests find it.
        store.WriteString("Settings", "ResultsService", "http://127.0.0.1:" + QString::number(service.serverPort()));
        store.Sync();
        setSeedClock(fixedSecond);
        setShellOpener(recordOpen);
        g_opened.clear();
        // The territory shows up in the request: the golden body ends with the country field
        // "Finland". Under the machine's own locale the bytes would differ from place to place.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Finland));
        // The program folder starts empty, so a test that needs a data file there writes it
        // itself.
        SetProgramFolder(program.path());
        project = std::make_unique<CProject>(makeProject({"Sent"}), nullptr);
    }
    ~Submission() override
    {
        // The project goes first, while the clock, the locale and the other members it was made
        // under are still in place.
        project.reset();
        setShellOpener(nullptr);
        setSeedClock(nullptr);
        QLocale::setDefault(QLocale::c());
        DebugMode = false;
    }

    // Connect, then wait until the dialog is no longer busy.
    void send(TFBasicSubmit& dialog, int timeoutMs = 5000)
    {
        dialog.BSend->click();
        QElapsedTimer timer;
        timer.start();
        // The service answers on this same thread, so the wait has to keep handling events; a
        // plain sleep would hold up the reply as well as the dialog.
        while (dialog.Busy() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A fatal check leaves only this helper; the calling test goes on with its own checks.
        ASSERT_FALSE(dialog.Busy());
    }
    std::string lastPrompt() const { return model.site.prompts.empty() ? "" : model.site.prompts.back(); }

    // Members are built in this order before the constructor's body runs, so the folders and the
    // listening service are ready when their paths and port are read there. The project is made
    // last, in that body.
    TallyviewModel model;
    TempFolder settings;
    TempFolder program;
    ResultsService service;
    std::unique_ptr<CProject> project;
};
}

// Checks one upload from end to end: request line, header, exact body, and then the marks on the
// project, the dialog's result and the files it leaves. The line breaks typed into name and
// address would otherwise start new lines in the body or in the "From" header.
TEST_F(Submission, TheRequestMatchesTheGoldenBodyAndSuccessMarksTheProject)
{
    service.reply = httpReply("200 OK", "Thanks.\nSUCCESS\n");
    TFCompare dialog(nullptr, project.get());
    dialog.EName->setText("Vela\r\nTester");  // line breaks never reach the body
    dialog.EEmail->setText("vela@example.org\n");
    dialog.CbJoin->setChecked(true);
    send(dialog);

    EXPECT_TRUE(service.request.startsWith("POST /cgi-bin/receive_upload.cgi HTTP/1.1\r\n"));
    EXPECT_TRUE(service.hasHeaderLine("Content-type: multipart/form-data, boundary=Ae112cff64"));
    EXPECT_TRUE(service.hasHeaderLine("From: vela@example.org"));
    const std::string golden = std::string(QZ_TEST_SOURCE_DIR) + "/golden/submission_body.bin";
    const QByteArray body = service.body();
    // With this variable set the golden file is written from the present body before it is read,
    // so the byte comparison below then holds by itself. The checks on the tail and the name are
    // independent of the file.
    if (std::getenv("QZ_WRITE_TALLYVIEW_GOLDEN"))
        writeBytes(golden, std::vector<uint8_t>(body.begin(), body.end()));
    const std::vector<uint8_t> expected = readBytes(golden);
    EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.end()), expected);
    EXPECT_TRUE(body.endsWith("\r\n--Ae112cff64\r\nContent-Disposition: form-data; name=\"country\"\r\n\r\nFinland\r\n"
                              "--Ae112cff64\r\nContent-Disposition: form-data; name=\"\"\r\n\r\nUpload\r\n"
                              "--Ae112cff64--\r\n\r\n"));
    EXPECT_TRUE(body.contains("name=\"name\"\r\n\r\nVelaTester\r\n"));

    EXPECT_EQ(project->submitted, 1);
    EXPECT_TRUE(project->File().project.flags & 4u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(lastPrompt(), "Tallyview: Result Submission Successful - Thank you for your contribution.");
    EXPECT_TRUE(QFile::exists(dialog.TemporaryFolder() + "/head.txt"));
    // The folder holds what the user typed, so neither the group nor others may read it.
    EXPECT_EQ(QFileInfo(dialog.TemporaryFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// The word SUCCESS is not enough: it is ignored with status 500, without a status line, and in a
// reply cut off after 7 of 100 announced bytes. Each case has to leave the project unsent and the
// button enabled, so the user can try again.
TEST_F(Submission, RepliesThatAreNoSuccessLeaveTheProjectUnsent)
{
    const struct {
        const char* what;
        ResultsService::Answer answer;
        QByteArray reply;
        // Looked for as a part of the last prompt, since further text may stand around it.
        const char* message;
    } cases[] = {
        {"unsuccessful", ResultsService::Answer::Reply, httpReply("200 OK", "UNSUCCESSFUL"), "Tallyview: Result Submission Failed."},
        {"server error", ResultsService::Answer::Reply, httpReply("500 Internal Server Error", "SUCCESS"),
         "Tallyview: Result Submission Failed."},
        {"no status", ResultsService::Answer::Reply, "SUCCESS\r\n", "Server returned:"},
        {"truncated", ResultsService::Answer::Reply,
         "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nSUCCESS", "Server returned:"},
        {"reset", ResultsService::Answer::Reset, {}, "Server returned:"},
        {"stalled", ResultsService::Answer::Silence, {}, "Server returned:Timed out - no complete reply within 0.3 s"},
        {"trickled", ResultsService::Answer::Trickle, {}, "Server returned:Timed out - no complete reply within 0.3 s"},
        {"too large", ResultsService::Answer::Reply, httpReply("200 OK", QByteArray(kMaxReplyBytes + 10, 'S')),
         "Server returned:Reply too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.answer = c.answer;
        service.reply = c.reply;
        TFCompare dialog(nullptr, project.get());
        // 300 ms keeps the silent and trickling cases short, and it is the "0.3 s" in their
        // messages.
        dialog.HTTP().TimeOut = 300;
        send(dialog);
        EXPECT_EQ(project->submitted, 0);
        EXPECT_TRUE(dialog.BSend->isEnabled());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_NE(lastPrompt().find(c.message), std::string::npos) << lastPrompt();
    }
}

// An address is cut at its line end and loses trailing blanks, then is opened only if nothing
// doubtful remains: one slash, an inner blank, a tab or a control character refuses it. The
// submission itself counts as successful in both outcomes.
TEST_F(Submission, FollowUpAddressesAreOpenedOnlyWhenPlain)
{
    const struct {
        QByteArray body;
        const char* opened;  // nullptr: refused
    } cases[] = {
        {"SUCCESS\nhttp://127.0.0.1/x\r\nmore", "http://127.0.0.1/x"},
        {"SUCCESS http://127.0.0.1/y   \r\n", "http://127.0.0.1/y"},
        {"SUCCESS\nhttp:/x\n", nullptr},
        {"SUCCESS\nhttp://127.0.0.1/a b\n", nullptr},
        {"SUCCESS\nhttp://127.0.0.1/a\tb\n", nullptr},
        {"SUCCESS\nhttp://127.0.0.1/a\x01" "b\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        g_opened.clear();
        model.site.prompts.clear();
        // The case before has marked the project as sent. Without this reset the next dialog would
        // first warn about that, and the check for no prompts would fail.
        project->SetSubmitted(false);
        service.reply = httpReply("200 OK", c.body);
        TFCompare dialog(nullptr, project.get());
        send(dialog);
        EXPECT_EQ(project->submitted, 1);
        if (c.opened) {
            EXPECT_EQ(g_opened, std::vector<std::string>{c.opened});
            EXPECT_TRUE(model.site.prompts.empty());
        } else {
            EXPECT_TRUE(g_opened.empty());
            // rfind with position 0 looks at the start of the text alone, so this asks whether the
            // prompt begins with the sentence.
            EXPECT_EQ(lastPrompt().rfind("Tallyview: Your Submission was successful, but HTML follow-up failed.", 0), 0u);
        }
    }
}

// The reply is full of printf directives and has to come out letter for letter. If it were used as
// a format string, "%s" and "%n" would read or write through arguments that were never passed.
TEST_F(Submission, DebugModeShowsTheReplyAsText)
{
    DebugMode = true;
    service.reply = httpReply("200 OK", "%s%n%s FAILED");
    TFCompare dialog(nullptr, project.get());
    send(dialog);
    EXPECT_EQ(lastPrompt(), "Tallyview: Result Submission Failed.\n%s%n%s FAILED");
}

TEST_F(Submission, UnknownHostsAndRefusedConnectionsSayNoConnectionWasMade)
{
    // Listening briefly and closing again yields a port number on which nothing answers, so the
    // connection is refused. The second case uses the reserved domain "invalid", which does not
    // resolve.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    const struct {
        QString service;
        const char* status;
    } cases[] = {{"http://127.0.0.1:" + QString::number(port), "Connection failed."},
                 {"http://results.invalid", "Host name could not be resolved."}};
    for (const auto& c : cases) {
        model.site.prompts.clear();
        TRegIniFile store("Tallyview");
        store.WriteString("Settings", "ResultsService", c.service);
        TFCompare dialog(nullptr, project.get());
        dialog.HTTP().TimeOut = 2000;
        // The wait is longer than the dialog's own 2 s limit, to leave room for a slow name
        // lookup.
        send(dialog, 10000);
        EXPECT_EQ(dialog.StatusText().toStdString(), c.status);
        EXPECT_EQ(lastPrompt(), "Tallyview: Submission failed - could not establish connection.\nPlease check that "
                                "you are connected to the internet.");
        EXPECT_TRUE(dialog.BSend->isEnabled());
        EXPECT_EQ(project->submitted, 0);
    }
}

TEST_F(Submission, ShowDetailsWrapsTheNoticeToTheDialog)
{
    TFCompare dialog(nullptr, project.get());
    dialog.EName->setText("Vela");
    QPushButton* details = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Show &Details")
            details = button;
    ASSERT_NE(details, nullptr);
    bool seen = false;
    // click() below does not return while the details dialog is open, so the checks are queued
    // beforehand and run inside that dialog's event loop. accept() then ends the loop and lets
    // click() return.
    QTimer::singleShot(0, [&] {
        auto* shown = dynamic_cast<TFSendDetails*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        seen = true;
        QCoreApplication::processEvents();
        shown->grab().save(QZ_TEST_OUTPUT_DIR "/tallyview_send_details.png");
        // A scroll range of 0 means that no line reaches past the right edge.
        EXPECT_EQ(shown->Memo->horizontalScrollBar()->maximum(), 0);
        EXPECT_TRUE(shown->Memo->toPlainText().contains("User info:\n\tName:Vela\n"));
        // The first paragraph is one line of text, shown on several.
        const QTextBlock first = shown->Memo->document()->firstBlock();
        EXPECT_GT(first.layout()->lineCount(), 1);
        shown->accept();
    });
    details->click();
    // Tells a run in which the dialog appeared from one in which the queued checks returned early.
    EXPECT_TRUE(seen);
}

TEST_F(Submission, WithoutASocketTheNetworkCheckSaysSo)
{
    EXPECT_TRUE(CheckNetworkStack());
    EXPECT_TRUE(model.site.prompts.empty());
    // Every descriptor taken: no socket can be made.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // open() returns the lowest free descriptor, so all numbers below it are taken. With the limit
    // set to that number no further descriptor can be had: if it is 12, then 0 to 11 are in use
    // and 12 is out of bounds.
    const int lowest = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    // Only the soft limit is changed, so it can be raised again without special rights.
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const bool made = CheckNetworkStack();
    // The limit goes back before anything is checked, because reporting a failure may itself need
    // a descriptor.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(made);
    EXPECT_EQ(lastPrompt(), "Tallyview: Your Result Submission failed - Probably TCP/IP protocol is not installed.");
}

// Goes through the three states of the file: absent, one bit changed, intact. Each check makes a
// new dialog, so each one meets the file as it stands at that moment.
TEST_F(Submission, TheUpgradeLogoNeedsAnIntactOemFile)
{
    const std::vector<uint8_t> oem = readBytes(std::string(QZ_TEST_SOURCE_DIR) + "/seeds/datafile/oem.bin");
    EXPECT_FALSE(TFUpgrade(nullptr, project.get()).HasLogo());
    std::vector<uint8_t> damaged = oem;
    damaged[100] ^= 0x40;
    writeBytes(program / "OEM.BIN", damaged);
    EXPECT_FALSE(TFUpgrade(nullptr, project.get()).HasLogo());
    writeBytes(program / "OEM.BIN", oem);
    EXPECT_TRUE(TFUpgrade(nullptr, project.get()).HasLogo());
}

// A second service plays the proxy. It has to receive the full address of the real one in the
// request line, while the real one gets no request at all; the proxy's answer still marks the
// project.
TEST_F(Submission, AProxyGetsTheAbsoluteAddress)
{
    ResultsService proxy;
    proxy.reply = httpReply("200 OK", "SUCCESS");
    TRegIniFile store("Tallyview");
    WriteProxySettings(store, {"127.0.0.1", proxy.serverPort(), true});
    TFCompare dialog(nullptr, project.get());
    send(dialog);
    const QByteArray line = "POST http://127.0.0.1:" + QByteArray::number(service.serverPort()) +
                            "/cgi-bin/receive_upload.cgi HTTP/1.1\r\n";
    EXPECT_TRUE(proxy.request.startsWith(line)) << proxy.request.left(120).toStdString();
    EXPECT_EQ(service.requests, 0);
    EXPECT_EQ(project->submitted, 1);
}

TEST_F(Submission, ProxyDialogStoresANumberOr8080)
{
    TRegIniFile store("Tallyview");
    // "proxy" is no number and 70000 is above 65535, the highest port, so both are stored as 8080.
    // The first element spells out std::pair because the type of the list cannot be deduced from
    // bare braces.
    for (const auto& [typed, stored] : {std::pair{"3128", 3128}, {"proxy", 8080}, {"70000", 8080}}) {
        TFproxy dialog(nullptr, store);
        dialog.eproxyname->setText("cache.example");
        dialog.eproxyport->setText(typed);
        dialog.cbproxy->setChecked(true);
        dialog.OkClick();
        const ProxySettings proxy = ReadProxySettings(store);
        EXPECT_EQ(proxy.port, stored) << typed;
        EXPECT_EQ(proxy.name, "cache.example");
        EXPECT_TRUE(proxy.inUse);
    }
}

TEST_F(Submission, OneDialogAtATimeAndAWarningForASentProject)
{
    project->SetSubmitted(true);
    TFCompare first(nullptr, project.get());
    EXPECT_EQ(lastPrompt(), "Tallyview: This project has been submitted before.");
    EXPECT_EQ(CurrentSubmission(), &first);
    TFCompare second(nullptr, project.get());
    // Nothing here would close a second dialog, so exec() has to come back by itself while the
    // first one is the current submission.
    EXPECT_EQ(second.exec(), QDialog::Rejected);
    EXPECT_EQ(CurrentSubmission(), &first);
}

// Unpacking works in place: on success the vector loses its 8-byte trailer and what is left is a
// bitmap. One changed bit is refused, and so is a file of 7 bytes, which is shorter than the
// trailer alone.
TEST(CheckedDataFile, TrailerAndLogo)
{
    const std::vector<uint8_t> oem = readBytes(std::string(QZ_TEST_SOURCE_DIR) + "/seeds/datafile/oem.bin");
    std::vector<unsigned char> good(oem.begin(), oem.end());
    ASSERT_TRUE(UnpackCheckedData(good));
    EXPECT_EQ(good.size(), oem.size() - 8);
    G_Image logo;
    logo.loadBuffer(G_Image::FORMAT_BMP, good.data(), good.size(), "OEM.BIN");
    EXPECT_EQ(logo.getWidth(), 240u);
    std::vector<unsigned char> flipped(oem.begin(), oem.end());
    flipped[20] ^= 1;
    EXPECT_FALSE(UnpackCheckedData(flipped));
    std::vector<unsigned char> shortFile(oem.begin(), oem.begin() + 7);
    EXPECT_FALSE(UnpackCheckedData(shortFile));
}

// The word must stand alone and in capitals: "SUCCESS." counts, "SUCCESSFUL" does not, and neither
// does status 302. The address is looked for apart from that, so a reply without success can still
// carry one; text with a blank in it is kept but not valid.
TEST(ReplyScanner, SuccessWordAndFollowUp)
{
    const struct {
        int status;
        const char* body;
        bool successful;
        const char* followUp;
        bool valid;
    } cases[] = {
        {200, "SUCCESS", true, "", false},
        {204, "ok: SUCCESS.", true, "", false},
        {200, "UNSUCCESSFUL", false, "", false},
        {200, "SUCCESSFUL", false, "", false},
        {200, "success", false, "", false},
        {302, "SUCCESS", false, "", false},
        {200, "SUCCESS https://r.example/p?id=1\r\n", true, "https://r.example/p?id=1", true},
        {200, "see http://a.example/x y", false, "http://a.example/x y", false},
        {200, "http:", false, "http:", false},
    };
    for (const auto& c : cases) {
        const SubmissionReply reply = ScanReply(c.status, c.body);
        EXPECT_EQ(reply.successful, c.successful) << c.body;
        EXPECT_EQ(reply.followUp, c.followUp) << c.body;
        EXPECT_EQ(reply.followUpValid, c.valid) << c.body;
    }
    const std::string longAddress = "http://a.example/" + std::string(400, 'q');
    // The address has 17 + 400 = 417 characters and is cut to 240, which keeps 223 of the q's.
    EXPECT_EQ(ScanReply(200, longAddress).followUp, longAddress.substr(0, 240));
}
