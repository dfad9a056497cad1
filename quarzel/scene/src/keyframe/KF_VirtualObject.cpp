/*
 * Gives keyframe objects small shared helpers: appending a file extension, and wrapping frame
 * times and indexes into the range from 0 up to, but not including, count.
 */
#include "scene/keyframe/KF_VirtualObject.h"

#include <cmath>
#include <cstring>

namespace KF {

KF_VirtualObject::~KF_VirtualObject() = default;

const char* KF_VirtualObject::getObjectType() const
{
    return "KF_VirtualObject";
}

int KF_VirtualObject::executeAlways()
{
    return 1;
}

void KF_VirtualObject::ensureExtension(std::string& name, const char* ext)
{
    const size_t length = std::strlen(ext);
    if (name.size() < length || name.compare(name.size() - length, length, ext) != 0)
        name += ext;
}

float wrapFrameTime(float frame, float count)
{
    if (frame >= 0)
        return std::fmod(frame, count);
    // With 10 frames, -1 gives 9. At -10, or when rounding swallows a tiny negative, f equals
    // count and becomes 0.
    const float f = count - std::fmod(-frame, count);
    return f == count ? 0.0f : f;
}

int wrapFrameIndex(int frame, int count)
{
    if (frame >= 0)
        return frame % count;
    // Widened to 64 bits because the lowest int has no positive counterpart.
    const int r = static_cast<int>((-static_cast<int64_t>(frame)) % count);
    return r == 0 ? 0 : count - r;
}

} // namespace KF
