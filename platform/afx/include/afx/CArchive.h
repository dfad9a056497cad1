#pragma once
// The framework's archive: a stream (a file, memory) with its direction and the path of the
// file it belongs to. It is itself an Archive, so the project and template codec reads and
// writes through it directly.

#include "afx/AfxTypes.h"
#include "yr_core/Archive.h"

#include <string>

class CArchive final : public Archive {
public:
    enum Mode { load = 1, store = 2 };

    // The stream must outlive the archive. filePath is what GetFilePath reports ("" for memory).
    CArchive(Archive& stream, Mode mode, std::string filePath);

    BOOL IsLoading() const { return m_mode == load; }
    BOOL IsStoring() const { return m_mode == store; }
    const std::string& GetFilePath() const { return m_filePath; }
    // The file name without its folder ('/' or '\' separate folders).
    std::string GetFileName() const;

    size_t Read(void* buffer, size_t count) override { return m_stream.Read(buffer, count); }
    void Write(const void* data, size_t count) override { m_stream.Write(data, count); }
    uint64_t GetLength() const override { return m_stream.GetLength(); }
    uint64_t GetPosition() const override { return m_stream.GetPosition(); }
    void Seek(uint64_t position) override { m_stream.Seek(position); }

private:
    Archive& m_stream;
    Mode m_mode;
    std::string m_filePath;
};
