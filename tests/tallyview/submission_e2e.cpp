// The real tallyview started by the benchmark's way, "p.qzp -submit", under the virtual
// display: Peerscope shows, Return posts to a results service of this test, SUCCESS closes the
// dialog and the program ends; "-hwupgrade" shows the upgrade dialog with its logo; a service
// that refuses the connection brings the could-not-connect box. The screens are saved as
// tallyview_submit.png, tallyview_upgrade.png and tallyview_submit_refused.png.
#include "EndToEnd.h"
#include "TallyviewFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

namespace {
const QString kProgram = QZ_DIST_DIR "/tallyview";

// The test plays both the user and the results service: tallyview runs as a child process, xdotool
// finds its windows and presses keys, and the server in this process answers the post.
class SubmissionEndToEnd : public ::testing::Test {
protected:
    SubmissionEndToEnd()
    {
        // QCoreApplication keeps references to argc and argv, so they have to live as long as it
        // does. It is made once and left for the fixtures that follow.
        static int argc = 1;
        static char name[] = "tallyview_e2e_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // Port 0 lets the system pick a free port. Listening comes first because the settings file
        // below needs the number.
        server.listen(QHostAddress::LocalHost, 0);
        environment = DisplayEnvironment(home);
        std::filesystem::create_directories(home / "XDG_CONFIG_HOME/Korvanta Corporation");
        // The file lies in the home folder that the child's environment is built from, and must be
        // written before start().
        writeText(home / "XDG_CONFIG_HOME/Korvanta Corporation/Tallyview.conf",
                  "[Settings]\nResultsService=http://127.0.0.1:" + std::to_string(server.serverPort()) + "\n");
        writeProject(files, "p.qzp", {"Submitted"});
    }
    // The program is ended here, before the members go, so the folders it uses are removed only
    // after it has stopped.
    ~SubmissionEndToEnd() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this function,
    // not the test.
    void start(const QString& option)
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(kProgram, {QString::fromStdString(files / "p.qzp"), option});
        ASSERT_TRUE(process.waitForStarted(5000));
    }
    // No match and a failed run both give an empty string, which the callers read as "no such
    // window".
    QString xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        tool.waitForFinished(5000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    // The first window of that title, within the time.
    QString findWindow(const QString& title, int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            // xdotool takes the name as a regular expression; the anchors keep "Tallyview" from
            // matching a longer title. It prints one window id per line.
            const QString found = xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
            if (!found.isEmpty())
                return found.split('\n').front();
            QThread::msleep(100);
        }
        return {};
    }
    void pressReturn(const QString& window)
    {
        // The key goes to whichever window has the focus, so --sync waits until the focus has
        // really moved.
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "Return"});
    }
    void grab(const char* file)
    {
        QProcess grabber;
        grabber.setProcessEnvironment(environment);
        grabber.start(QZ_TEST_OUTPUT_DIR "/screen_grab", {QString(QZ_TEST_OUTPUT_DIR "/") + file});
        ASSERT_TRUE(grabber.waitForFinished(10000));
        // screen_grab ends with 1 if saving fails and 2 without a screen, so 0 means that the file
        // was written.
        EXPECT_EQ(grabber.exitCode(), 0);
    }

    TempFolder home;
    TempFolder files;
    QTcpServer server;
    QProcessEnvironment environment;
    QProcess process;
};
}

TEST_F(SubmissionEndToEnd, ReturnPostsAndSuccessEndsTheProgram)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    start("-submit");
    const QString dialog = findWindow("Peerscope", 10000);
    ASSERT_FALSE(dialog.isEmpty());
    QThread::msleep(300);
    grab("tallyview_submit.png");
    pressReturn(dialog);

    ASSERT_TRUE(server.waitForNewConnection(10000));
    QTcpSocket* socket = server.nextPendingConnection();
    QByteArray request;
    // The request can arrive in pieces, so reading goes on until the closing boundary, or until
    // nothing comes for 5 seconds.
    while (!request.endsWith("--Ae112cff64--\r\n\r\n") && socket->waitForReadyRead(5000))
        request += socket->readAll();
    EXPECT_TRUE(request.startsWith("POST /cgi-bin/receive_upload.cgi HTTP/1.1\r\n"));
    EXPECT_TRUE(request.contains("\r\nContent-type: multipart/form-data, boundary=Ae112cff64\r\n"));
    // Content-Length counts the seven letters of SUCCESS and the line feed: 8.
    socket->write("HTTP/1.0 200 OK\r\nContent-Length: 8\r\n\r\nSUCCESS\n");
    // No event loop runs in this test, so the reply would stay in the socket's buffer without this
    // wait.
    socket->waitForBytesWritten(3000);
    socket->disconnectFromHost();

    // The thank-you box, then the program ends by itself.
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 15000) {
        const QString box = xdotool({"search", "--onlyvisible", "--name", "^Tallyview$"});
        for (const QString& window : box.split('\n', Qt::SkipEmptyParts))
            pressReturn(window);
        // Besides pausing, this lets QProcess notice the end of the program; state() would not
        // change by itself without an event loop.
        process.waitForFinished(300);
    }
    // The exit status and code mean something only once the program has finished, so this check
    // comes first.
    ASSERT_EQ(process.state(), QProcess::NotRunning);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(SubmissionEndToEnd, HardwareUpgradeShowsItsLogo)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    start("-hwupgrade");
    ASSERT_FALSE(findWindow("Hardware Upgrade", 10000).isEmpty());
    // A window can be found before it is painted; the pause gives it time to draw ahead of the
    // picture.
    QThread::msleep(300);
    grab("tallyview_upgrade.png");
}

TEST_F(SubmissionEndToEnd, ARefusedConnectionShowsTheBox)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // The port is read before close(), since a server that no longer listens reports 0.
    const quint16 port = server.serverPort();
    server.close();  // nothing listens there now
    writeText(home / "XDG_CONFIG_HOME/Korvanta Corporation/Tallyview.conf",
              "[Settings]\nResultsService=http://127.0.0.1:" + std::to_string(port) + "\n");
    start("-submit");
    const QString dialog = findWindow("Peerscope", 10000);
    ASSERT_FALSE(dialog.isEmpty());
    QThread::msleep(300);
    pressReturn(dialog);
    ASSERT_FALSE(findWindow("Tallyview", 10000).isEmpty());
    QThread::msleep(300);
    grab("tallyview_submit_refused.png");
    // Nobody answers the box, so the program should still be waiting on it; the destructor ends
    // it.
    EXPECT_EQ(process.state(), QProcess::Running);
}
