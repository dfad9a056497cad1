/*
 * Keeps image-quality pictures in memory and moves them between BMP files and QImage. One
 * TPictureStore owns the shared cache; the project lists and the reference list hold counted raw
 * pointers into it, so each successful Acquire needs one Release while the cache still lives.
 * LoadProjectImages fills a project's list from its result entries, and FindPicture and
 * PicturePath then lead from a picture id to the full picture on disk. A failed load shows as a
 * null pointer, a null QImage or a cleared complete flag.
 */
#include "ProjectImages.h"

#include "tv_data/FileNames.h"
#include "tv_data/LoadSave.h"
#include "tv_data/MainFormSite.h"

#include "os/ShellOpen.h"
#include "vcl/Prompts.h"

#include "px_core/G_Image.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_ReplaceFile.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
// Set by the store's constructor and cleared by its destructor; the free functions below take null
// as no pictures.
TPictureStore* g_store = nullptr;

// Width and height a BMP file declares, read from its headers alone.
bool bmpSize(const std::string& path, int& width, int& height)
{
    std::ifstream file(path, std::ios::binary);
    // 26 bytes reach just past the height: a 14-byte file header, then the info header with the
    // width at 18 and the height at 22.
    unsigned char header[26] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 'B' || header[1] != 'M')
        return false;
    const auto int32At = [&header](int at) {
        uint32_t value = 0;
        std::memcpy(&value, header + at, 4);
        return static_cast<int32_t>(value);
    };
    width = int32At(18);
    height = int32At(22);
    // A negative height marks rows stored top down, so -480 counts as 480. INT32_MIN has no
    // positive counterpart; it stays negative and fails the test below.
    if (height < 0 && height != INT32_MIN)
        height = -height;
    return width > 0 && height > 0;
}

// Asks the headers only, so an oversized file is turned down before its pixels take memory.
bool sizeWithin(const std::string& path, int maxSide)
{
    int width = 0;
    int height = 0;
    return bmpSize(path, width, height) && width <= maxSide && height <= maxSide;
}

int screenDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the depth counts as 32, which keeps WarnLowColorDepth quiet.
    return screen ? screen->depth() : 32;
}
}

const std::array<TPictureTest, 9>& PictureTests()
{
    // Row and id differ: id 8 is row 0 and id 1 is row 2, so convert with PictureTestRow.
    static const std::array<TPictureTest, 9> tests = {{
        {8, "Game 1 - The Race"},
        {9, "Game 2 - First Person"},
        {1, "Subpixel Accuracy"},
        {2, "Mip-Mapping"},
        {3, "Additive Alpha Blending"},
        {4, "Multiplicative Alpha Blending"},
        {5, "Alpha Blending"},
        {6, "Bilinear Filtering"},
        {7, "Texture Resolution"},
    }};
    return tests;
}

int PictureTestRow(int id)
{
    const auto& tests = PictureTests();
    for (size_t row = 0; row < tests.size(); ++row) {
        if (tests[row].id == id)
            return static_cast<int>(row);
    }
    return 0;
}

TThumbPicture* TThumbPictureList::Acquire(const std::string& thumbnailPath, const std::string& pictureName,
                                          int pictureId)
{
    // On a hit only the thumbnail path counts; the entry keeps the name and id its first user
    // gave.
    if (auto found = m_entries.find(thumbnailPath); found != m_entries.end()) {
        ++found->second->useCount;
        return found->second.get();
    }
    auto entry = std::make_unique<TThumbPicture>();
    entry->path = thumbnailPath;
    entry->name = ExtractFileName(pictureName);
    entry->pictureId = pictureId;
    entry->useCount = 1;
    // The full picture is checked by its headers but not decoded. The entry enters the map only
    // after both files pass, so a failure is not remembered and the next call tries the disk
    // again.
    if (entry->name.empty() || !sizeWithin(PicturePath(*entry), kMaxPictureSide))
        return nullptr;
    entry->picture = LoadPicture(thumbnailPath, kMaxThumbnailSide);
    if (entry->picture.isNull())
        return nullptr;
    // The map takes over the unique_ptr but the object stays where it is, so this pointer holds
    // until the last Release.
    TThumbPicture* made = entry.get();
    m_entries.emplace(thumbnailPath, std::move(entry));
    return made;
}

void TThumbPictureList::Release(const std::string& thumbnailPath)
{
    auto found = m_entries.find(thumbnailPath);
    // Clear passes the path stored inside the entry itself, so thumbnailPath must not be read
    // after the erase.
    if (found != m_entries.end() && --found->second->useCount <= 0)
        m_entries.erase(found);
}

TProjectImages::~TProjectImages()
{
    Clear();
}

void TProjectImages::Add(const std::string& thumbnailPath, const std::string& pictureName, int pictureId)
{
    if (TThumbPicture* entry = m_cache.Acquire(thumbnailPath, pictureName, pictureId))
        entries.push_back(entry);
    else
        complete = false;
}

void TProjectImages::Clear()
{
    while (!entries.empty()) {
        // Release may free the entry, which leaves the last pointer dangling until pop_back drops
        // it.
        m_cache.Release(entries.back()->path);
        entries.pop_back();
    }
    complete = true;
}

// Cache is declared before ReferenceImages, so it is built first and destroyed last, and the list
// can still release into it.
TPictureStore::TPictureStore(const std::string& programFolder) : ReferenceImages(Cache)
{
    g_store = this;
    for (int n = 1; n <= 9; ++n) {
        // For n = 5 the files are IQ05T_Reference.BMP and IQ05I_Reference.BMP. programFolder must
        // already end with a separator.
        const std::string base = programFolder + "Quality/Reference/IQ0" + std::to_string(n);
        ReferenceImages.Add(ResolvePath(base + "T_Reference.BMP"), base + "I_Reference.BMP", n);
    }
}

TPictureStore::~TPictureStore()
{
    // Projects that outlive the store give their entries back first.
    for (CProject* project : AllProjects())
        project->pictures.reset();
    ReferenceImages.Clear();
    g_store = nullptr;
}

TPictureStore* PictureStore()
{
    return g_store;
}

const TProjectImages* ReferenceImages()
{
    return g_store ? &g_store->ReferenceImages : nullptr;
}

const TProjectImages* ProjectImages(const CProject& project)
{
    // The cast holds because LoadProjectImages puts a TProjectImages there; a null pointer stays
    // null.
    return static_cast<const TProjectImages*>(project.pictures.get());
}

const TProjectImages* ImagesOf(const CProject* project)
{
    return project ? ProjectImages(*project) : ReferenceImages();
}

bool LoadProjectImages(CProject& project)
{
    // The old entries go first, so that a file read again is read from disk again.
    project.pictures.reset();
    if (!g_store)
        return false;
    auto images = std::make_unique<TProjectImages>(g_store->Cache);
    // The folder is looked for on disk only for a project with pictures: most have none, and a
    // database's projects would each search the same folder.
    std::string quality;
    ForEachPictureEntry(project.File().results, [&](const PictureEntry& entry) {
        const std::string thumbnail = QualityPictureName(entry.thumbnail);
        const std::string picture = QualityPictureName(entry.picture);
        // An unusable entry marks the list incomplete but does not keep the others from loading.
        if (thumbnail.empty() || picture.empty() || project.folder.empty()) {
            images->complete = false;
            return true;
        }
        if (quality.empty())
            quality = ResolvePath(project.folder + "quality") + '/';
        images->Add(ResolvePath(quality + thumbnail), picture, entry.id);
        return true;
    });
    // Read before the move, which leaves images empty. A project without picture entries counts as
    // complete.
    const bool complete = images->complete;
    project.pictures = std::move(images);
    return complete;
}

std::string PicturePath(const TThumbPicture& entry)
{
    // Needs only path and name, so Acquire can call it before the entry has its thumbnail.
    return ResolvePath(ExtractFilePath(entry.path) + entry.name);
}

TThumbPicture* FindPicture(const TProjectImages* list, int pictureId)
{
    if (!list)
        return nullptr;
    for (TThumbPicture* entry : list->entries) {
        if (entry->pictureId == pictureId)
            return entry;
    }
    return nullptr;
}

QImage DecodeBmp(const void* bytes, size_t size, const std::string& name)
{
    G_Image decoded;
    try {
        decoded.loadBuffer(G_Image::FORMAT_BMP, bytes, size, name.c_str());
    } catch (R_Exception*) {
        return {};
    }
    QImage picture(static_cast<int>(decoded.getWidth()), static_cast<int>(decoded.getHeight()), QImage::Format_RGB32);
    // G_Color's blue, green, red, alpha bytes are the RGB32 word on a little-endian machine.
    static_assert(sizeof(G_Color) == 4);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        std::memcpy(row, &decoded.pixel(0, static_cast<unsigned>(y)), static_cast<size_t>(picture.width()) * 4);
        // Qt expects 0xFF in the top byte of an RGB32 pixel, whatever alpha the decoder delivered.
        for (int x = 0; x < picture.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return picture;
}

QImage LoadPicture(const std::string& path, int maxSide)
{
    if (!sizeWithin(path, maxSide))
        return {};
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodeBmp(bytes.data(), bytes.size(), path);
}

bool SavePicture(const QImage& picture, const std::string& path, std::string& reason)
{
    // Makes each pixel four bytes wide, which the row copy below relies on.
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    G_Image image(static_cast<unsigned>(source.width()), static_cast<unsigned>(source.height()));
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(&image.pixel(0, static_cast<unsigned>(y)), source.constScanLine(y),
                    static_cast<size_t>(source.width()) * 4);
    const std::vector<uint8_t> bytes = image.encodeBmp24();
    R_ReplaceFile file(path);
    // Commit is not tried after a failed write; either failure leaves its reason in file.
    if (file.write(bytes.data(), bytes.size()) && file.commit())
        return true;
    reason = file.reason();
    return false;
}

void OpenPictureFile(QWidget* owner, const TThumbPicture* entry)
{
    if (!entry)
        return;
    WarnLowColorDepth();
    const std::string path = PicturePath(*entry);
    if (shellOpenFile(path, ExtractFilePath(entry->path), {".bmp"}))
        return;
    char text[512];
    // The number is an errno value: EACCES when the file is there but was not opened, ENOENT when
    // it is missing. A long path is cut to fit the buffer.
    std::snprintf(text, sizeof text, "Error Opening File %s. (%d)", path.c_str(), FileExists(path) ? EACCES : ENOENT);
    Prompts().message(owner, QString::fromUtf8(text), QApplication::applicationName(), DialogButtons::Ok,
                      DialogIcon::None);
}

void WarnLowColorDepth()
{
    static bool shown = false;
    const int bits = screenDepth();
    if (shown || bits >= 24)
        return;
    // Set before the message, so a call made while it is open brings no second one. A deep enough
    // screen leaves the flag unset, and a later drop in depth still warns.
    shown = true;
    ShowMessageFmt("Current display color depth is only %d-bits. Image colors can be inaccurate.", bits);
}
