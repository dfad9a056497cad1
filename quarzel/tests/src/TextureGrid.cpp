/*
 * Tiles the unit square around the origin with separate quads, each of which can take its own
 * material. The constructor creates the cells row by row from the top with four vertices apiece,
 * and setCellMaterial turns a column and row back into those vertex numbers. Both must keep the
 * same order.
 */
#include "quarzel_tests/TextureGrid.h"

#include "qe_core/P_Material.h"
#include "yr_core/R_Exception.h"

TextureGrid::TextureGrid(unsigned columns, unsigned rows, unsigned empty)
    : P_Mesh(static_cast<int>(rows * columns - empty), static_cast<int>(4 * (rows * columns - empty)), 4),
      m_material(std::make_unique<P_Material>()), m_columns(columns), m_rows(rows)
{
    // A plain white material owned by the grid covers the cells until setCellMaterial replaces it.
    m_material->init(0, 0, 1);
    m_material->addSolidLayer(0, P_Material::BLEND_COPY);
    m_material->setSolid(0, G_Color(255, 255, 255, 255));
    m_material->validate();

    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    const float w = 1.0f / static_cast<float>(columns), h = 1.0f / static_cast<float>(rows);
    float y = 0.5f;
    for (unsigned row = 0; row < rows; ++row) {
        const bool last = row + 1 == rows;
        // The last row alone gives up the empty cells, so empty must not exceed columns.
        const unsigned cells = last ? columns - empty : columns;
        // Half the missing width is added on the left to centre the short row: 3 columns with 1
        // empty start at 1/3 * 0.5 - 0.5 = -0.333.
        float x = last ? static_cast<float>(empty) * w * 0.5f - 0.5f : -0.5f;
        for (unsigned cell = 0; cell < cells; ++cell) {
            const int first = allocateVertex(4);
            const float corners[4][2] = {{x, y}, {x + w, y}, {x, y - h}, {x + w, y - h}};
            for (int k = 0; k < 4; ++k) {
                vertices.getVertexStructure(first + k).position = M_Vector3Template<float>(corners[k][0], corners[k][1], 0.0f);
                vertices.setMaterial(first + k, m_material.get());
            }
            // Upper left, upper right, lower right, lower left.
            P_PolygonBuffer::Polygon* polygon = allocatePolygon(4, m_material.get(), 1);
            const int order[4] = {0, 1, 3, 2};
            for (int k = 0; k < 4; ++k)
                polygon->vertices[k] = first + order[k];
            m_cells.push_back(polygon);
            x += w;
        }
        y -= h;
    }
    getSourceData()->calculateNormals();
    getSourceData()->freeLocalMappings();
    calculateBoundingVolumes();
}

TextureGrid::~TextureGrid() = default;

const char* TextureGrid::getObjectType() const
{
    return "Texture Grid";
}

void TextureGrid::setCellMaterial(P_Material* material, unsigned column, unsigned row)
{
    const size_t cell = size_t{column} + size_t{row} * m_columns;
    // The column is tested by itself, since column 3 of a 3-column grid would otherwise hit the
    // first cell of the next row. The size test catches rows too far down and the empty places of
    // the last row.
    if (column >= m_columns || cell >= m_cells.size()) {
        R_raise("The texture grid has no cell at column %u, row %u", column, row);
    }
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    const float coordinates[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    // Cell 5 owns vertices 20 to 23.
    const int first = static_cast<int>(4 * cell);
    for (int k = 0; k < 4; ++k) {
        vertices.setMaterial(first + k, material);
        vertices.setUV(first + k, 0, P_VertexBuffer::UV(coordinates[k][0], coordinates[k][1]));
    }
    m_cells[cell]->material = material;
}
