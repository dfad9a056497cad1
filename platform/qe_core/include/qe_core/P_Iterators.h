#pragma once
// Walks over the vertices and polygons of an object's source data.

#include "qe_core/P_SourceData.h"

class P_VertexIterator {
public:
    P_VertexIterator() = default;
    P_VertexIterator(P_VertexBuffer* buffer, int vertex) : m_buffer(buffer), m_vertex(vertex) {}

    bool isValid() const { return m_buffer && m_vertex != P_VertexBuffer::NONE; }
    int getIndex() const { return m_vertex; }
    P_VertexBuffer::Vertex& operator*() const { return m_buffer->m_pVertex[m_vertex]; }
    P_VertexBuffer::Vertex* operator->() const { return &m_buffer->m_pVertex[m_vertex]; }

    // Moves to the next vertex of the object.
    P_VertexIterator& operator++()
    {
        m_vertex = m_buffer->m_pNext[m_vertex];
        return *this;
    }
    // Returns the present vertex index and moves on.
    int operator++(int)
    {
        const int present = m_vertex;
        ++*this;
        return present;
    }

private:
    P_VertexBuffer* m_buffer = nullptr;
    int m_vertex = P_VertexBuffer::NONE;
};

class P_PolygonIterator {
public:
    P_PolygonIterator() = default;
    explicit P_PolygonIterator(P_PolygonBuffer::Polygon* polygon) : m_polygon(polygon) {}

    bool isValid() const { return m_polygon != nullptr; }
    P_PolygonBuffer::Polygon* get() const { return m_polygon; }
    P_PolygonBuffer::Polygon* operator->() const { return m_polygon; }
    // The engine vertex at a corner.
    int getVertex(int corner) const { return m_polygon->vertices[corner]; }

    // Follows the polygon chain.
    P_PolygonIterator& operator++()
    {
        m_polygon = m_polygon->next;
        return *this;
    }

private:
    P_PolygonBuffer::Polygon* m_polygon = nullptr;
};
