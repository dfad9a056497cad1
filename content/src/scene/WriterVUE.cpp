/*
 * Renders frames as text lines ended by CR LF, one line per transform, light and camera. The
 * number helper puts a blank before each value, so fields can be appended directly after a name or
 * keyword.
 */
#include "WriterVUE.h"

#include <cstdio>

namespace {

void number(std::string& out, float value)
{
    char text[64];
    // Fixed notation never yields an exponent; 0.0000001 is written as 0.000000.
    std::snprintf(text, sizeof text, " %.6f", static_cast<double>(value));
    out += text;
}

void vector(std::string& out, const M_Vector3Template<float>& v)
{
    number(out, v.x);
    number(out, v.y);
    number(out, v.z);
}

} // namespace

std::string writeVUE(const std::vector<VueFrame>& frames, int firstFrame)
{
    std::string out = "VERSION 201\r\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        // Numbering follows the position in the list: with firstFrame 10, the third frame is 12.
        out += "frame " + std::to_string(firstFrame + static_cast<int>(i)) + "\r\n";
        const VueFrame& frame = frames[i];
        for (const VueTransform& t : frame.transforms) {
            out += "transform \"" + t.name + "\"";
            // The matrix goes out row by row, ahead of the position.
            for (const auto& row : t.rotation.row)
                vector(out, row);
            vector(out, t.position);
            out += "\r\n";
        }
        for (const VueLight& l : frame.lights) {
            out += "light \"" + l.name + "\"";
            vector(out, l.position);
            number(out, l.red);
            number(out, l.green);
            number(out, l.blue);
            out += "\r\n";
        }
        if (frame.hasCamera) {
            out += "camera";
            vector(out, frame.camera.position);
            vector(out, frame.camera.target);
            number(out, frame.camera.roll);
            number(out, frame.camera.lens);
            out += "\r\n";
        }
    }
    return out;
}
