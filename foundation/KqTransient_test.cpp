// The allocator, the global allocation operators and counted bodies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "foundation/KqReferenceCounted.h"
#include "foundation/KqTransient.h"

// Sanitizer runtimes abort on a refused allocation unless told to return null as the system
// allocator does; these tests need the refusal.
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime finds this function by its exact unmangled name, hence the C linkage.
    return "allocator_may_return_null=1";
}

namespace {

// A system allocator that refuses requests of one chosen size and serves all others.
constexpr size_t kRefused = 777777;
// Two sizes are refused, 777777 and 100. Other requests still reach malloc, so the test framework
// can allocate while the refusal is in force, and free accepts the blocks.
void* RefusingMalloc(size_t n) {
    return n == kRefused || n == 100 ? nullptr : std::malloc(n);
}

// Refusal lasts for one scope. The destructor puts the previous allocator back even when an
// exception leaves the scope.
struct RefusingAllocator {
    RefusingAllocator() { old = KqTransient::setSystemAllocator(&RefusingMalloc); }
    ~RefusingAllocator() { KqTransient::setSystemAllocator(old); }
    KqTransient::SystemAllocator old;
};

TEST(KqTransientTest, ZeroBytesGiveDistinctBlocks) {
    void* a = KqTransient::allocate(0);
    // Both blocks must be alive when they are compared; after a release the same address could be
    // handed out again.
    void* b = KqTransient::allocate(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    KqTransient::deallocate(a);
    KqTransient::deallocate(b);
    KqTransient::deallocate(nullptr);
}

TEST(KqTransientTest, RefusedRequestPrintsTheMallocErrorLine) {
    testing::internal::CaptureStdout();
    void* p;
    {
        RefusingAllocator refuse;
        p = KqTransient::allocate(100);
    }
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Malloc error: failed to allocate 100 byte(s)\n");
}

TEST(KqTransientTest, GlobalNewThrowsAfterTheMessageAndNothrowReturnsNull) {
    testing::internal::CaptureStdout();
    bool threw = false;
    // A non-null start value shows that the null checked below was stored by the nothrow new.
    char* viaNothrow = reinterpret_cast<char*>(1);
    {
        RefusingAllocator refuse;
        try {
            // The refused call throws before the delete below is reached.
            void* p = ::operator new[](kRefused); // a call, which the compiler may not elide
            ::operator delete[](p);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        viaNothrow = new (std::nothrow) char[kRefused];
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(viaNothrow, nullptr);
    // One line for each of the two refused requests: neither form of new asks a second time before
    // it gives up.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Malloc error: failed to allocate 777777 byte(s)\nMalloc error: failed to allocate "
              "777777 byte(s)\n");
    // The real system refusing a request that cannot be met behaves the same way.
    testing::internal::CaptureStdout();
    // The real allocator is back here. 2^62 bytes exceed what the address space can hold, so the
    // refusal does not depend on the machine's memory.
    EXPECT_THROW(::operator delete(::operator new(size_t(1) << 62)), std::bad_alloc);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Malloc error: failed to allocate"),
              std::string::npos);
}

TEST(KqTransientTest, AlignedNewAndMultiples) {
    // An alignment of 256 is above what plain operator new guarantees, so this new expression
    // selects the overload that takes an alignment.
    struct alignas(256) Wide {
        char c[256];
    };
    auto* w = new Wide();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 256, 0u);
    delete w;
    // 4097 / 4096 * 4096 gives 4096, which differs from 4097, so one more unit is added. Exact
    // multiples, 0 included, stay as they are.
    EXPECT_EQ(KqTransient::multiple(4097, 4096), 8192u);
    EXPECT_EQ(KqTransient::multiple(4096, 4096), 4096u);
    EXPECT_EQ(KqTransient::multiple(0, 4096), 0u);
}

TEST(KqTransientTest, GuardedStackLayout) {
    const size_t page = size_t(getpagesize());
    // The sizes straddle a page boundary: the first two get one usable page, the third gets two.
    for (size_t request : {size_t(1), page, page + 1}) {
        auto* top = static_cast<uint8_t*>(KqTransient::allocateStack(request));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(top + 1) % page, 0u)
            << "the upper guard page starts past the top";
        size_t usable = KqTransient::multiple(request, page);
        // Every usable byte is writable.
        top[0] = 1;
        // This is the lowest usable byte: top[-4095] for one page of 4096. The cast comes before
        // the minus because negating an unsigned size would wrap.
        top[-long(usable) + 1] = 2;
        KqTransient::deallocateStack(top);
    }
}

TEST(KqTransientDeathTest, GuardPagesStopOverruns) {
    // Volatile keeps the compiler from dropping the stray stores below, which have no other
    // visible effect.
    auto* top = static_cast<volatile uint8_t*>(KqTransient::allocateStack(1));
    ASSERT_NE(top, nullptr);
    EXPECT_DEATH(top[1] = 0, "");
    // One page below the highest usable byte is the last byte of the lower guard page. Each death
    // runs in a child process, so the parent can still release the stack.
    EXPECT_DEATH(top[-long(getpagesize())] = 0, "");
    KqTransient::deallocateStack(const_cast<uint8_t*>(top));
}

// Copies take over the pointer too, so the destructors of an original and its copy add to the same
// int.
struct Body : KqReferenceCounted {
    explicit Body(int* d) : destroyed(d) {}
    ~Body() override { ++*destroyed; }
    int* destroyed;
};

TEST(KqReferenceCountedTest, CountsCopiesAndRelease) {
    int destroyed = 0;
    auto* a = new Body(&destroyed);
    EXPECT_EQ(a->count(), 1);
    EXPECT_EQ(a->inc(), 2);
    auto* copy = new Body(*a);
    EXPECT_EQ(copy->count(), 1) << "a copy starts with its own reference";
    EXPECT_EQ(a->count(), 2);
    *copy = *a;
    // Assignment copies the contents but not the count. Had copy taken over a's count of 2, its
    // single dec() below would not destroy it.
    EXPECT_EQ(copy->count(), 1);
    EXPECT_EQ(a->count(), 2);
    EXPECT_EQ(a->dec(), 1);
    EXPECT_EQ(a->dec(), 0);
    EXPECT_EQ(copy->dec(), 0);
    EXPECT_EQ(destroyed, 2);
}

// Each round adds a reference and lets the handle drop it, so 400000 balanced pairs must leave the
// count at 1. The test's own first reference keeps the body alive throughout.
TEST(KqReferenceCountedTest, SharedAcrossThreadsTheCountStaysExact) {
    int destroyed = 0;
    auto* body = new Body(&destroyed);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([body] {
            for (int i = 0; i < 100000; ++i) {
                KqCountedRef<Body> h;
                // adopt takes over an existing reference without adding one, so inc has to come
                // first.
                body->inc();
                h.adopt(body);
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(body->count(), 1);
    EXPECT_EQ(destroyed, 0);
    body->dec();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
