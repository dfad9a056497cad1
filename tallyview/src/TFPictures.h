#pragma once
// The picture viewer: a stay-on-top window of its own showing one image-quality picture of a
// project of a database, or the reference picture, zoomed and panned. Viewers of the same
// picture follow one another's zoom, pan and test; Swap flips to the reference and back; Xor
// and "And" (which ORs, as it always did) combine the shown picture with the clipboard's or
// the reference.

#include <QImage>
#include <QMainWindow>

#include <utility>
#include <vector>

class CDatabase;
class CProject;
class QComboBox;
class QGroupBox;
class QMenu;
class QRect;
class PictureView;
class ThumbnailView;

class TFPictures : public QMainWindow {
public:
    struct ZoomStep {
        const char* caption;
        double factor;
    };
    static const std::vector<ZoomStep>& ZoomSteps();
    static constexpr int kFirstZoom = 3;  // 100 %

    TFPictures(QWidget* owner, int pictureId, CProject* project, CDatabase* database);
    ~TFPictures() override;

    int PictureId() const { return m_pictureId; }
    CProject* Project() const { return m_project; }
    CDatabase* Database() const { return m_database; }
    int ZoomIndex() const;
    const QImage& Displayed() const;
    QSize DisplayedSize() const;
    // The visible part's top left in the zoomed picture.
    QPoint ScrollPosition() const;
    bool FrameVisible() const;
    QComboBox* ProjectCombo() const { return CbProject; }

    void ApplyZoom(int index);
    // Centres the visible part on the fractions of the picture at the zoom step.
    void CenterOn(double fx, double fy, int index);
    // Scrolls so that the visible part starts at the point, as dragging does.
    void PanTo(const QPoint& topLeft);
    void SelectTestRow(int row);
    void SelectProjectItem(int comboIndex);
    void Swap();
    void RestoreImage();
    // Combines the shown picture with another in place: XOR, or OR for "And".
    void Combine(const QImage& other, bool exclusive);
    void CombineWithReference(bool exclusive);
    // Asks for a file name and writes the picture as shown.
    void SaveAs();
    void FillProjectCombo();
    // Closes every other viewer, then this one.
    void CloseAll();
    // Leaves the list of viewers and its database at once; the window goes after the current
    // message.
    void Release();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateMenus();
    void ShowPicture();
    void UpdateCaption();
    void UpdateFrame();
    // The visible part's centre as fractions of the picture (0.5 when all of it shows).
    std::pair<double, double> VisibleCentre() const;
    // The other viewers of the picture show the same centre at this zoom.
    void SyncOthers();
    void ThumbnailPressed(QPoint position);
    void SelectTest(int row, bool passOn);
    void CopyPicture();

    bool m_swapped = false;
    int m_swapIndex = 0;
    bool m_zoomSync = false;
    int m_pictureId = 0;
    CProject* m_project = nullptr;
    CDatabase* m_database = nullptr;
    int m_fullWidth = 0;
    int m_fullHeight = 0;

    PictureView* Scroll1 = nullptr;
    QWidget* Panel = nullptr;
    QGroupBox* Thumbnail = nullptr;
    ThumbnailView* RefImage = nullptr;
    QComboBox* CbTest = nullptr;
    QComboBox* CbProject = nullptr;
    QComboBox* CbSize = nullptr;
    QMenu* m_projectMenu = nullptr;
    QMenu* m_testMenu = nullptr;
    QMenu* m_zoomMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QAction* m_swapAction = nullptr;
    QAction* m_thumbnailAction = nullptr;
};

// Every open viewer, oldest first.
const std::vector<TFPictures*>& PictureWindows();
// A viewer for the test's picture of the project (none: the reference), shown.
TFPictures* OpenPicturesWindow(QWidget* owner, CProject* project, CDatabase* database, int pictureId);
// Projects joined or left the database, or it closes: its viewers refill or go.
void PicturesDatabaseChanged(CDatabase& database);

// Window arrangement over the area (the screen's available part).
void CascadePictureWindows(const QRect& area);
void TilePictureWindows(const QRect& area);
// Columns and rows Tile uses for n viewers.
std::pair<int, int> TileGrid(int count);
