// Element base, run parameters, the small helpers and the application's exceptions.

#include "quarzel/Allocation.h"
#include "quarzel/AppException.h"
#include "quarzel/BaseElement.h"
#include "quarzel/FloatRingBuffer.h"
#include "quarzel/HarmonicMean.h"

#include "px_core/G_Image.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Each row pairs an input with the value read back. 2.0 drops to the upper bound 1.0, 0.25 and
// -1.0 rise to the lower bound 0.5, and values from 0.5 to 1.0 pass unchanged. NaN compares false
// with everything, so a clamp has to deal with it on purpose; the last row pins the result to 0.5.
TEST(RunParameters, TextureDetailIsClampedAndNaNBecomesTheMinimum)
{
    const struct {
        float in;
        float stored;
    } cases[] = {{2.0f, 1.0f}, {1.0f, 1.0f}, {0.75f, 0.75f}, {0.5f, 0.5f}, {0.25f, 0.5f},
                 {-1.0f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0.5f}};
    for (const auto& c : cases) {
        BaseElement::setTextureDetail(c.in);
        EXPECT_EQ(BaseElement::getTextureDetail(), c.stored) << c.in;
    }
    // The parameters live in one process-wide instance, so the detail stored by the last row would
    // leak into later tests without this reset.
    RunParameters::instance() = RunParameters{};
}

TEST(RunParameters, StartWithTheirInitialValuesAndReachNoDriverMembersWithoutADriver)
{
    // Assigning a fresh object first makes the expected values independent of what ran earlier in
    // the same process.
    RunParameters::instance() = RunParameters{};
    EXPECT_EQ(BaseElement::getRepeatCount(), 1u);
    EXPECT_TRUE(BaseElement::getTitleScreens());
    EXPECT_EQ(BaseElement::getTextureColorMode(), 1);
    EXPECT_EQ(BaseElement::getTextureDetail(), 1.0f);
    // With no driver set, the back buffer and the device must come back as null instead of being
    // looked up through a null driver pointer.
    EXPECT_EQ(BaseElement::getDisplayDriver(), nullptr);
    EXPECT_EQ(BaseElement::getBackBuffer(), nullptr);
    EXPECT_EQ(BaseElement::getD3DDevice(), nullptr);
}

TEST(FloatRingBuffer, KeepsTheLastCapacitySamples)
{
    FloatRingBuffer ring;
    ring.setSize(16);
    // An empty buffer answers 0 for both queries, so a caller need not check the count before
    // asking, and the mean does not divide by zero.
    EXPECT_EQ(ring.last(), 0.0f);
    EXPECT_EQ(ring.mean(), 0.0f);
    // Twenty pushes into 16 slots let 17 to 20 overwrite 1 to 4. The write index is then 20 mod 16
    // = 4, and the mean is 200 / 16 = 12.5.
    for (int i = 1; i <= 20; ++i)
        ring.push(static_cast<float>(i));
    EXPECT_EQ(ring.count(), 16u);
    EXPECT_EQ(ring.writeIndex(), 4);
    EXPECT_EQ(ring.last(), 20.0f);
    EXPECT_FLOAT_EQ(ring.mean(), 12.5f);  // 5 .. 20

    // Before it is full only the pushed samples count; a wrap to index 0 still finds the last.
    ring.setSize(3);
    // Setting the size again starts from empty: the mean of 4.5 is (3 + 6) / 2, with nothing left
    // over from the 20 earlier samples.
    ring.push(3.0f);
    ring.push(6.0f);
    EXPECT_FLOAT_EQ(ring.mean(), 4.5f);
    ring.push(9.0f);
    // The third push fills slot 2 and wraps the index to 0, so the last sample cannot be found by
    // simply subtracting one from the index.
    EXPECT_EQ(ring.writeIndex(), 0);
    EXPECT_EQ(ring.last(), 9.0f);
}

TEST(HarmonicMean, OfFrameTimesAndOfNothing)
{
    R_DLList<double> times;
    EXPECT_EQ(harmonicMean(times), 0.0);  // no NaN for a test that measured nothing
    times.append(0.5);
    times.append(0.25);
    // The reciprocals of 0.5 s and 0.25 s are 2 and 4 frames per second. Two samples over their
    // sum of 6 give 1/3 s, whose reciprocal is the average rate of 3 frames per second.
    EXPECT_DOUBLE_EQ(harmonicMean(times), 2.0 / 6.0);
    EXPECT_DOUBLE_EQ(1.0 / harmonicMean(times), 3.0);
}

TEST(AppExceptions, CarryTheirMessagesAndAreThrownAsTheirOneStaticInstance)
{
    // Each row holds a callable and the exact text expected from it, so the file name arguments
    // are checked in their place inside the message.
    const struct {
        std::function<void()> raise;
        const char* message;
    } cases[] = {
        {[] { AppException_CouldNotFindFile::raise("quarzel.qza"); }, "Could not find file quarzel.qza"},
        {[] { AppException_FileNotInOriginalForm::raise("quarzel.qza"); }, "File quarzel.qza is not in original form."},
        {[] { AppException_CouldNotSwitchToTruecolor::raise(); },
         "Could not set the 3D-accelerator to truecolor (24 or 32) bit mode."},
        {[] { AppException_NotMatchingOptimization::raise(); }, "Could not find matching optimization."},
        {[] { AppException_BatchRunError::raise(); }, "Problem occured during batch run."},
        {[] { AppException_FileError::raise("a.qzp"); }, "a.qzp is not a valid Quarzel file."},
        {[] { AppException_FileWriteError::raise("a.qzp"); }, "Error writing a.qzp file."},
        {[] { AppException_FailedToCreateBumpSurface::raise(); }, "Failed to create bump surface."},
        {[] { DemoException_CouldNotLoadMusic::raise("music.dat"); },
         "Unable to load music.dat. Make sure that your Quarzel installation is correct."},
        {[] { DemoException_CouldNotPlayMusic::raise(); },
         "Unable to play music. Make sure that there are no other programs using audio simultaneously."},
    };
    // Raising twice shows that both throws deliver the same object. The exceptions are caught by
    // pointer and not deleted here, because a static instance must survive for the next throw.
    for (const auto& c : cases) {
        R_Exception* first = nullptr;
        R_Exception* second = nullptr;
        try {
            c.raise();
        } catch (R_Exception* e) {
            first = e;
            EXPECT_STREQ(e->getErrorMessage(), c.message);
            // The Demo exceptions go through this check too, so a handler for AppException also
            // receives them.
            EXPECT_NE(dynamic_cast<AppException*>(e), nullptr) << c.message;
        }
        try {
            c.raise();
        } catch (R_Exception* e) {
            second = e;
        }
        // Two null pointers would compare equal, so a row that threw nothing has to be stopped
        // before the comparison below.
        ASSERT_NE(first, nullptr) << c.message;
        EXPECT_EQ(first, second) << c.message;
    }
}

TEST(Allocation, FailureThrowsTheSharedAllocationError)
{
    R_Exception* caught[2] = {};
    // The loop variable is a reference to the array slot, so the pointer caught in each round is
    // still there for the comparison after the loop.
    for (R_Exception*& slot : caught) {
        try {
            throwOutOfMemory();
        } catch (R_Exception* e) {
            slot = e;
            EXPECT_STREQ(e->getErrorMessage(), "Out of system memory resources");
            EXPECT_NE(dynamic_cast<R_MemoryException_Allocation*>(e), nullptr);
        }
    }
    EXPECT_NE(caught[0], nullptr);
    EXPECT_EQ(caught[0], caught[1]);
}

TEST(Allocation, FontsAndTextsOfTheTitleScreens)
{
    const std::string path = testing::TempDir() + "allocation_font.bmp";
    {
        const std::vector<uint8_t> bytes = G_Image(32, 32).encodeBmp24();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the picture is complete on disk before the font reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    std::unique_ptr<P_Font> font(newFont(path.c_str(), path.c_str()));
    EXPECT_EQ(font->getCellSize(), 2);
    // The text keeps the font pointer it was given. Declared after the font, it is destroyed first
    // and does not outlive what it points to.
    std::unique_ptr<P_Text> text(newText(font.get()));
    EXPECT_EQ(text->getFont(), font.get());
    EXPECT_EQ(text->getReferencePoint(), P_Text::REFERENCE_TOP_LEFT);

    // A missing picture is the picture's failure, not an allocation failure.
    try {
        // The delete is reached only if the call returns, which is the failing case; it keeps that
        // case from leaking before the failure is recorded.
        delete newFont("missing.tga", path.c_str());
        ADD_FAILURE() << "a font without its picture";
    } catch (R_Exception* e) {
        EXPECT_EQ(dynamic_cast<R_MemoryException_Allocation*>(e), nullptr) << e->getErrorMessage();
    }
}
