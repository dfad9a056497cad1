#pragma once
// Errors of the keyframe library. Each is thrown the runtime's way (R_throw: a pointer to a
// function-static copy); the helpers below build the message and throw.

#include <yr_core/R_Exception.h>

#include <cstddef>

namespace KF {

class KF_Exception : public R_Exception {
public:
    ~KF_Exception() override;
};

// A key of a .kf or material script with a value outside its list.
class KF_Exception_InvalidScriptParameter : public KF_Exception {
public:
    ~KF_Exception_InvalidScriptParameter() override;
};

// Files that do not fit together (keyframe objects without meshes, mismatching skins, faces
// the scene library does not map).
class KF_Exception_InvalidGeometry : public KF_Exception {
public:
    ~KF_Exception_InvalidGeometry() override;
};

// A malformed .3ds, .skd or .qzs file.
class KF_Exception_InvalidFileFormat : public KF_Exception {
public:
    ~KF_Exception_InvalidFileFormat() override;
};

// A VUE keyframe file that cannot be read.
class KF_VUELoaderException : public R_Exception {
public:
    ~KF_VUELoaderException() override;
};

// "KF: Invalid parameter in <nesting>: <message>"
[[noreturn]] void throwInvalidParameter(const char* nesting, const char* message);
// "KF: Invalid Geometry: <message>"
[[noreturn]] void throwInvalidGeometry(const char* message);
// "KF: Invalid file format in <file> at 0x<offset>: <reason>"; the reason is printf-style.
[[noreturn]] void throwInvalidFileFormat(const char* file, size_t offset, const char* reason, ...)
    __attribute__((format(printf, 3, 4)));
// "VUE Loader: <message>"; printf-style.
[[noreturn]] void throwVUELoader(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace KF

R_THROW_EXTERN(KF::KF_Exception_InvalidScriptParameter);
R_THROW_EXTERN(KF::KF_Exception_InvalidGeometry);
R_THROW_EXTERN(KF::KF_Exception_InvalidFileFormat);
R_THROW_EXTERN(KF::KF_VUELoaderException);
