#pragma once
// Image-quality pictures: the picture tests, the thumbnail cache that every project shares, the
// picture list of a project and of the reference set beside the program, and the picture
// files themselves (BMP through the graphics library, shown as stored, CRC stamp included).

#include "tv_data/CProject.h"

#include <QImage>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

struct TPictureTest {
    int id;  // the number in the picture's file name
    const char* name;
};
// In the order of the viewer's test list and the picture grid's rows.
const std::array<TPictureTest, 9>& PictureTests();
// The row of the id in PictureTests(); 0 for an id not in it.
int PictureTestRow(int id);

// One thumbnail and the name of its full picture, shared by every list that names it.
struct TThumbPicture {
    std::string path;  // the thumbnail file; the cache key
    std::string name;  // file name of the full picture, beside the thumbnail
    QImage picture;    // the thumbnail
    int useCount = 0;
    int pictureId = 0;
};

class TThumbPictureList {
public:
    TThumbPictureList() = default;
    TThumbPictureList(const TThumbPictureList&) = delete;
    TThumbPictureList& operator=(const TThumbPictureList&) = delete;

    // The cached entry with one more user, or a new one when the thumbnail and the picture
    // exist and are readable pictures of sensible size; none otherwise.
    TThumbPicture* Acquire(const std::string& thumbnailPath, const std::string& pictureName, int pictureId);
    // One user less; the last one frees the entry.
    void Release(const std::string& thumbnailPath);
    size_t Count() const { return m_entries.size(); }

private:
    std::map<std::string, std::unique_ptr<TThumbPicture>> m_entries;
};

class TProjectImages : public ProjectPictures {
public:
    explicit TProjectImages(TThumbPictureList& cache) : m_cache(cache) {}
    ~TProjectImages() override;
    TProjectImages(const TProjectImages&) = delete;
    TProjectImages& operator=(const TProjectImages&) = delete;

    // Acquires the entry and appends it; a missing one clears the complete flag.
    void Add(const std::string& thumbnailPath, const std::string& pictureName, int pictureId);
    void Clear();

    std::vector<TThumbPicture*> entries;
    bool complete = true;

private:
    TThumbPictureList& m_cache;
};

// The program's picture cache and reference set, made by the main window before any project
// loads its pictures and gone after the last project.
class TPictureStore {
public:
    explicit TPictureStore(const std::string& programFolder);
    ~TPictureStore();
    TPictureStore(const TPictureStore&) = delete;
    TPictureStore& operator=(const TPictureStore&) = delete;

    TThumbPictureList Cache;
    TProjectImages ReferenceImages;
};

// The store in use; none outside the main window's life.
TPictureStore* PictureStore();
// The reference set; none without a store.
const TProjectImages* ReferenceImages();
// The project's list; none before its pictures were loaded.
const TProjectImages* ProjectImages(const CProject& project);
// The project's list, or the reference set for no project.
const TProjectImages* ImagesOf(const CProject* project);

// CProject::LoadImages: refills the project's list from its two picture lists (ids position + 1
// and position + 8); false when a picture is missing. Only "quality\<name>" names count.
bool LoadProjectImages(CProject& project);

// The full picture beside the entry's thumbnail.
std::string PicturePath(const TThumbPicture& entry);
TThumbPicture* FindPicture(const TProjectImages* list, int pictureId);

// Largest sides read: thumbnails, full pictures.
constexpr int kMaxThumbnailSide = 256;
constexpr int kMaxPictureSide = 4096;
// BMP bytes as an RGB32 picture; a null picture when they are not one.
QImage DecodeBmp(const void* bytes, size_t size, const std::string& name);
// The BMP file as an RGB32 picture; a null picture when it is missing, unreadable or larger.
QImage LoadPicture(const std::string& path, int maxSide = kMaxPictureSide);
// Writes the picture as a 24-bit BMP, replacing the file whole; false with the reason.
bool SavePicture(const QImage& picture, const std::string& path, std::string& reason);

// Opens the entry's picture in the desktop's viewer: only an existing .bmp inside its project's
// quality folder or the reference folder; "Error Opening File %s. (%d)" otherwise.
void OpenPictureFile(QWidget* owner, const TThumbPicture* entry);
// Once per run, when the screen shows fewer than 24 bits per pixel.
void WarnLowColorDepth();
