/*
 * Forwards to a borrowed stream and derives the file name from the stored path.
 */
#include "afx/CArchive.h"

CArchive::CArchive(Archive& stream, Mode mode, std::string filePath)
    : m_stream(stream), m_mode(mode), m_filePath(std::move(filePath))
{
}

std::string CArchive::GetFileName() const
{
    const size_t cut = m_filePath.find_last_of("/\\");
    return cut == std::string::npos ? m_filePath : m_filePath.substr(cut + 1);
}
