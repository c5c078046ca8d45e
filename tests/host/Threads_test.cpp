// Multi-frame rendering: many threads render through one host at once, each with its own
// records, worlds and handles, and the counters add up.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "FakeEffect.h"

namespace {

TEST(HostThreads, ManyRendersAtOnceStayApartAndBalanced) {
    constexpr int kThreads = 8, kFrames = 25;
    // The wrappers below hold copies of the handlers that reset() left in place and pass on to
    // them. Capturing the members by reference instead would make each wrapper call itself.
    fake::Effect& e = fake::reset();
    const fake::Handler pre = e.preRender, smart = e.smartRender;
    // Every frame holds a handle and the handle suite across its two commands.
    e.preRender = [pre](PF_InData* in, PF_OutData* out, PF_ParamDef** p, PF_LayerDef* w, void* extra) -> PF_Err {
        const void* s = nullptr;
        if (in->pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &s) != kSPNoError) return 1;
        auto* handles = static_cast<const PF_HandleSuite1*>(s);
        auto* x = static_cast<PF_PreRenderExtra*>(extra);
        // The handle has room for one PF_ProgPtr and carries this command's effect_ref over to the
        // smart render, which compares it with its own.
        PF_Handle h = handles->host_new_handle(sizeof(PF_ProgPtr));
        *static_cast<PF_ProgPtr*>(handles->host_lock_handle(h)) = in->effect_ref;
        handles->host_unlock_handle(h);
        x->output->pre_render_data = h;
        // The callback lambda captures nothing, so it reaches the dispose function through a
        // static local. C++ initialises that once even when several threads arrive together.
        static void (*dispose)(PF_Handle) = handles->host_dispose_handle;
        x->output->delete_pre_render_data_func = [](void* d) { dispose(static_cast<PF_Handle>(d)); };
        in->pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
        return pre(in, out, p, w, extra);
    };
    e.smartRender = [smart](PF_InData* in, PF_OutData* out, PF_ParamDef** p, PF_LayerDef* w, void* extra) -> PF_Err {
        auto* x = static_cast<PF_SmartRenderExtra*>(extra);
        auto h = static_cast<PF_Handle>(x->input->pre_render_data);
        // A pre-render's effect_ref names only that command.
        if (*static_cast<PF_ProgPtr*>(in->utils->host_lock_handle(h)) == in->effect_ref) return 2;
        in->utils->host_unlock_handle(h);
        return smart(in, out, p, w, extra);
    };
    ohost::Host host(fake::entry);
    ASSERT_EQ(host.setUp(), PF_Err_NONE);

    // One slot per thread: distinct vector<int> elements may be written at the same time without a
    // lock, which would not hold for vector<bool>.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int f = 0; f < kFrames; ++f) {
                // The image size depends on the thread and frame, so renders that got mixed up
                // would show in the output. Thread 3 renders images 19 pixels wide at 16 bits, 8
                // to 12 rows high.
                const ohost::Image input = fake::pattern(16 + t, 8 + f % 5, t % 2 ? 16 : 32);
                const ohost::RenderResult r = host.render(input, {}, ohost::RenderOptions{});
                if (r.err != PF_Err_NONE) ADD_FAILURE() << "error " << r.err;
                if (r.err != PF_Err_NONE || r.output.data != input.data || !r.guardsIntact || !r.inputUntouched)
                    failures[t]++;
            }
        });
    }
    // The failure slots and the ledger are read only after all threads have joined.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    const ohost::Ledger l = host.ledger();
    // 8 threads of 25 frames make 200 renders, and each is expected to add exactly one to each of
    // the five counters below.
    constexpr long kRenders = kThreads * kFrames;
    EXPECT_EQ(l.handlesCreated, kRenders);
    EXPECT_EQ(l.suitesAcquired, kRenders);
    EXPECT_EQ(l.layerCheckouts, kRenders);
    EXPECT_EQ(l.layerCheckins, kRenders);
    EXPECT_EQ(l.copies, kRenders);
    EXPECT_TRUE(l.balanced()) << l.misuseNote;
}

}  // namespace
