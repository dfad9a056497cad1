/*
 * Replaces any file at the path, queues the entries with fixed settings and leaves the actual
 * writing to zip_close, so a write error may show only at the end. Failed libzip calls surface as
 * a std::runtime_error that starts with the path.
 */
#include "DataArchive.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

#include <zip.h>

namespace {

// 1999-06-01 12:00:00. libzip turns it into a DOS time through the local time zone, so the
// generator runs with TZ=UTC (see main).
constexpr time_t ENTRY_TIME = 928238400;
// Unix regular file, rw-r--r--.
constexpr zip_uint32_t ENTRY_ATTRIBUTES = 0100644u << 16;

[[noreturn]] void fail(const std::string& path, const char* what, zip_error_t* error)
{
    throw std::runtime_error(path + ": " + what + ": " + zip_error_strerror(error));
}

} // namespace

void writeDataArchive(const std::string& path, const std::vector<ArchiveEntry>& entries)
{
    std::remove(path.c_str());
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        fail(path, "cannot create", &error);
    }
    for (const ArchiveEntry& entry : entries) {
        // The final 0 means libzip neither copies nor frees the bytes. It reads them during
        // zip_close, so the entries must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        if (!source)
            fail(path, "cannot add", zip_get_error(archive));
        // No overwrite flag is given, so a name that occurs twice fails here.
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds.
            zip_source_free(source);
            fail(path, "cannot add", zip_get_error(archive));
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, i, ZIP_CM_STORE, 0) != 0
            || zip_file_set_mtime(archive, i, ENTRY_TIME, 0) != 0
            || zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, ENTRY_ATTRIBUTES) != 0)
            fail(path, "cannot set entry attributes", zip_get_error(archive));
    }
    if (zip_close(archive) != 0) {
        zip_error_t* error = zip_get_error(archive);
        // The error belongs to the archive, so its text is copied before zip_discard frees it.
        const std::string message = path + ": cannot write: " + zip_error_strerror(error);
        zip_discard(archive);
        throw std::runtime_error(message);
    }
}
