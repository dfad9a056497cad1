#pragma once
// Products and inverses of 4x3 transforms (row vectors): the engine chains object, container
// and camera transforms with these.

#include "yr_core/M_Matrix.h"

// The transform that applies a, then b: rotation a.R x b.R, translation a.T x b.R + b.T.
inline M_Matrix4x3Template<float> P_multiply(const M_Matrix4x3Template<float>& a, const M_Matrix4x3Template<float>& b)
{
    M_Matrix4x3Template<float> product = b;
    for (int i = 0; i < 3; ++i)
        product.row[i] = M_Matrix3Template<float>::transform(a.row[i], b.row);
    product.translation = transformPoint(a.translation, b);
    return product;
}

// The transform that undoes m. A singular rotation part gives infinities or not-a-numbers.
inline M_Matrix4x3Template<float> P_invert(const M_Matrix4x3Template<float>& m)
{
    M_Matrix3Template<float> rotation(m.row[0], m.row[1], m.row[2]);
    rotation.invert();
    M_Matrix4x3Template<float> inverse = m;
    for (int i = 0; i < 3; ++i)
        inverse.row[i] = rotation.row[i];
    inverse.translation = M_Matrix3Template<float>::transform(m.translation, rotation.row) * -1.0f;
    return inverse;
}
