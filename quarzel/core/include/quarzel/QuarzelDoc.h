#pragma once
// The project document: the project record set, the 26 tests of the catalogue, the demo, the
// rendering driver and z-buffer format chosen for the project, and the state of a batch run.
// Every new or opened project passes through DeleteContents, which rebuilds all 26 tests, so
// no element outlives its project.

#include "afx/CDocument.h"
#include "projectfile/File_Project.h"
#include "yr_core/R_DLList.h"

#include <array>
#include <cstdint>
#include <string>

class BaseElement;
class DemoElementBase;
class P_Driver;
class P_ZBufferFormat;

class CQuarzelDoc : public CDocument {
public:
    static constexpr unsigned kPictureFlags = 16;
    static constexpr unsigned kBatchGroups = 6;
    static constexpr unsigned kBatchCodes = 64;

    // One setting group of a batch run (platform, resolution, colour, z, buffers, CPU).
    struct BatchGroup {
        uint32_t index = 0;
        uint32_t count = 0;
        std::array<uint32_t, kBatchCodes> codes{};
    };

    // The demo comes from the installed demo factory; the catalogue is built by DeleteContents.
    CQuarzelDoc();
    ~CQuarzelDoc() override;

    // ---- Framework. ----
    // Resets the project to the defaults of a new one.
    void DeleteContents() override;
    // Title "Untitled".
    BOOL OnNewDocument() override;
    // FALSE without a message when the file does not exist.
    BOOL OnOpenDocument(const char* path) override;
    // Loading: a file that is not a project throws AppException_FileError; the settings are
    // then fitted to this machine. Storing: saveProject with the save-pictures choice.
    void Serialize(CArchive& archive) override;
    // The message of the application's exception; for a file that could not be opened or
    // written (e none), the file error of that direction.
    void ReportSaveLoadException(const char* path, R_Exception* e, BOOL saving, UINT defaultId) override;

    // ---- Project. ----
    // Writes the project with this machine's system information; savePictures copies the
    // image-quality pictures beside the project file, otherwise the picture lists are emptied.
    // A failed write throws AppException_FileWriteError.
    void saveProject(CArchive& archive, bool savePictures);
    // Copies one picture of the results beside the project file as "<prefix>_<base>.bmp" and
    // renames its entry; an entry that cannot be copied becomes empty.
    void copyQualityPictures(CArchive& archive, std::string& pictureName, bool inTemporaryFolder);
    // The File menu's template commands for a chosen file. Failures are reported through the
    // application's reportException; success shows its message. True on success.
    bool importTemplate(const char* path);
    bool exportTemplate(const char* path);
    // Fits the template's display settings and CPU choice to this machine and tells the user of
    // each change; a loaded project also loses its results (they are for Tallyview).
    void fitSettingsToHardware(bool loadingProject);

    // ---- Catalogue. ----
    void clearElements();
    void buildCatalogue();
    // The test id of an element of the list; 0 for any other.
    unsigned elementIdOf(const BaseElement* element) const;
    // The first element of the list with that id; none when there is none.
    BaseElement* findElementById(unsigned id) const;

    // The save dialog's "Save Image Quality test pictures" choice, process-wide, initially on.
    static bool savePictures;

    // ---- State (public: the run state machine, results and batch engine work on it). ----
    std::string projectFolder;  // folder of the project file last loaded or saved; "" for new
    std::array<uint8_t, kPictureFlags> picturesInTemp1{};  // picture i of IQ test 1 still in temp
    std::array<uint8_t, kPictureFlags> picturesInTemp2{};
    File_Project* project = nullptr;
    DemoElementBase* demoElement = nullptr;  // none when the program has no demo
    BaseElement* currentElement = nullptr;
    R_DLList<BaseElement*> elementList;  // the catalogue, in run order
    P_Driver* driver = nullptr;          // owned by the engine
    P_ZBufferFormat* zBufferFormat = nullptr;
    uint32_t testSelectionPage = 0;  // 0 standard, 1 custom
    std::array<BatchGroup, kBatchGroups> batchGroups{};
    std::string saveFolder;
    std::string customFileName;
    std::string customProjectName;
    uint8_t bCustomFileName = 0;
    uint8_t bBatchNumberSequence = 0;
    uint8_t bCustomProjectName = 0;
    uint8_t bAppendTestSettings = 0;
    uint32_t batchTestCount = 0;
    std::array<uint32_t, kBatchCodes> batchTests{};
    File_Project backupProject;
    uint32_t runsSaved = 0;
    uint32_t totalCombinations = 0;
    uint32_t failures = 0;
    P_Driver* backupDriver = nullptr;
    P_ZBufferFormat* backupZBufferFormat = nullptr;
    R_DLListInit<std::string> savedPaths;

private:
    // Per index: the picture, then its thumbnail.
    void copyPicturePairs(CArchive& archive, uint32_t count, Struct_Results::PictureNames& pictures,
                          Struct_Results::PictureNames& thumbnails, const std::array<uint8_t, kPictureFlags>& inTemp);
};
