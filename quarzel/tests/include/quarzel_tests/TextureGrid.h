#pragma once
// The floor of the texture speed test: a flat mesh of square cells covering the unit square of
// its own x-y plane, one quadrilateral per cell, each cell to be given a material of its own.
// The last row holds `empty` cells fewer and is centred.

#include "qe_core/P_Mesh.h"

#include <memory>
#include <vector>

class P_Material;

class TextureGrid : public P_Mesh {
public:
    // Every cell starts with the grid's own solid white material.
    TextureGrid(unsigned columns, unsigned rows, unsigned empty);
    ~TextureGrid() override;

    const char* getObjectType() const override;

    // The cell's polygon and corners get the material and the texture once across the cell.
    // R_Exception for a cell the grid does not have.
    void setCellMaterial(P_Material* material, unsigned column, unsigned row);

    unsigned getColumns() const { return m_columns; }
    unsigned getRows() const { return m_rows; }
    unsigned getCellCount() const { return static_cast<unsigned>(m_cells.size()); }

private:
    std::unique_ptr<P_Material> m_material;
    unsigned m_columns;
    unsigned m_rows;
    std::vector<P_PolygonBuffer::Polygon*> m_cells;
};
