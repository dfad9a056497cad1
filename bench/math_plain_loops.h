#pragma once
// The SSE driver's kernels as plain loops over plain arrays (one float array per vector
// component, none overlapping another), built twice from one source: with the compiler's
// strongest options for the building machine (-O3 -march=native -fno-math-errno), the
// compiler's best, which a hand-written kernel has to match; and with the same options but the
// SSE2 every x86-64 processor has, the instruction set the plug-in itself may use.

namespace plain {
// One plain float array per component.
struct Vec3Arrays {
    float *x, *y, *z;
};
struct Vec4Arrays {
    float *x, *y, *z, *w;
};

struct Loops {
    // m holds the matrix row after row (for the 4x3 matrix the rows of its 3x3 part, then the
    // translation).
    void (*transform3)(Vec3Arrays dst, Vec3Arrays src, const float* m, int n);
    void (*transform4)(Vec4Arrays dst, Vec4Arrays src, const float* m, int n);
    // A vector of length zero becomes the zero vector.
    void (*normalize_0)(Vec3Arrays dst, Vec3Arrays src, int n);
    void (*dotProduct)(float* dst, Vec3Arrays a, Vec3Arrays b, int n);
    void (*add)(float* dst, const float* a, const float* b, int n);
    void (*multiply)(float* dst, const float* a, const float* b, int n);
};

extern const Loops native, sse2;
}
