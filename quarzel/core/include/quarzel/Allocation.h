#pragma once
// Allocation that throws: a failed allocation throws the program's one
// R_MemoryException_Allocation ("Out of system memory resources").

#include "yr_core/R_Exception.h"

#include <new>
#include <utility>

class G_Image;
class P_Camera;
class P_Font;
class P_Scene;
class P_Text;
class R_Profile;

[[noreturn]] void throwAllocationError(const R_MemoryException_Allocation& e);
// Throws the allocation error with its message.
[[noreturn]] void throwOutOfMemory();

// `size` bytes, not cleared; give them back with std::free.
void* allocOrThrow(unsigned size);

// Constructs a T with new; out of memory throws the allocation error.
template <class T, class... Args>
T* newOrThrow(Args&&... args)
{
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object)
        throwOutOfMemory();
    return object;
}

G_Image* newImage(unsigned width, unsigned height);
P_Scene* newScene();
P_Camera* newCamera();
// A font from its colour picture and its alpha picture.
P_Font* newFont(const char* fontFile, const char* pictureFile);
// A text on the font, placed by its top-left corner.
P_Text* newText(P_Font* font);
// The name is kept by address and must outlive the profile.
R_Profile* newProfile(const char* name);
