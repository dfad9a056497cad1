/*
 * Creates engine objects, passing the arguments of each function on to newOrThrow. The class
 * definitions are needed only here, where the objects are constructed.
 */
#include "quarzel/Allocation.h"

#include "px_core/G_Image.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Text.h"
#include "yr_core/R_Profile.h"

G_Image* newImage(unsigned width, unsigned height)
{
    return newOrThrow<G_Image>(width, height);
}

P_Scene* newScene()
{
    return newOrThrow<P_Scene>();
}

P_Camera* newCamera()
{
    return newOrThrow<P_Camera>();
}

P_Font* newFont(const char* fontFile, const char* pictureFile)
{
    return newOrThrow<P_Font>(fontFile, pictureFile);
}

P_Text* newText(P_Font* font)
{
    // The reference point is fixed here, so every text made this way starts out with its top left
    // corner as reference.
    return newOrThrow<P_Text>(font, P_Text::REFERENCE_TOP_LEFT);
}

R_Profile* newProfile(const char* name)
{
    return newOrThrow<R_Profile>(name);
}
