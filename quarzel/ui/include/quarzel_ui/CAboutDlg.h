#pragma once
// The about box: the build number and the picture "aboutpic.pcx" turning as a twisted prism.
// Frames come from a timer while the box is the active window; switching away stops them and
// coming back resumes them without a jump.

#include "afx_widgets/CDialog.h"
#include "px_core/G_Image.h"
#include "yr_core/R_Timer.h"

#include <QImage>
#include <QTimer>

#include <memory>

// The picture's animation: each row becomes two faces of a turning prism.
class AboutFrames {
public:
    explicit AboutFrames(G_Image picture);

    // Advances by dt seconds and draws the frame.
    void step(float dt);
    const G_Image& frame() const { return m_frame; }
    float turnAngle() const { return m_turn; }
    float twistAmount() const { return m_twist; }

private:
    G_Image m_picture;
    G_Image m_frame;
    float m_turn = 0.0f;
    float m_twist = 0.0f;
};

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;

    // None when the picture could not be prepared (the box then shows none).
    const AboutFrames* frames() const { return m_frames.get(); }
    bool isAnimating() const { return m_timer.isActive(); }
    QString buildText() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawFrame();

    std::unique_ptr<AboutFrames> m_frames;
    QWidget* m_pictureArea;
    QTimer m_timer;
    R_Timer m_clock;
};
