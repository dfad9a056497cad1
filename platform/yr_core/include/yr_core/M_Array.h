#pragma once
// Float arrays in the layout the math drivers work on (R_CPUDriver.h).
//
// Blocked layout with granularity g: a vector array is a run of blocks of g vectors; inside a
// block come the g x components, then the g y components, then z, then w. Vector k lies in
// block k / g at lane k % g. With g = 1 this is plain x, y, z, x, y, z; with g = 4 a
// three-component array reads x0 x1 x2 x3 y0 y1 y2 y3 z0 z1 z2 z3 x4 ... A scalar array is
// plain, one float per element.
//
// An array takes g and the alignment from the active math driver when it is created or
// resized (g 1 and 16 bytes while none is active), and is padded to whole blocks, the padding
// zeroed. An array laid out for one driver must not be handed to a driver of another g:
// after switching drivers, setSize re-lays an array out for the new one.

#include "yr_core/M_Vector.h"

#include <cstddef>

// Float number of component `component` of vector `index` in a blocked array.
constexpr int M_blockedIndex(int index, int component, int components, int granularity)
{
    return (index / granularity) * granularity * components + component * granularity + index % granularity;
}

// The components of the float vector types, in storage order.
template <class V>
struct M_VectorComponents;

template <>
struct M_VectorComponents<M_Vector2Template<float>> {
    using V = M_Vector2Template<float>;
    static constexpr int count = 2;
    static constexpr float V::*member[count] = {&V::x, &V::y};
};

template <>
struct M_VectorComponents<M_Vector3Template<float>> {
    using V = M_Vector3Template<float>;
    static constexpr int count = 3;
    static constexpr float V::*member[count] = {&V::x, &V::y, &V::z};
};

template <>
struct M_VectorComponents<M_Vector4Template<float>> {
    using V = M_Vector4Template<float>;
    static constexpr int count = 4;
    static constexpr float V::*member[count] = {&V::x, &V::y, &V::z, &V::w};
};

// Storage shared by the array types. Allocation failures throw R_MemoryException_Allocation,
// as does a negative size or one whose storage exceeds what an int float count can address.
class M_FloatArray {
public:
    int getCurrentSize() const { return m_size; }  // scalars or vectors held
    float* getMemory() { return m_memory; }        // null while the array is empty
    const float* getMemory() const { return m_memory; }
    int getGranularity() const { return m_granularity; }
    int getAlignment() const { return m_alignment; }  // bytes
    int getFloatCount() const { return m_floats; }    // floats allocated, padding included

    // Lays the array out for the active driver, keeping the first min(old, new) elements.
    void setSize(int size);

protected:
    M_FloatArray(int components, int size);
    M_FloatArray(const M_FloatArray& other);
    M_FloatArray(M_FloatArray&& other) noexcept;
    M_FloatArray& operator=(const M_FloatArray& other);
    M_FloatArray& operator=(M_FloatArray&& other) noexcept;
    ~M_FloatArray();

    int floatIndex(int index, int component) const
    {
        return M_blockedIndex(index, component, m_components, m_granularity);
    }

private:
    void swap(M_FloatArray& other) noexcept;

    int m_components;
    int m_size = 0;
    int m_granularity = 1;
    int m_alignment = 16;
    int m_floats = 0;
    void* m_block = nullptr;  // from R_Memory::allocate; m_memory lies aligned inside it
    float* m_memory = nullptr;
};

class M_ScalarArray : public M_FloatArray {
public:
    explicit M_ScalarArray(int size = 0) : M_FloatArray(1, size) {}

    float get(int index) const { return getMemory()[index]; }
    void set(int index, float value) { getMemory()[index] = value; }
};

template <class V>
class M_VectorArray : public M_FloatArray {
public:
    using Vector = V;
    static constexpr int Components = M_VectorComponents<V>::count;

    explicit M_VectorArray(int size = 0) : M_FloatArray(Components, size) {}

    // index must lie below getCurrentSize(); it is not checked.
    void get(V& v, int index) const
    {
        for (int c = 0; c < Components; ++c)
            v.*M_VectorComponents<V>::member[c] = getMemory()[floatIndex(index, c)];
    }
    V get(int index) const
    {
        V v;
        get(v, index);
        return v;
    }
    void set(int index, const V& v)
    {
        for (int c = 0; c < Components; ++c)
            getMemory()[floatIndex(index, c)] = v.*M_VectorComponents<V>::member[c];
    }
};

class M_Vector2Array : public M_VectorArray<M_Vector2Template<float>> {
public:
    using M_VectorArray::M_VectorArray;
};

class M_Vector3Array : public M_VectorArray<M_Vector3Template<float>> {
public:
    using M_VectorArray::M_VectorArray;
};

class M_Vector4Array : public M_VectorArray<M_Vector4Template<float>> {
public:
    using M_VectorArray::M_VectorArray;
};
