#pragma once
// The element framework's allocation helpers: each makes one object and throws the program's
// one R_MemoryException_Allocation ("Out of system memory resources") when memory runs out.

#include "yr_core/R_Allocation.h"

class G_Image;
class P_Camera;
class P_Font;
class P_Scene;
class P_Text;
class R_Profile;

G_Image* newImage(unsigned width, unsigned height);
P_Scene* newScene();
P_Camera* newCamera();
// A font from its colour picture and its alpha picture.
P_Font* newFont(const char* fontFile, const char* pictureFile);
// A text on the font, placed by its top-left corner.
P_Text* newText(P_Font* font);
// The name is kept by address and must outlive the profile.
R_Profile* newProfile(const char* name);
