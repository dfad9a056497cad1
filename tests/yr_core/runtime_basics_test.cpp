/*
 * Pins down the small services other code builds on: checksum, exceptions, counted memory, text
 * formatting and random numbers. Exceptions are thrown as pointers to an instance shared per
 * class, so the tests compare addresses as well as messages. Memory checks measure against the
 * count at their start, and random checks reseed first, because both work on state that outlives a
 * single call.
 */
#include "yr_core/R_Allocation.h"
#include "yr_core/R_Crc32.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_Memory.h"
#include "yr_core/R_Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>

TEST(Crc32, StandardCheckValueAndContinuation)
{
    const char* text = "123456789";
    EXPECT_EQ(R_crc32(text, 9), 0xCBF43926u);
    // The result of the first 4 bytes goes in as the start value for the other 5, and the sum must
    // equal the one taken in a single pass.
    EXPECT_EQ(R_crc32(text + 4, 5, R_crc32(text, 4)), 0xCBF43926u);
    EXPECT_EQ(R_crc32(nullptr, 0), 0u);
}

TEST(Exceptions, RaisedWithTheirFormattedMessageAsPointerToOneStaticInstance)
{
    const R_Exception* first = nullptr;
    try {
        R_raise<R_FileException>("Could not open %s (%d, %.1f%%)", "a.txt", 2, 12.5);
    } catch (R_Exception* caught) {
        // The pointer stays valid after the handler because the instance is static, and for the
        // same reason a handler must not delete it.
        first = caught;
        EXPECT_STREQ(caught->getErrorMessage(), "Could not open a.txt (2, 12.5%)");
        EXPECT_NE(dynamic_cast<R_FileException*>(caught), nullptr);
    }
    try {
        R_raise<R_FileException>("second");
    } catch (R_Exception* caught) {
        EXPECT_EQ(caught, first) << "one function-static instance per class";
        // The second raise has overwritten the first message in the same object. Code that needs
        // the text later must copy it before that class is raised again.
        EXPECT_STREQ(caught->getErrorMessage(), "second");
    }
    // A message longer than any fixed buffer, on the plain class.
    try {
        R_raise("%s|", std::string(5000, 'x').c_str());
    } catch (R_Exception* caught) {
        EXPECT_EQ(typeid(*caught), typeid(R_Exception));
        // 5000 characters plus the closing bar. The exact count shows that the end was not cut
        // off.
        EXPECT_EQ(std::strlen(caught->getErrorMessage()), 5001u);
    }
}

TEST(Exceptions, RunningOutOfMemoryIsTheOneAllocationError)
{
    struct Greedy {
        Greedy() { throw std::bad_alloc(); }
    };
    // Three ways to run out: the direct call, a callable that throws bad_alloc, and a constructor
    // that throws it. Each must end in the same exception object.
    const std::function<void()> failures[] = {
        [] { throwOutOfMemory(); },
        [] { orOutOfMemory([]() -> int { throw std::bad_alloc(); }); },
        [] { newOrThrow<Greedy>(); },
    };
    const R_Exception* instance = nullptr;
    for (const auto& fail : failures) {
        try {
            fail();
            // Reached only when fail returns normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "nothing thrown";
        } catch (R_Exception* caught) {
            EXPECT_NE(dynamic_cast<R_MemoryException_Allocation*>(caught), nullptr);
            EXPECT_NE(dynamic_cast<R_MemoryException*>(caught), nullptr);
            EXPECT_STREQ(caught->getErrorMessage(), "Out of system memory resources");
            EXPECT_TRUE(instance == nullptr || caught == instance);
            instance = caught;
        }
    }
    EXPECT_EQ(orOutOfMemory([] { return 7; }), 7);
    // Arguments are passed on to the constructor, here std::string(3, 'z').
    std::unique_ptr<std::string> made(newOrThrow<std::string>(3, 'z'));
    EXPECT_EQ(*made, "zzz");
}

TEST(Exceptions, FixedMessagesAndCopies)
{
    EXPECT_STREQ(R_MemoryException_Allocation().getErrorMessage(), "Out of system memory resources");
    EXPECT_STREQ(R_CPUException_NoCaps().getErrorMessage(),
                 "Processor has no capabilities to use these optimizations");
    R_Exception a;
    a.setError("%s", std::string(5000, 'x').c_str());
    R_Exception b = a;
    EXPECT_EQ(std::strlen(b.getErrorMessage()), 5000u);
    R_FileException c;
    c.setError("old");
    // The message moves between different exception classes, while the receiver keeps its own type
    // and returns itself.
    EXPECT_EQ(&c.assignException(a), &c);
    EXPECT_STREQ(c.getErrorMessage(), a.getErrorMessage());
}

TEST(Memory, AllocationFailureThrowsAndAccountingBalances)
{
    // Other live blocks may already be counted, so only differences from this value are checked.
    const size_t before = R_Memory::bytesInUse();
    void* block = R_Memory::allocate(100);
    std::memset(block, 0xAB, 100);
    // Takes the old size and the new one. The first 100 bytes are carried over, and the old
    // pointer must not be used afterwards.
    block = R_REALLOCATE_implementation(block, 100, 300);
    EXPECT_EQ(static_cast<unsigned char*>(block)[99], 0xAB);
    EXPECT_EQ(R_Memory::bytesInUse(), before + 300);
    R_Memory::release(block);
    EXPECT_EQ(R_Memory::bytesInUse(), before);

    // Adding even a few bytes of bookkeeping to this size would wrap to a small number, so a
    // request this large has to be refused before any such sum is trusted.
    EXPECT_THROW(R_Memory::allocate(SIZE_MAX - 4), R_Exception*);
}

TEST(Str, FormatsIntoOneTemporaryText)
{
    EXPECT_STREQ(R_STR("%s-%04i", "shot", 7), "shot-0007");
}

TEST(Random, FifteenBitSequenceIsReproducible)
{
    R_Random::srand(1);
    const int a = R_Random::rand();
    const int b = R_Random::rand();
    // Fixed numbers, not just repeatability: a different generator would also repeat itself after
    // reseeding but would change every sequence that depends on a seed.
    EXPECT_EQ(a, 41);
    EXPECT_EQ(b, 18467);
    R_Random::srand(1);
    EXPECT_EQ(R_Random::rand(), a);
    R_Random::srand(12345);
    for (int i = 0; i < 1000; ++i) {
        const int v = R_Random::rand();
        ASSERT_GE(v, 0);
        // Max itself is a possible result, so the range is closed at both ends.
        ASSERT_LE(v, R_Random::Max);
    }
}
