#include "quarzel/Allocation.h"

#include "px_core/G_Image.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Text.h"
#include "yr_core/R_Profile.h"

#include <cstdlib>

void throwAllocationError(const R_MemoryException_Allocation& e)
{
    R_throw(e);
}

void throwOutOfMemory()
{
    // The class's constructor gives it "Out of system memory resources".
    throwAllocationError(R_MemoryException_Allocation());
}

void* allocOrThrow(unsigned size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throwOutOfMemory();
    return block;
}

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
    return newOrThrow<P_Text>(font, P_Text::REFERENCE_TOP_LEFT);
}

R_Profile* newProfile(const char* name)
{
    return newOrThrow<R_Profile>(name);
}
