#include "math_plain_loops.h"

#include <cmath>
#include <limits>

// Each loop takes its arrays as restrict pointers, so the compiler needs no overlap checks.
// QZ_PLAIN_LOOPS names the table this build of the source fills (plain::native or plain::sse2).
namespace plain {
namespace {
void transform3(float* __restrict dx, float* __restrict dy, float* __restrict dz, const float* __restrict x,
                const float* __restrict y, const float* __restrict z, const float* __restrict m, int n)
{
    for (int i = 0; i < n; ++i) {
        dx[i] = x[i] * m[0] + y[i] * m[3] + z[i] * m[6] + m[9];
        dy[i] = x[i] * m[1] + y[i] * m[4] + z[i] * m[7] + m[10];
        dz[i] = x[i] * m[2] + y[i] * m[5] + z[i] * m[8] + m[11];
    }
}

void transform4(float* __restrict dx, float* __restrict dy, float* __restrict dz, float* __restrict dw,
                const float* __restrict x, const float* __restrict y, const float* __restrict z,
                const float* __restrict w, const float* __restrict m, int n)
{
    for (int i = 0; i < n; ++i) {
        dx[i] = x[i] * m[0] + y[i] * m[4] + z[i] * m[8] + w[i] * m[12];
        dy[i] = x[i] * m[1] + y[i] * m[5] + z[i] * m[9] + w[i] * m[13];
        dz[i] = x[i] * m[2] + y[i] * m[6] + z[i] * m[10] + w[i] * m[14];
        dw[i] = x[i] * m[3] + y[i] * m[7] + z[i] * m[11] + w[i] * m[15];
    }
}

// The length is chosen before the division (a length of zero, or not a number, becomes an
// infinite one, so the factor is 0): a division under a condition would keep the loop scalar.
void normalize3(float* __restrict dx, float* __restrict dy, float* __restrict dz, const float* __restrict x,
                const float* __restrict y, const float* __restrict z, int n)
{
    for (int i = 0; i < n; ++i) {
        const float s = x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
        const float f = 1.0f / std::sqrt(s > 0.0f ? s : std::numeric_limits<float>::infinity());
        dx[i] = x[i] * f;
        dy[i] = y[i] * f;
        dz[i] = z[i] * f;
    }
}

void dot3(float* __restrict dst, const float* __restrict ax, const float* __restrict ay, const float* __restrict az,
          const float* __restrict bx, const float* __restrict by, const float* __restrict bz, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = ax[i] * bx[i] + (ay[i] * by[i] + az[i] * bz[i]);
}

void transform(Vec3Arrays dst, Vec3Arrays src, const float* m, int n)
{
    transform3(dst.x, dst.y, dst.z, src.x, src.y, src.z, m, n);
}

void transform(Vec4Arrays dst, Vec4Arrays src, const float* m, int n)
{
    transform4(dst.x, dst.y, dst.z, dst.w, src.x, src.y, src.z, src.w, m, n);
}

void normalize(Vec3Arrays dst, Vec3Arrays src, int n)
{
    normalize3(dst.x, dst.y, dst.z, src.x, src.y, src.z, n);
}

void dot(float* dst, Vec3Arrays a, Vec3Arrays b, int n)
{
    dot3(dst, a.x, a.y, a.z, b.x, b.y, b.z, n);
}

void add(float* __restrict dst, const float* __restrict a, const float* __restrict b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
}

void multiply(float* __restrict dst, const float* __restrict a, const float* __restrict b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
}
}

const Loops QZ_PLAIN_LOOPS = {transform, transform, normalize, dot, add, multiply};
}
