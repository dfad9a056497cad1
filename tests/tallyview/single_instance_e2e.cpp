// The real tallyview under the virtual display: a first instance shows its database, a second
// start hands its file over and ends with 0, a start without arguments only raises, and -debug
// runs alone. The screen is saved as tallyview_e2e.png beside the tests.
#include "EndToEnd.h"
#include "TallyviewFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

namespace {
const QString kProgram = QZ_DIST_DIR "/tallyview";

class SingleInstanceEndToEnd : public ::testing::Test {
protected:
    SingleInstanceEndToEnd()
    {
        environment = DisplayEnvironment(home);
    }
    ~SingleInstanceEndToEnd() override
    {
        for (QProcess* process : running) {
            process->kill();
            process->waitForFinished(3000);
            delete process;
        }
    }

    QProcess* start(const QStringList& arguments)
    {
        auto* process = new QProcess;
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(kProgram, arguments);
        process->waitForStarted(5000);
        running.push_back(process);
        return process;
    }
    // Exit code of a start that must end by itself within the time.
    int finish(const QStringList& arguments, int milliseconds)
    {
        QProcess* process = start(arguments);
        if (!process->waitForFinished(milliseconds))
            return -1;
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
    }
    bool instanceListening() const
    {
        return std::filesystem::exists(home / "XDG_RUNTIME_DIR/quarzel/Tallyview.instance");
    }
    static void wait(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

    TempFolder home;
    TempFolder files;
    QProcessEnvironment environment;
    std::vector<QProcess*> running;
};
}

TEST_F(SingleInstanceEndToEnd, ASecondStartHandsItsFileToTheFirst)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    writeBytes(files / "one.qzb", databaseBytes("One", {{"Alpha"}, {"Beta", 200, 1, true}}));
    writeBytes(files / "two.qzb", databaseBytes("Two", {{"Gamma"}}));

    QProcess* first = start({QString::fromStdString(files / "one.qzb")});
    QElapsedTimer timer;
    timer.start();
    while (!instanceListening() && timer.elapsed() < 10000)
        wait(50);
    ASSERT_TRUE(instanceListening());

    EXPECT_EQ(finish({QString::fromStdString(files / "two.qzb")}, 10000), 0);
    EXPECT_EQ(finish({}, 10000), 0);
    QProcess* debug = start({"-debug"});
    EXPECT_FALSE(debug->waitForFinished(1500)) << "-debug runs by itself";
    debug->kill();
    debug->waitForFinished(3000);
    // The hand-over opens within one tick of the first instance's timer.
    EXPECT_FALSE(first->waitForFinished(1000));

    QProcess grab;
    grab.setProcessEnvironment(environment);
    grab.start(QZ_TEST_OUTPUT_DIR "/screen_grab", {QZ_TEST_OUTPUT_DIR "/tallyview_e2e.png"});
    ASSERT_TRUE(grab.waitForFinished(10000));
    EXPECT_EQ(grab.exitCode(), 0);
}

// A project handed over by a second start joins the database whose window is active; the
// screen then shows the database window with both projects (tallyview_e2e_database.png).
TEST_F(SingleInstanceEndToEnd, AHandedOverProjectJoinsTheActiveDatabase)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    WantedProject b{"Run B"};
    b.game1 = 61.5f;
    writeBytes(files / "a.qzb", databaseBytes("Database1", {{"Run A"}}));
    writeBytes(files / "b.qzp", projectBytes(b));
    start({QString::fromStdString(files / "a.qzb")});
    QElapsedTimer timer;
    timer.start();
    while (!instanceListening() && timer.elapsed() < 10000)
        wait(50);
    ASSERT_TRUE(instanceListening());
    wait(500);
    EXPECT_EQ(finish({QString::fromStdString(files / "b.qzp")}, 10000), 0);
    wait(1500);

    QProcess grab;
    grab.setProcessEnvironment(environment);
    grab.start(QZ_TEST_OUTPUT_DIR "/screen_grab", {QZ_TEST_OUTPUT_DIR "/tallyview_e2e_database.png"});
    ASSERT_TRUE(grab.waitForFinished(10000));
    EXPECT_EQ(grab.exitCode(), 0);
}
