#pragma once
// File services over plain folders and the data archive (global `File`).
//
// Names are written Windows-style: '\' and '/' both separate folders, and every name resolves
// without regard to (ASCII) case, in folders as in the archive, so "Data\Title01.JPG" finds
// data/title01.jpg. A relative name starts from the current folder (changeDirectory).
//
// The data archive is a ZIP file (stored or deflated entries) whose entry names lie relative to
// the archive's own folder: with the archive at /opt/q/quarzel.qza, "data/title01.jpg" stands
// for /opt/q/data/title01.jpg. Unless openArchive or closeArchive chose otherwise, the first
// lookup that may use the archive looks for "quarzel.qza" in the program's folder, then in the
// current folder; one that is damaged there is logged and left unused. Lookups search the
// folders first and the archive second, so a file on disk overrides its archived copy. Writing
// (save, append, del) always works on the folders. setArchiveHandling(0) hides the archive
// until it is switched on again.
//
// changeDirectory changes the process's working folder, so that code opening relative names
// by itself sees the same folder; entering a folder that exists only in the archive keeps the
// working folder at its deepest existing ancestor and remembers the rest. The working folder
// keeps the path it was entered by, links included, so that a linked folder beside the archive
// still lies in the archive's tree.
//
// Failures of load and size, and of openArchive, tmpName and getTempFolder, throw
// R_FileException with a message naming the file; the other calls return their failure value.
// Not thread-safe: one thread uses File at a time.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

class R_File {
public:
    enum Location : int { Nowhere = 0, InFolder = 1, InArchive = 2 };

    static R_File& instance();

    Location where(const char* name);
    bool exists(const char* name) { return where(name) != Nowhere; }
    bool isDirectory(const char* name);
    size_t size(const char* name);
    time_t timeStamp(const char* name);  // seconds since 1970 (UTC); 0 when not found

    // The whole file in a buffer of the runtime, given back with free(); the size through
    // `size` when asked. A file is read whole or not at all.
    void* load(const char* name, size_t* size = nullptr);
    // The whole file into the caller's buffer; throws when it holds more than `capacity` bytes.
    // Gives the number of bytes read.
    size_t load(void* buffer, const char* name, size_t capacity);
    static void free(void* buffer);

    // Non-zero on success. save replaces the file whole (R_ReplaceFile), so a failed save
    // leaves the old file as it was; both create missing folders.
    int save(const char* name, const void* data, size_t size);
    int append(const char* name, const void* data, size_t size);
    int del(const char* name);

    static uint32_t CRC32(const void* data, size_t size);  // standard reflected CRC-32

    // Folder for temporary files, private to the user (mode 0700), ending in '/':
    // $XDG_RUNTIME_DIR/quarzel, or quarzel-<uid> in $TMPDIR or /tmp when that is not set.
    std::string getTempFolder();
    // A new file in the temporary folder, created empty so that no other caller gets its name.
    // `pattern` holds exactly one integer conversion (%i, %d or %u with flags and width, as in
    // "shot%04i.bmp"); numbers count up from 0 to the first free name. It may name subfolders.
    std::string tmpName(const char* pattern);

    // Absolute name; the part that exists on disk in its real spelling.
    std::string getFullPathName(const char* name);
    int changeDirectory(const char* name);  // non-zero on success
    std::string getCurrentDirectory();

    // Names (without folder) of the files matching a pattern ('*' and '?' in its last part,
    // case ignored), from the folder and the archive, sorted by name without regard to case;
    // none (null) after the last. Valid until the next findFirst.
    const char* findFirst(const char* pattern);
    const char* findNext();

    int getArchiveHandling() const;
    void setArchiveHandling(int on);
    // Replaces the archive in use; throws (keeping none) when the file is not a sound archive.
    void openArchive(const char* path);
    void closeArchive();  // no archive until the next openArchive
    std::string getArchivePath();  // empty when none is in use

    // While a scope is open, what the folders answered to lookups (which entries exist and how
    // they are spelt, the working folder) is remembered rather than asked again: for a caller
    // that opens many files of folders nothing else changes meanwhile, such as a scene load.
    // Writes through File forget it at once, and so does the end of the outermost scope, so
    // that later lookups see the folders as they are then. Scopes nest.
    class LookupScope {
    public:
        LookupScope();
        ~LookupScope();
        LookupScope(const LookupScope&) = delete;
        LookupScope& operator=(const LookupScope&) = delete;
    };

    R_File(const R_File&) = delete;
    R_File& operator=(const R_File&) = delete;

private:
    R_File();
    ~R_File();
    struct State;
    State* m_state;
};

extern R_File* const File;
