#pragma once
// A colour in floats on the 0..255 scale, in the order red, green, blue, alpha. Pipelines step
// through arrays of these 16 bytes at a time, so the layout is fixed.

struct G_FColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    G_FColor() = default;
    G_FColor(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    G_FColor& operator+=(const G_FColor& other)
    {
        r += other.r;
        g += other.g;
        b += other.b;
        a += other.a;
        return *this;
    }

    G_FColor& operator*=(float factor)
    {
        r *= factor;
        g *= factor;
        b *= factor;
        a *= factor;
        return *this;
    }

    bool operator==(const G_FColor&) const = default;
};

static_assert(sizeof(G_FColor) == 16);
