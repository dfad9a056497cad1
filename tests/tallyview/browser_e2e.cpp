// The real tallyview under the virtual display, driven by the mouse and keys as a user drives
// it: a project dragged from the result tree onto the status bar, the database window's chart,
// Details grid, Projects list and Image Quality grid stays in its database; Ctrl+C copies the
// Details grid; Print Preview from a project window shows its report; the project window's
// project is hidden, copied and pasted on the database's node; the program ends saving the
// database, and the file read back holds every project. The screens are saved as
// tallyview_drags.png, tallyview_project_window.png and tallyview_preview.png.
#include "EndToEnd.h"
#include "TallyviewFixtures.h"


#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <gtest/gtest.h>

namespace {
const QString kProgram = QZ_DIST_DIR "/tallyview";
const QColor kProjectIcon(247, 213, 171);
using Lines = std::vector<std::string>;

class BrowserEndToEnd : public ::testing::Test {
protected:
    BrowserEndToEnd()
    {
        static int argc = 1;
        static char name[] = "tallyview_e2e_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        environment = DisplayEnvironment(home);
        path = writeDatabase(files, "five.qzb", "Five", {{"Alpha"}, {"Bravo"}, {"Charlie"}, {"Delta"}, {"Echo"}});
    }
    ~BrowserEndToEnd() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    QString run(const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(program, arguments);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    QString xdotool(const QStringList& arguments) { return run("xdotool", arguments); }
    // The first visible window whose title matches, within the time.
    QString findWindow(const QString& title, int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            const QString found = xdotool({"search", "--onlyvisible", "--name", title});
            if (!found.isEmpty())
                return found.split('\n').front();
            QThread::msleep(100);
        }
        return {};
    }
    QRect geometry(const QString& window)
    {
        QRect rect;
        for (const QString& line : xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
            const QStringList pair = line.split('=');
            if (pair.size() != 2)
                continue;
            const int value = pair[1].toInt();
            if (pair[0] == "X")
                rect.moveLeft(value);
            else if (pair[0] == "Y")
                rect.moveTop(value);
            else if (pair[0] == "WIDTH")
                rect.setWidth(value);
            else if (pair[0] == "HEIGHT")
                rect.setHeight(value);
        }
        return rect;
    }
    QImage screen(const char* file = "tallyview_drags.png")
    {
        const QString saved = QString(QZ_TEST_OUTPUT_DIR "/") + file;
        run(QZ_TEST_OUTPUT_DIR "/screen_grab", {saved});
        return QImage(saved);
    }
    void settle() { QThread::msleep(400); }
    void keys(const QString& window, const QStringList& sequence)
    {
        xdotool({"windowfocus", "--sync", window});
        for (const QString& key : sequence) {
            xdotool({"key", key});
            QThread::msleep(150);
        }
        settle();
    }
    void click(const QPoint& at, int repeat = 1)
    {
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                 QString::number(repeat), "1"});
        settle();
    }
    // A press on the source, moves past the drag distance, and the release over the target.
    void drag(const QPoint& from, const QPoint& to)
    {
        const auto x = [](const QPoint& p, int dx) { return QString::number(p.x() + dx); };
        const auto y = [](const QPoint& p, int dy) { return QString::number(p.y() + dy); };
        xdotool({"mousemove", x(from, 0), y(from, 0), "mousedown", "1", "sleep", "0.2", "mousemove", x(from, 12),
                 y(from, 3), "sleep", "0.2", "mousemove", x(from, 30), y(from, 8), "sleep", "0.2", "mousemove",
                 x(to, -6), y(to, -4), "sleep", "0.3", "mousemove", x(to, 0), y(to, 0), "sleep", "0.3", "mouseup",
                 "1"});
        settle();
    }
    // The centres of the project rows of the result tree, found by their state pictures on its
    // left edge (the current row's picture is tinted: the rows are counted from the first two).
    std::vector<QPoint> projectRows(const QRect& frame, int count)
    {
        const QImage shot = screen();
        std::vector<QPoint> icons;
        for (int y = frame.top(); y < frame.bottom() && y < shot.height(); ++y) {
            for (int x = frame.left(); x < frame.left() + 150 && x < shot.width(); ++x) {
                if (shot.pixelColor(x, y) != kProjectIcon)
                    continue;
                if (icons.empty() || y - icons.back().y() > 8)
                    icons.emplace_back(x + 4, y + 5);
                break;
            }
        }
        std::vector<QPoint> rows;
        if (icons.size() < 2)
            return rows;
        const int pitch = icons[1].y() - icons[0].y();
        for (int i = 0; i < count; ++i)
            rows.emplace_back(icons[0].x(), icons[0].y() + i * pitch);
        return rows;
    }
    Lines stored() const { return storedProjects(path); }

    TempFolder home;
    TempFolder files;
    std::string path;
    QProcessEnvironment environment;
    QProcess process;
};
}

TEST_F(BrowserEndToEnd, DraggedProjectsStayAndTheDatabaseIsSavedWhole)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(kProgram, {QString::fromStdString(path)});
    ASSERT_TRUE(process.waitForStarted(5000));
    const QString mainWindow = findWindow("^Tallyview", 10000);
    ASSERT_FALSE(mainWindow.isEmpty());
    QThread::msleep(1000);
    const QRect frame = geometry(mainWindow);
    const std::vector<QPoint> rows = projectRows(frame, 5);
    ASSERT_EQ(rows.size(), 5u);
    const QPoint mdiCentre(frame.left() + 210 + (frame.width() - 210) / 2, frame.top() + frame.height() / 2);
    const QPoint statusBar(frame.left() + frame.width() / 2, frame.bottom() - 6);

    // The status bar, then the chart of the Results page.
    drag(rows[1], statusBar);
    drag(rows[1], mdiCentre);
    // The tabs of the Details, Projects and Image Quality pages.
    const auto tab = [&frame](int x) { return QPoint(frame.left() + x, frame.top() + 70); };
    for (int x : {313, 382, 473}) {
        click(tab(x));
        drag(rows[1], mdiCentre);
    }
    screen();

    // Ctrl+C on the Details grid.
    click(tab(313));
    click(mdiCentre);
    keys(mainWindow, {"ctrl+c"});
    const QString copied = run(QZ_TEST_OUTPUT_DIR "/clipboard_text", {});
    EXPECT_TRUE(copied.startsWith("Test\tAlpha\tBravo\tCharlie\tDelta\tEcho")) << copied.toStdString();

    // Charlie's window, and the preview of its report from the tool bar.
    click(rows[2], 2);
    QThread::msleep(500);
    screen("tallyview_project_window.png");
    click(QPoint(mdiCentre.x() - 150, frame.top() + 120));
    click(QPoint(frame.left() + 462, frame.top() + 33));
    const QString preview = findWindow("^Preview$", 10000);
    EXPECT_FALSE(preview.isEmpty());
    QThread::msleep(500);
    screen("tallyview_preview.png");
    // Closed from its File menu (its last item).
    click(geometry(preview).topLeft() + QPoint(20, 8));
    keys(preview, {"Up", "Return"});
    EXPECT_TRUE(findWindow("^Preview$", 300).isEmpty());

    // Hidden from the Project menu, then Exit, answering Yes to the save question.
    click(QPoint(mdiCentre.x() - 150, frame.top() + 120));
    click(QPoint(frame.left() + 162, frame.top() + 8));
    click(QPoint(frame.left() + 187, frame.top() + 75));
    // Ctrl+C in the project window copies its project; Ctrl+V on the database's node adds it.
    click(QPoint(mdiCentre.x() - 150, frame.top() + 120));
    keys(mainWindow, {"ctrl+c"});
    click(QPoint(rows[0].x() - 20, 2 * rows[0].y() - rows[1].y()));
    keys(mainWindow, {"ctrl+v", "alt+x"});
    const QString question = findWindow("^Tallyview$", 5000);
    ASSERT_FALSE(question.isEmpty());
    keys(question, {"Return"});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(stored(), (Lines{"Alpha", "Bravo", "-Charlie", "Delta", "Echo", "Charlie(1)"}));
}
