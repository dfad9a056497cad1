/*
 * Rebuilds a test's output folder from nothing, then points the program's global File at it.
 */
#include "BumpFolder.h"

#include "yr_core/R_File.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string useBumpFolder(const std::string& name, const std::string& parameters)
{
    const fs::path folder = fs::path(QZ_BUMP_OUT) / name;
    const fs::path data = folder / "data" / "bumpmap";
    // What an earlier run left must go first: copy_file fails when its target already exists.
    fs::remove_all(folder);
    fs::create_directories(data);
    fs::copy_file(fs::path(QZ_DIST_DIR) / "quarzel.qza", folder / "quarzel.qza");
    if (!parameters.empty())
        std::ofstream(data / "bumpmap.txt") << parameters;
    File->openArchive((folder / "quarzel.qza").c_str());
    File->changeDirectory(folder.c_str());
    return data.string();
}
