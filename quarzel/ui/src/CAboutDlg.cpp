/*
 * Shows an about box whose picture turns like a twisting square column. The picture is loaded when
 * the dialog opens; if that fails, the box stays plain and the drawing methods return early. While
 * the window is active, a timer advances the animation by the measured time and asks for a
 * repaint, which draws the latest frame. A row of the frame consists of up to two faces, both
 * squeezed from the same source row.
 */
#include "quarzel_ui/CAboutDlg.h"

#include "afx/MessageBox.h"
#include "quarzel/QuarzelApp.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;
constexpr int kFrameIntervalMs = 16;

// One face of the prism: `count` pixels written from `first` in direction `direction`, taken
// from the source row starting at `sourceStart` and walking in `direction` with a step that
// shrinks towards the face's far edge; colours darkened by `light`.
void drawFace(const G_Color* source, G_Color* target, int width, int first, int count, int direction, int sourceStart,
              float light)
{
    // Besides skipping a face that cannot be seen, this keeps 1 / light from dividing by zero.
    if (count <= 0 || light <= 0.0f)
        return;
    float step = 1.0f / light;
    float sum = 0.0f;
    int from = sourceStart;
    for (int i = 0; i < count; ++i) {
        const G_Color& pixel = source[std::clamp(from, 0, width - 1)];
        G_Color& out = target[first + direction * i];
        out.r = static_cast<uint8_t>(std::lround(pixel.r * light));
        out.g = static_cast<uint8_t>(std::lround(pixel.g * light));
        out.b = static_cast<uint8_t>(std::lround(pixel.b * light));
        // With light 0.5 the step starts at 2 source pixels and is multiplied by 0.994 per pixel;
        // with light 1 it stays 1 and the row is copied unchanged.
        step *= 1.0f - (1.0f - light) * 0.012f;
        sum += step;
        from = sourceStart + direction * static_cast<int>(std::lround(sum));
    }
}

}  // namespace

// m_frame copies m_picture to get its size, which relies on m_picture being declared first in the
// class, since members are initialised in that order.
AboutFrames::AboutFrames(G_Image picture) : m_picture(std::move(picture)), m_frame(m_picture) {}

void AboutFrames::step(float dt)
{
    // The turn runs at 100 degrees a second. Once it passes 190 the twist grows, taking 2.5
    // seconds from 0 to 1; at 0 the picture stands flat.
    m_turn += dt * 100.0f;
    if (m_turn > 190.0f)
        m_twist = std::min(m_twist + dt * 0.4f, 1.0f);
    const int width = static_cast<int>(m_picture.getWidth()), height = static_cast<int>(m_picture.getHeight());
    const float s = std::sin(m_turn / 2.0f * kDegrees);
    for (int y = 0; y < height; ++y) {
        const float angle =
            m_twist * (90.0f * std::sin((200.0f * s * static_cast<float>(y) / static_cast<float>(height) + m_turn) * kDegrees) +
                       50.0f * std::sin(m_turn * kDegrees) + 50.0f * std::cos(0.3f * m_turn * kDegrees));
        // The column looks the same after a quarter turn, so 0 to 90 is enough; fmod keeps the
        // sign, hence the correction. An angle of -30 gives v = 60, so a 300-pixel row gets faces
        // of 100 and 200 pixels.
        float v = std::fmod(angle, 90.0f);
        if (v < 0.0f)
            v += 90.0f;
        const float f1 = (90.0f - v) / 90.0f, f2 = v / 90.0f;
        const int firstWidth = std::clamp(static_cast<int>(std::lround(static_cast<float>(width) * f1)), 0, width);
        const G_Color* source = &m_picture.pixel(0, static_cast<unsigned>(y));
        G_Color* target = &m_frame.pixel(0, static_cast<unsigned>(y));
        // Both faces are drawn outwards from their common edge, the left one starting at the
        // source's right end, the right one at its left end.
        drawFace(source, target, width, firstWidth - 1, firstWidth, -1, width - 1, f1);
        drawFace(source, target, width, firstWidth, width - firstWidth, 1, 0, f2);
    }
}

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(parent)
{
    setObjectName("CAboutDlg");
    auto* layout = new QVBoxLayout(this);
    m_pictureArea = new QWidget(this);
    m_pictureArea->setObjectName("picture1147");
    layout->addWidget(m_pictureArea, 0, Qt::AlignHCenter);
    auto* build = new QLabel(this);
    build->setObjectName("build1135");
    layout->addWidget(build, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel("Copyright (C) Korvanta Corporation", this), 0, Qt::AlignHCenter);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { EndDialog(IDOK); });
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    m_timer.setInterval(kFrameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { drawFrame(); });
}

QString CAboutDlg::buildText() const
{
    return findChild<QLabel*>("build1135")->text();
}

BOOL CAboutDlg::OnInitDialog()
{
    const std::string title = CQuarzelApp::loadString(128);
    findChild<QLabel*>("build1135")->setText(QString::fromStdString(
        title + " - Build " + std::to_string(quarzelApp() ? quarzelApp()->buildNumber : CQuarzelApp::kBuildNumber)));
    setWindowTitle(QString("%1 %2").arg(CQuarzelApp::loadString(61612), title.c_str()));
    try {
        m_frames = std::make_unique<AboutFrames>(G_Image("aboutpic.pcx"));
        m_pictureArea->setFixedSize(static_cast<int>(m_frames->frame().getWidth()),
                                    static_cast<int>(m_frames->frame().getHeight()));
    } catch (R_Exception* e) {
        Sys->verbose("About picture: %s\n", e->getErrorMessage());
        m_frames.reset();
    }
    return TRUE;
}

void CAboutDlg::changeEvent(QEvent* event)
{
    CDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !m_frames)
        return;
    if (isActiveWindow()) {
        // Without the reset, the time spent inactive would count as one large step.
        m_clock.reset();
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void CAboutDlg::drawFrame()
{
    if (!m_frames)
        return;
    const float dt = m_clock.getAge();
    m_clock.reset();
    m_frames->step(dt);
    m_pictureArea->update();
    update();
}

void CAboutDlg::paintEvent(QPaintEvent* event)
{
    CDialog::paintEvent(event);
    if (!m_frames)
        return;
    const G_Image& frame = m_frames->frame();
    // The image uses the frame's memory without copying it, so it must not outlive those pixels; a
    // row is taken as width times 4 bytes.
    const QImage image(reinterpret_cast<const uchar*>(frame.getPixels()), static_cast<int>(frame.getWidth()),
                       static_cast<int>(frame.getHeight()), static_cast<int>(frame.getWidth() * 4), QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(m_pictureArea->mapTo(this, QPoint(0, 0)), image);
}
