// The single running instance over its local socket, and what opening through the desktop
// accepts.

#include "os/ShellOpen.h"
#include "os/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder and the application object are shared by the whole suite, so tests keep apart by
// using different instance names.
class OsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/quarzel-os-test-XXXXXX";
        s_folder = mkdtemp(pattern);
        // Set before the application object and the first SingleInstance exist, so nothing here
        // picks up the user's own runtime folder.
        setenv("XDG_RUNTIME_DIR", s_folder.c_str(), 1);
        // QCoreApplication keeps references to argc and argv for its whole life, so they are
        // static and outlive this function.
        static int argc = 1;
        static char name[] = "os_tests";
        static char* argv[] = {name, nullptr};
        // Only one application object may exist in a process, and the suite can be set up again
        // when tests are repeated.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    // Runs the event loop for the full time, without stopping early once something has arrived.
    // Checks that nothing happened depend on that wait.
    static void processEventsFor(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    static inline std::string s_folder;
};

TEST_F(OsTest, ASecondInstanceAsksTheFirstToRaiseAndOtherRequestsAreDropped)
{
    SingleInstance first("Quarzel 99 Vela:400000:b:10011:6");
    int raises = 0;
    first.setRaiseHandler([&] { ++raises; });
    ASSERT_TRUE(first.claim());
    EXPECT_EQ(SingleInstance::findByPrefix("Quarzel 99 Vela:"), std::vector<std::string>{"Quarzel 99 Vela:400000:b:10011:6"});

    // A second instance cannot claim the name: it finds the first, which hears "raise".
    bool secondClaimed = true;
    {
        SingleInstance second("Quarzel 99 Vela:400000:b:10011:6");
        // Starting from true makes the test fail if the queued claim does not run. The lambda
        // refers to second, so the events are processed before that object's block ends.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { secondClaimed = second.claim(); },
                                  Qt::QueuedConnection);
        processEventsFor(500);
    }
    EXPECT_FALSE(secondClaimed);
    EXPECT_EQ(raises, 1);

    // One unknown word, one of 504 characters, and one that merely begins with the right word, so
    // a prefix match would be caught.
    for (const std::string& request : {std::string("quit"), std::string(500, 'r') + "aise", std::string("raise2")})
        SingleInstance::sendRequest("Quarzel 99 Vela:400000:b:10011:6", request);
    processEventsFor(300);
    EXPECT_EQ(raises, 1) << "unknown and overlong requests do nothing";
}

TEST_F(OsTest, MessagesAreHandledAndAcknowledgedWithinTheirLimit)
{
    SingleInstance instance("Messages:1");
    std::vector<std::vector<uint8_t>> received;
    ASSERT_TRUE(instance.claim());
    // The sender blocks until acknowledged, so it runs beside the instance's event loop.
    const auto send = [&](const std::vector<uint8_t>& message) {
        bool acknowledged = false;
        std::thread sender([&] { acknowledged = SingleInstance::sendMessage("Messages:1", message, 1000); });
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 1500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (acknowledged)
                break;
        }
        // The thread refers to acknowledged and message, so it has to end before this function
        // returns.
        sender.join();
        return acknowledged;
    };
    EXPECT_FALSE(send({1, 2, 3})) << "no handler: dropped";
    // With a limit of 16, the message of 17 bytes is dropped, while the empty one is handled and
    // acknowledged like any other.
    instance.setMessageHandler(16, [&](const std::vector<uint8_t>& message) { received.push_back(message); });
    EXPECT_TRUE(send({1, 2, 3}));
    EXPECT_TRUE(send({}));
    EXPECT_FALSE(send(std::vector<uint8_t>(17, 7))) << "over the limit: dropped";
    // The dropped messages must not reach the handler either, so exactly the two accepted ones are
    // here, in sending order.
    EXPECT_EQ(received, (std::vector<std::vector<uint8_t>>{{1, 2, 3}, {}}));
}

TEST_F(OsTest, AnInstanceThatEndedAbruptlyLeavesNoClaimBehind)
{
    const std::string name = "Abrupt:1";
    {
        // An ordinary file at the socket's path plays the part of what a killed process leaves.
        // The braces close it before the claim.
        std::ofstream stale(SingleInstance::socketPath(name));
    }
    SingleInstance instance(name);
    EXPECT_TRUE(instance.claim());
}

// The opener below captures nothing, so it records the addresses in a global.
std::vector<std::string> g_opened;

TEST_F(OsTest, OnlyWebAddressesAndListedFilesInTheirFolderAreOpened)
{
    setShellOpener([](const std::string& url) {
        g_opened.push_back(url);
        return true;
    });
    const fs::path help = fs::path(s_folder) / "help";
    fs::create_directories(help);
    std::ofstream(help / "quarzel.htm") << "<html></html>";
    std::ofstream(fs::path(s_folder) / "outside.htm") << "<html></html>";
    std::ofstream(help / "script.sh") << "true";

    // The files named outside.htm and script.sh do exist, so they are refused for their place and
    // their ending, not for being absent.
    const struct {
        bool address;
        std::string target;
        bool opened;
    } cases[] = {
        {true, "https://example.com/results", true},
        {true, "http://example.com", true},
        {true, "ftp://example.com/file", false},
        {true, "javascript:alert(1)", false},
        {true, "file:///etc/passwd", false},
        {false, (help / "quarzel.htm").string(), true},
        {false, (help / "QUARZEL.HTM").string(), false},  // not there: names are exact here
        {false, (help / ".." / "outside.htm").string(), false},
        {false, (help / "script.sh").string(), false},
        {false, (help / "missing.htm").string(), false},
    };
    for (const auto& c : cases) {
        g_opened.clear();
        const bool opened = c.address ? shellOpenAddress(c.target) : shellOpenFile(c.target, help.string(), {".htm"});
        EXPECT_EQ(opened, c.opened) << c.target;
        // A refusal has to stop before the opener is called; returning false alone is not enough.
        EXPECT_EQ(g_opened.size(), c.opened ? 1u : 0u) << c.target;
    }
    setShellOpener(nullptr);
}

}  // namespace
