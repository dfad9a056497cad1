#pragma once
// Screenshots and image-quality pictures as uncompressed 24-bit Windows BMP files.

class G_Image;

// Writes the picture (bottom-up rows padded to four bytes, 4619 pixels per metre) through
// R_File::save, which replaces an old file only once the new one is whole. A file that cannot
// be written throws R_FileException naming it.
void writeBmp24(const G_Image& image, const char* fileName);
