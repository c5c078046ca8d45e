// Allocation failure at every point of a render: the scratch allocator fails its n-th call, for
// every n the render reaches. Each failure must return out-of-memory from the entry, leave the
// output untouched, every slot free and the thread count as it was; the next render is right.
// (This binary replaces the aligned operator new, through which all scratch memory comes.)
#include <atomic>
#include <cstdlib>
#include <new>

#include "effect/OrvaneAE.h"
#include "tests/effect/EffectHarness.h"

namespace {
std::atomic<long> allocsLeft{-1};  // < 0: never fail; else fail when it reaches 0
std::atomic<long> allocsMade{0};
}  // namespace

void* operator new(std::size_t n, std::align_val_t a) {
    ++allocsMade;
    if (allocsLeft.load() >= 0 && allocsLeft.fetch_sub(1) == 0) throw std::bad_alloc();
    void* p = std::aligned_alloc(static_cast<std::size_t>(a), (n + static_cast<std::size_t>(a) - 1) /
                                                                  static_cast<std::size_t>(a) *
                                                                  static_cast<std::size_t>(a));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace fxtest;
using namespace ohost;

namespace {
// Empties every slot's scratch, so the next render allocates all of it afresh.
void releaseScratch() {
    for (auto& slot : ThreadBuffers)
        for (auto& v : slot) ScratchVector().swap(v);
}
}  // namespace

TEST(AllocationFailure, EveryPointOfARender) {
    struct Case {
        App app;
        RenderPath path;
        int depth, shape;
    };
    const Case cases[] = {
        {App::AfterEffects, RenderPath::Smart, 8, 1},  {App::AfterEffects, RenderPath::Plain, 8, 4},
        {App::AfterEffects, RenderPath::Smart, 32, 4}, {App::Premiere, RenderPath::Plain, 32, 1},
        {App::AfterEffects, RenderPath::Plain, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, shape " << c.shape);
        Host host(&EntryPointFunc, {c.app, "en_US"});
        ASSERT_EQ(host.setUp(), 0);
        ParamValues v;
        v.radius = fixed(6.5);
        v.edge = 2;  // Expand
        v.shape = c.shape;
        v.gainType = 3;
        RenderOptions o;
        o.path = c.path;
        const Image in = randomImage(21, 15, c.depth, 11);
        const RenderResult good = host.render(in, v, o);
        ASSERT_EQ(good.err, 0);

        const int idle = nowIdleThreads.load();
        int failures = 0;
        for (long n = 0;; ++n) {
            releaseScratch();
            allocsLeft = n;
            const RenderResult r = host.render(in, v, o);
            allocsLeft = -1;
            expectClean(r);
            EXPECT_TRUE(allSlotsFree());
            EXPECT_EQ(nowIdleThreads.load(), idle);
            EXPECT_TRUE(host.ledger().balanced());
            if (r.err == 0) {
                EXPECT_TRUE(sameImage(r.output, good.output));
                break;
            }
            EXPECT_EQ(r.err, PF_Err_OUT_OF_MEMORY) << n;
            EXPECT_TRUE(r.outputUntouched) << n;
            ++failures;
            // The same frame rendered right after the failure, in the same process.
            const RenderResult again = host.render(in, v, o);
            EXPECT_EQ(again.err, 0);
            EXPECT_TRUE(sameImage(again.output, good.output));
            ASSERT_LT(n, 1000);
        }
        EXPECT_GE(failures, 2);  // the frame's planes and at least one plane's scratch
    }
}
