/*
 * Owns the project data, the catalogue of test elements and the demo element, and moves projects
 * and templates between disk and memory. DeleteContents resets the project to defaults chosen by
 * probing the hardware. Serialize loads a project and passes its settings through
 * fitSettingsToHardware, or hands a save to saveProject, which also copies the pictures beside the
 * new file. projectFolder and the picturesInTemp flags tell the copying code where each picture
 * lies now, so a load or save updates both once it has gone through. Template import and export
 * read and write only the project's templateFile.
 */
#include "quarzel/QuarzelDoc.h"

#include "afx/MessageBox.h"
#include "qe_core/P_Driver.h"
#include "quarzel/Allocation.h"
#include "quarzel/AppException.h"
#include "quarzel/BaseElement.h"
#include "quarzel/DemoElementBase.h"
#include "quarzel/HardwareServices.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/TestCatalogue.h"
#include "yr_core/FileArchive.h"
#include "yr_core/R_File.h"
#include "yr_core/R_Memory.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

bool CQuarzelDoc::savePictures = true;

namespace {

// Project files, pictures and templates live on disk, never in the data archive.
class ArchiveHandlingOff {
public:
    // Guards may nest: during a save Serialize and saveProject each hold one, and the inner one
    // puts back 0, the outer the setting found at first.
    ArchiveHandlingOff() : m_previous(File->getArchiveHandling()) { File->setArchiveHandling(0); }
    ~ArchiveHandlingOff() { File->setArchiveHandling(m_previous); }
    ArchiveHandlingOff(const ArchiveHandlingOff&) = delete;
    ArchiveHandlingOff& operator=(const ArchiveHandlingOff&) = delete;

private:
    int m_previous;
};

// The path up to its last folder separator ('/' or '\'); "" for a bare name.
std::string folderOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Two names of one file: separators of either kind, letters of either case.
bool sameFileName(std::string a, std::string b)
{
    std::replace(a.begin(), a.end(), '\\', '/');
    std::replace(b.begin(), b.end(), '\\', '/');
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

const char* bufferingWord(unsigned frameBuffers)
{
    return CQuarzelApp::loadString(frameBuffers == 1 ? 61461 : frameBuffers == 2 ? 61456 : 61457);
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

CQuarzelDoc::CQuarzelDoc()
{
    project = newOrThrow<File_Project>();
    try {
        demoElement = newDemoElement();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the project is
        // freed by hand here.
        delete project;
        throw;
    }
}

CQuarzelDoc::~CQuarzelDoc()
{
    delete project;
    // Release can raise, and an exception leaving a destructor would end the program, so an
    // R_Exception is swallowed and the element is deleted all the same.
    if (demoElement && demoElement->isLoaded()) {
        try {
            orOutOfMemory([this] { demoElement->release(); });
        } catch (R_Exception*) {
        }
    }
    delete demoElement;
    clearElements();
}

// ---- Catalogue. ----

void CQuarzelDoc::clearElements()
{
    // Cleared first because it may point at an element deleted below.
    currentElement = nullptr;
    for (BaseElement*& element : elementList) {
        // A run that failed may have left its element loaded.
        if (element->isLoaded()) {
            try {
                orOutOfMemory([element] { element->release(); });
            } catch (R_Exception*) {
            }
        }
        delete element;
        element = nullptr;
    }
    elementList.removeAll();
}

// Appends one element per row of testCatalogue, in table order; the list order later decides the
// order in which the tests run.
void CQuarzelDoc::buildCatalogue()
{
    for (const CatalogueRow& row : testCatalogue) {
        BaseElement* element = newCatalogueElement(row);
        try {
            elementList.append(element);
        } catch (...) {
            delete element;
            throw;
        }
        element->setId(row.id);
        applyCatalogueVariant(*element, row);
        element->setEstimatedSeconds(row.estimatedSeconds);
    }
}

// Compares pointers only and never reads through the argument, so null or an element outside the
// list gives 0.
unsigned CQuarzelDoc::elementIdOf(const BaseElement* element) const
{
    for (const BaseElement* listed : elementList)
        if (listed == element)
            return listed->getId();
    return 0;
}

BaseElement* CQuarzelDoc::findElementById(unsigned id) const
{
    for (BaseElement* element : elementList)
        if (element->getId() == id)
            return element;
    return nullptr;
}

// ---- New project. ----

void CQuarzelDoc::DeleteContents()
{
    // The catalogue is rebuilt first because the default test selection further down is read from
    // elementList.
    clearElements();
    buildCatalogue();

    testSelectionPage = 0;
    projectFolder.clear();
    picturesInTemp1.fill(0);
    picturesInTemp2.fill(0);

    project->reset();
    Struct_Template& settings = project->templateFile.settings;
    settings.benchmarkLooping = 0;
    settings.titleScreensOff = 0;
    settings.repeatCount = 1;
    settings.demoLooping = 0;
    settings.demoSoundOff = 0;

    CQuarzelApp* app = quarzelApp();
    project->project.runDate = CQuarzelApp::runDate();
    project->project.buildNumber = app ? app->buildNumber : CQuarzelApp::kBuildNumber;

    settings.selectedCount = 0;
    // Selects the catalogue in list order by default, stopping at kMaxSelectedTests so that
    // selectedTests is never filled past that count.
    for (const BaseElement* element : elementList)
        if (settings.selectedCount < Struct_Template::kMaxSelectedTests)
            settings.selectedTests[settings.selectedCount++] = element->getId();

    DisplaySettings display(this);
    settings.cpuOptimization = static_cast<uint32_t>(chooseCpuOptimization(-1));
    // Static, so a failed probe is announced once per program run, however many new projects
    // follow.
    static bool defaultSettingsMessageShown = false;
    if (!display.probeDefaultSettings() && !defaultSettingsMessageShown) {
        defaultSettingsMessageShown = true;
        AfxMessageBox(CQuarzelApp::loadString(61607), MB_ICONEXCLAMATION);
    }

    driver = display.driver;
    zBufferFormat = display.zBufferFormat;
    if (driver) {
        if (driver->getID() == P_Driver::Direct3DOnboard)
            settings.platform = 0;
        else if (driver->getID() == P_Driver::Direct3DExternal)
            settings.platform = 1;
    }
    settings.width = display.width;
    settings.height = display.height;
    settings.colorBits = display.colorBits;
    settings.frameBuffers = display.frameBuffers;
    settings.zBits = display.zBits;

    project->project.name = CQuarzelApp::loadString(61494);
    if (app && app->systemInfo)
        project->systemInfo.copyFrom(*app->systemInfo);

    CDocument::DeleteContents();
}

BOOL CQuarzelDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetTitle(CQuarzelApp::loadString(61493));
    UpdateAllViews();
    return TRUE;
}

BOOL CQuarzelDoc::OnOpenDocument(const char* path)
{
    R_File::Location location;
    {
        // The braces end the guard before the base class takes over; Serialize sets up its own. A
        // path found nowhere returns FALSE without reaching the base class, so the document stays
        // as it was.
        ArchiveHandlingOff off;
        location = File->where(path);
    }
    if (location == R_File::Nowhere)
        return FALSE;
    return CDocument::OnOpenDocument(path);
}

// ---- Loading and saving. ----

void CQuarzelDoc::Serialize(CArchive& archive)
{
    ArchiveHandlingOff off;
    if (archive.IsLoading()) {
        if (!project->load(archive))
            AppException_FileError::raise(archive.GetFilePath().c_str());
        // The stored settings may name a card or mode this machine lacks, so they are fitted as
        // soon as they are read. The project's pictures lie beside the file just read, so its
        // folder is kept and the temporary flags are dropped.
        fitSettingsToHardware(true);
        projectFolder = folderOf(archive.GetFilePath());
        picturesInTemp1.fill(0);
        picturesInTemp2.fill(0);
    } else {
        saveProject(archive, savePictures);
    }
}

// Writes the project to the archive, either with its pictures copied along and renamed after the
// new file or, without them, with the picture counts and names emptied. Both ways change the
// results held in memory, not a copy of them. Raises AppException_FileWriteError when save returns
// false.
void CQuarzelDoc::saveProject(CArchive& archive, bool withPictures)
{
    ArchiveHandlingOff off;
    // The project goes out with the system information of the machine that saves it; its own
    // record comes back whatever happens.
    const Struct_SystemInfo ownSystemInfo = project->systemInfo;
    CQuarzelApp* app = quarzelApp();
    if (app && app->systemInfo)
        project->systemInfo = *app->systemInfo;

    bool saved = false;
    try {
        Struct_Results& results = project->results;
        if (withPictures) {
            // Runs before project->save so that the new names are the ones written, and while
            // projectFolder still points at the old location the pictures are read from.
            copyPicturePairs(archive, results.pictureCount1, results.pictures1, results.thumbnails1, picturesInTemp1);
            copyPicturePairs(archive, results.pictureCount2, results.pictures2, results.thumbnails2, picturesInTemp2);
        } else {
            results.pictureCount1 = 0;
            results.pictureCount2 = 0;
            for (Struct_Results::PictureNames* names :
                 {&results.pictures1, &results.thumbnails1, &results.pictures2, &results.thumbnails2})
                names->fill(std::string());
        }
        saved = project->save(archive);
    } catch (...) {
        project->systemInfo = ownSystemInfo;
        throw;
    }
    project->systemInfo = ownSystemInfo;
    if (!saved)
        AppException_FileWriteError::raise(archive.GetFilePath().c_str());

    // From here on the picture names refer to copies beside the saved file, so the next save must
    // look for them there and not in the temporary folder.
    projectFolder = folderOf(archive.GetFilePath());
    picturesInTemp1.fill(0);
    picturesInTemp2.fill(0);
}

// Copies each picture with its thumbnail; entry i of both lists shares the flag inTemp[i]. The
// count comes from the project data, so it is capped at kMaxPictures before it drives the loop.
void CQuarzelDoc::copyPicturePairs(CArchive& archive, uint32_t count, Struct_Results::PictureNames& pictures,
                                   Struct_Results::PictureNames& thumbnails,
                                   const std::array<uint8_t, kPictureFlags>& inTemp)
{
    const uint32_t pairs = std::min<uint32_t>(count, Struct_Results::kMaxPictures);
    for (uint32_t i = 0; i < pairs; ++i) {
        copyQualityPictures(archive, pictures[i], inTemp[i] != 0);
        copyQualityPictures(archive, thumbnails[i], inTemp[i] != 0);
    }
}

// Copies one picture beside the file being saved and renames it in place: the part up to the first
// underscore stays, the rest becomes the file's base name. With "GS1_Old.bmp" saved to
// "/work/New.qzp", newName is "GS1_New.bmp" and the destination "/work/GS1_New.bmp". A name
// without an underscore is left alone and nothing is copied.
void CQuarzelDoc::copyQualityPictures(CArchive& archive, std::string& pictureName, bool inTemporaryFolder)
{
    // The base runs to the last dot, and a name without one is its own base, so that "Run.a.qzp"
    // and "Run.b.qzp", or "First" and "Second", keep pictures of their own in one folder.
    const std::string fileName = archive.GetFileName();
    const size_t dot = fileName.rfind('.');
    const std::string base = dot == std::string::npos ? fileName : fileName.substr(0, dot);

    std::string source;
    if (inTemporaryFolder)
        source = File->getTempFolder();
    else if (!projectFolder.empty())
        source = projectFolder + "/";
    source += pictureName;

    const size_t underscore = pictureName.find('_');
    if (underscore == std::string::npos)
        return;
    std::string newName = pictureName.substr(0, underscore + 1) + base + ".bmp";
    const std::string folder = folderOf(archive.GetFilePath());
    const std::string destination = (folder.empty() ? std::string() : folder + "/") + newName;

    // Saving over the same file makes source and destination one picture, which must not be
    // rewritten from itself; a source that is not found is not copied either.
    if (!sameFileName(source, destination) && File->where(source.c_str()) != R_File::Nowhere) {
        try {
            size_t size = 0;
            void* data = File->load(source.c_str(), &size);
            const int written = File->save(destination.c_str(), data, size);
            R_File::free(data);
            if (!written)
                newName.clear();
        } catch (R_Exception*) {
            // A failed load ends like a failed write above: the name is emptied, so the project
            // does not refer to a picture that was not copied.
            newName.clear();
        }
    }
    pictureName = newName;
}

void CQuarzelDoc::ReportSaveLoadException(const char* path, R_Exception* e, BOOL saving, UINT)
{
    std::string text;
    if (e)
        text = e->getErrorMessage();
    else if (saving)
        text = R_STR(AppException_FileWriteError::kMessage, path);
    else
        text = R_STR(AppException_FileError::kMessage, path);
    AfxMessageBox(text.c_str(), MB_OK);
}

// ---- Templates. ----

bool CQuarzelDoc::importTemplate(const char* path)
{
    bool failed = false;
    try {
        orOutOfMemory([&] {
            ArchiveHandlingOff off;
            FileArchive file(path, FileArchive::Mode::Load);
            CArchive archive(file, CArchive::load, path);
            if (!project->templateFile.load(archive))
                AppException_FileError::raise(path);
            fitSettingsToHardware(false);
        });
    } catch (R_Exception* e) {
        if (CQuarzelApp* app = quarzelApp())
            app->reportException(e);
        failed = true;
    }
    // Also runs after a failure, because load works directly on the project's template and may
    // have changed it before failing.
    UpdateAllViews();
    if (!failed)
        AfxMessageBox(CQuarzelApp::loadString(61500), MB_ICONINFORMATION);
    return !failed;
}

bool CQuarzelDoc::exportTemplate(const char* path)
{
    bool failed = false;
    try {
        orOutOfMemory([&] {
            ArchiveHandlingOff off;
            FileArchive file(path, FileArchive::Mode::Store);
            CArchive archive(file, CArchive::store, path);
            if (!project->templateFile.save(archive))
                AppException_FileWriteError::raise(path);
            // Reached only when save returned true; a raised error leaves the file uncommitted.
            file.commit();
        });
    } catch (R_Exception* e) {
        if (CQuarzelApp* app = quarzelApp())
            app->reportException(e);
        failed = true;
    }
    if (!failed)
        AfxMessageBox(CQuarzelApp::loadString(61501), MB_ICONINFORMATION);
    return !failed;
}

// ---- Hardware. ----

void CQuarzelDoc::fitSettingsToHardware(bool loadingProject)
{
    Struct_Template& settings = project->templateFile.settings;
    // Kept to find what the hardware forced to change: each kind of difference below gets a
    // message of its own. A 1024x768x32 mode reduced to 800x600x16 gives one message carrying all
    // six numbers.
    const Struct_Template before = settings;

    int platform = static_cast<int>(settings.platform);
    unsigned width = settings.width, height = settings.height, colorBits = settings.colorBits;
    unsigned frameBuffers = settings.frameBuffers, zBits = settings.zBits;
    DisplaySettings display(this);
    driver = display.fitToHardware(platform, width, height, colorBits, frameBuffers, zBits, zBufferFormat);
    settings.platform = static_cast<uint32_t>(platform);
    settings.width = width;
    settings.height = height;
    settings.colorBits = colorBits;
    settings.frameBuffers = frameBuffers;
    settings.zBits = zBits;
    settings.cpuOptimization = static_cast<uint32_t>(chooseCpuOptimization(static_cast<int>(settings.cpuOptimization)));

    // Kept: the loaded texts below reuse the string buffers.
    const std::string caption = CQuarzelApp::loadString(loadingProject ? 61495 : 61496);
    const auto tell = [&caption](const std::string& text) {
        AfxShowMessageBox(nullptr, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
    };
    CQuarzelApp* app = quarzelApp();
    if (settings.platform != before.platform) {
        const Struct_SystemInfo& stored = project->systemInfo;
        // The old card's name comes from the machine recorded in the project, the new one from
        // this machine, so the record must still be the loaded one here.
        const std::string oldCard = before.platform == 0 ? stored.onBoardAccelerator.acceleratorName
                                                         : stored.externalAcceleratorInfo.acceleratorName;
        const std::string newCard = app ? (settings.platform == 0 ? app->onBoardName : app->externalName) : "";
        tell(R_STR(CQuarzelApp::loadString(61497), oldCard.c_str(), newCard.c_str()));
    }
    if (settings.width != before.width || settings.height != before.height || settings.colorBits != before.colorBits)
        tell(R_STR(CQuarzelApp::loadString(61498), before.width, before.height, before.colorBits, settings.width,
                        settings.height, settings.colorBits));
    if (settings.frameBuffers != before.frameBuffers) {
        const std::string oldWord = lowerCase(bufferingWord(before.frameBuffers));
        const std::string newWord = lowerCase(bufferingWord(settings.frameBuffers));
        tell(R_STR(CQuarzelApp::loadString(61499), oldWord.c_str(), newWord.c_str()));
    }
    if (settings.zBits != before.zBits)
        tell(R_STR(CQuarzelApp::loadString(61506), before.zBits, settings.zBits));
    if (settings.cpuOptimization != before.cpuOptimization)
        tell(R_STR(CQuarzelApp::loadString(61622), CQuarzelApp::optimizationName(before.cpuOptimization),
                        CQuarzelApp::optimizationName(settings.cpuOptimization)));

    if (loadingProject && !project->results.isEmpty()) {
        project->results.reset();
        tell(CQuarzelApp::loadString(61654));
    }
}
