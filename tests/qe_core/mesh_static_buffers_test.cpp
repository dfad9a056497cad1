#include "qe_core/P_StaticBuffers.h"

#include <gtest/gtest.h>

#include <vector>

// Clipping asks for texture coordinates batch after batch; everything handed out must stay
// put until the batch is drawn, however much more is asked for meanwhile.
TEST(StaticBuffers, RequestsStayValidUntilReset)
{
    P_StaticBuffers::reset();
    std::vector<P_VertexBuffer::UV*> requests;
    for (int i = 0; i < 3000; ++i) {
        P_VertexBuffer::UV* uv = P_StaticBuffers::requestUV(1 + i % 8);
        for (int k = 0; k < 1 + i % 8; ++k)
            uv[k] = P_VertexBuffer::UV(static_cast<float>(i), static_cast<float>(k));
        requests.push_back(uv);
    }
    P_VertexBuffer::UV* large = P_StaticBuffers::requestUV(10000);
    large[9999] = P_VertexBuffer::UV(1, 2);
    for (int i = 0; i < 3000; ++i)
        for (int k = 0; k < 1 + i % 8; ++k) {
            ASSERT_EQ(requests[i][k].u, static_cast<float>(i));
            ASSERT_EQ(requests[i][k].v, static_cast<float>(k));
        }
    EXPECT_GE(P_StaticBuffers::getUVCount(), 3000 + 10000);

    // After a reset the storage is served again from the start.
    P_StaticBuffers::reset();
    EXPECT_EQ(P_StaticBuffers::getUVCount(), 0);
    EXPECT_EQ(P_StaticBuffers::requestUV(4), requests[0]);
    EXPECT_NE(P_StaticBuffers::requestUV(0), nullptr);
}
