// The screens a run shows around its elements: the screenshot taken between frames.

#include "quarzel/BaseElement.h"

#include "quarzel/QuarzelApp.h"

#include "dx6/Types.h"
#include "px_core/G_Image.h"
#include "qe_core/P_Driver.h"
#include "yr_core/R_File.h"

void BaseElement::saveScreenshot()
{
    P_Driver* driver = getDriver();
    if (!driver)
        return;
    const std::string name = File->tmpName("shot%04i.bmp");
    G_Image image(getWidth(), getHeight());
    RECT all{0, 0, static_cast<int32_t>(getWidth()), static_cast<int32_t>(getHeight())};
    driver->getScreenShot(&image, all);
    CQuarzelApp::writeBmp24(image, name.c_str());
}
