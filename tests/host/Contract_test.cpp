// The host's side of the contract: suites by name and version, handles, parameters, the smart
// render protocol, the records it fills, and its bounded string callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeEffect.h"

namespace {

using ohost::App;
using ohost::Host;
using ohost::HostConfig;
using ohost::Ledger;
using ohost::RenderOptions;
using ohost::RenderPath;

// The table runs inside the global setup handler, once with nothing refused and once with the
// world suite refused. A lookup needs the name and the version to match: a known name with another
// version is refused, and so is the handle suite's name with one trailing space.
TEST(HostSuites, ServedByNameAndVersionAndRefusedByName) {
    struct Case {
        const char* name;
        int32 version;
        bool found;
        // Used on the second pass. It differs from found in one row, the world suite at version 2,
        // so refusing one name must leave the other suites available.
        bool foundWithWorldSuiteRefused;
    };
    const Case cases[] = {
        {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, true, true},
        {kPFWorldSuite, kPFWorldSuiteVersion2, true, false},
        {kPFHandleSuite, kPFHandleSuiteVersion1, true, true},
        {kPFAppSuite, kPFAppSuiteVersion6, true, true},
        {kPFPixelFormatSuite, 2, false, false},
        {kPFWorldSuite, kPFWorldSuiteVersion1, false, false},
        {kPFHandleSuite, 1, false, false},  // the 32-bit layout
        {kPFAppSuite, 6, false, false},     // PFAppSuite4's value
        {"PF Handle Suite ", kPFHandleSuiteVersion1, false, false},
        {kSPBasicSuite, kSPBasicSuiteVersion, false, false},
    };
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "world suite refused" : "nothing refused");
        fake::Effect& e = fake::reset();
        e.globalSetup = [&](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version));
                // Starts as a non-null dummy, so the null check below proves that a refused
                // acquire writes null instead of leaving the caller's pointer alone.
                const void* suite = reinterpret_cast<const void*>(1);
                const SPErr err = in->pica_basicP->AcquireSuite(c.name, c.version, &suite);
                const bool expected = refuse ? c.foundWithWorldSuiteRefused : c.found;
                EXPECT_EQ(err, expected ? kSPNoError : kSPSuiteNotFoundError);
                EXPECT_EQ(suite != nullptr, expected);
                if (err == kSPNoError) {
                    // Each successful acquire is paired with a release at once; without it
                    // balanced() would be false at the end.
                    EXPECT_EQ(in->pica_basicP->ReleaseSuite(c.name, c.version), kSPNoError);
                }
            }
            return PF_Err_NONE;
        };
        Host host(fake::entry);
        ohost::Faults faults;
        if (refuse) faults.refuseSuites = {kPFWorldSuite};
        ASSERT_EQ(host.globalSetup(faults), PF_Err_NONE);
        const Ledger l = host.ledger();
        // Four rows are found with nothing refused and three with the world suite refused. The
        // refused acquires must not be counted.
        EXPECT_EQ(l.suitesAcquired, refuse ? 3 : 4);
        EXPECT_TRUE(l.balanced());
    }
}

// Too few and too many releases show up differently: a missing release only leaves the counts
// unequal, while a release with nothing left to release is also counted as misuse.
TEST(HostSuites, UnbalancedUseShowsInTheLedger) {
    struct Case {
        const char* what;
        int acquires, releases;  // of the handle suite, in this order
        // Counts the releases that go beyond the acquires: one acquire and two releases give 1,
        // one acquire and no release give 0.
        long misuse;
    };
    const Case cases[] = {
        {"balanced", 2, 2, 0},
        {"acquired, never released", 1, 0, 0},
        {"released once too often", 1, 2, 1},
        {"released, never acquired", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Effect& e = fake::reset();
        e.globalSetup = [&](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
            const void* suite = nullptr;
            // The acquires are finished before the first release, so a release is in excess only
            // once the earlier ones have used up the count.
            for (int i = 0; i < c.acquires; ++i) in->pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite);
            for (int i = 0; i < c.releases; ++i) in->pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
            return PF_Err_NONE;
        };
        Host host(fake::entry);
        host.globalSetup();
        const Ledger l = host.ledger();
        EXPECT_EQ(l.misuse, c.misuse);
        // The row that never releases has misuse 0 and must still be unbalanced, so a test that
        // looks at misuse alone would miss a leak.
        EXPECT_EQ(l.balanced(), c.acquires == c.releases && c.misuse == 0);
    }
}

// Each case gets the real suite table from the host and works on it within one global setup call.
// Misuse and balance are expected separately, because a leaked handle or a missing unlock breaks
// the balance without being a wrong call.
TEST(HostHandles, RealHandlesWithMisuseCaught) {
    struct Case {
        const char* what;
        // Returns void because ASSERT_NE and ASSERT_EQ leave the function with a plain return,
        // which would not compile in a handler that returns PF_Err.
        std::function<void(const PF_HandleSuite1*)> use;
        long misuse;
        bool balanced;
    };
    const Case cases[] = {
        {"lock, write, unlock, relock, read, dispose",
         [](const PF_HandleSuite1* h) {
             PF_Handle handle = h->host_new_handle(64);
             ASSERT_NE(handle, nullptr);
             auto* p = static_cast<char*>(h->host_lock_handle(handle));
             ASSERT_EQ(p, *handle);  // the master pointer points at the block
             // Written under the first lock and read under the second, which shows that unlocking
             // keeps the contents.
             std::strcpy(p, "kept");
             h->host_unlock_handle(handle);
             EXPECT_EQ(h->host_get_handle_size(handle), 64u);
             EXPECT_STREQ(static_cast<char*>(h->host_lock_handle(handle)), "kept");
             h->host_unlock_handle(handle);
             h->host_dispose_handle(handle);
         },
         0, true},
        {"never disposed", [](const PF_HandleSuite1* h) { h->host_new_handle(8); }, 0, false},
        {"locked, never unlocked",
         [](const PF_HandleSuite1* h) {
             PF_Handle handle = h->host_new_handle(8);
             h->host_lock_handle(handle);
             // Disposing of a locked handle is no misuse here, but the lock is never matched by an
             // unlock, so the ledger stays unbalanced.
             h->host_dispose_handle(handle);
         },
         0, false},
        {"disposed twice",
         [](const PF_HandleSuite1* h) {
             PF_Handle handle = h->host_new_handle(8);
             h->host_dispose_handle(handle);
             // The host has to recognise a handle it has already disposed of and count the call as
             // misuse.
             h->host_dispose_handle(handle);
         },
         1, false},
        {"locked after dispose",
         [](const PF_HandleSuite1* h) {
             PF_Handle handle = h->host_new_handle(8);
             h->host_dispose_handle(handle);
             // A dead handle gives null, not the old block, and the attempt counts as one misuse.
             EXPECT_EQ(h->host_lock_handle(handle), nullptr);
         },
         1, false},
        {"unlocked without lock",
         [](const PF_HandleSuite1* h) {
             PF_Handle handle = h->host_new_handle(8);
             // There is no lock to undo, so this counts as misuse. The handle itself stays valid
             // and is disposed of normally.
             h->host_unlock_handle(handle);
             h->host_dispose_handle(handle);
         },
         1, false},
        {"not a host handle",
         [](const PF_HandleSuite1* h) {
             // The address of a local char* has the type of a PF_Handle, but the host never made
             // it. The lock must return null rather than follow it as a master pointer.
             char* block = nullptr;
             EXPECT_EQ(h->host_lock_handle(&block), nullptr);
         },
         1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Effect& e = fake::reset();
        e.globalSetup = [&](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
            const void* suite = nullptr;
            // An error return takes the place of an ASSERT, which cannot be used in a function
            // returning a value. The assertion on globalSetup below then stops the test.
            if (in->pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite) != kSPNoError)
                return PF_Err_INTERNAL_STRUCT_DAMAGED;
            c.use(static_cast<const PF_HandleSuite1*>(suite));
            // Keeps the suite counts equal, so that balanced() depends only on what the case did
            // with its handles.
            in->pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
            return PF_Err_NONE;
        };
        Host host(fake::entry);
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        const Ledger l = host.ledger();
        EXPECT_EQ(l.misuse, c.misuse) << l.misuseNote;
        EXPECT_EQ(l.balanced(), c.balanced);
    }
}

// One handler serves two hosts in turn, each with a different fault, and follows the path of an
// effect that checks both the handle and the lock for null.
TEST(HostHandles, InjectedNullHandleAndNullLock) {
    fake::Effect& e = fake::reset();
    PF_Handle made = nullptr;
    // The dummy value survives the first host, where no handle exists to be locked. The null found
    // after the second host was therefore written by the failed lock.
    void* locked = reinterpret_cast<void*>(1);
    e.globalSetup = [&](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        made = in->utils->host_new_handle(16);
        if (made != nullptr) {
            locked = in->utils->host_lock_handle(made);
            // A failed lock must not be unlocked, since an unlock without a lock counts as misuse.
            // The handle was still created, so the dispose below is needed either way.
            if (locked != nullptr) in->utils->host_unlock_handle(made);
            in->utils->host_dispose_handle(made);
        }
        return PF_Err_NONE;
    };
    {
        Host host(fake::entry);
        ohost::Faults f;
        f.nullHandle = true;
        host.globalSetup(f);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(host.ledger().handlesCreated, 0);
    }
    {
        Host host(fake::entry);
        ohost::Faults f;
        f.nullLock = true;
        host.globalSetup(f);
        EXPECT_NE(made, nullptr);
        EXPECT_EQ(locked, nullptr);
        const Ledger l = host.ledger();
        // A lock that returned null is not counted, so zero locks match zero unlocks and the
        // ledger balances.
        EXPECT_EQ(l.handleLocks, 0);
        EXPECT_TRUE(l.balanced());
    }
}

TEST(HostParams, AddParamKeepsCopiesOfTheStrings) {
    fake::Effect& e = fake::reset();
    e.paramsSetup = [](PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        char choices[32];
        std::strcpy(choices, "One|Two|Three");
        PF_Err err = fake::addFix(in, "Radius", 5 << 16);
        if (!err) err = fake::addPopup(in, "Pick", choices, 3);
        // Overwrites the text before the host is asked for it. A host that had kept only the
        // pointer would show X characters instead of the three choices.
        std::memset(choices, 'X', sizeof choices - 1);  // the effect's buffer is gone after the call
        // Counts the input layer at index 0 as well as the two added parameters, which is why
        // numParams() is 3 while params() holds 2.
        out->num_params = 3;
        return err;
    };
    Host host(fake::entry);
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    ASSERT_EQ(host.params().size(), 2u);
    EXPECT_EQ(host.numParams(), 3);
    EXPECT_EQ(host.params()[0].name, "Radius");
    // Sliders hold 16.16 fixed point: 5 << 16 is 327680, which stands for 5.0.
    EXPECT_EQ(host.params()[0].def.u.fd.dephault, 5 << 16);
    EXPECT_EQ(host.params()[1].name, "Pick");
    EXPECT_EQ(host.params()[1].choices, "One|Two|Three");
    // The stored definition must not keep a pointer into the effect's stack buffer. The host's own
    // copy is read through choices.
    EXPECT_EQ(host.params()[1].def.u.pd.u.namesptr, nullptr);
}

// The fault number counts add_param calls from one. Radius and Gain Type are accepted, the third
// call returns 123, and declareSix makes no further calls, so two parameters remain and setUp
// hands back the same error.
TEST(HostParams, AddParamFailureStopsTheDeclarations) {
    fake::reset();
    Host host(fake::entry);
    ohost::Faults f;
    f.failAddParam = 3;
    f.error = 123;
    EXPECT_EQ(host.setUp(f), 123);
    EXPECT_EQ(host.params().size(), 2u);
}

// Plain commands get the values in params[]; smart commands only through check-outs, which
// copy into the caller's record (never params[]) and give the input world for index 0.
TEST(HostParams, CheckoutGivesTheCurrentValues) {
    // Each value differs from the default given in declareSix, for example 3 << 16 against 163840
    // for the gain, so a check-out that returned defaults would fail.
    const ohost::ParamValues values{7 << 16, 2, 3 << 16, 4, 3, 2};
    // Listed in the order of parameter indices 1 to 6, which is the order both handlers collect
    // them in.
    const int32_t expected[] = {values.radius, values.gainType, values.gain, values.edge, values.shape, values.accuracy};
    // Sliders and popups keep their value in different members of the union u, so param_type has
    // to be looked at before reading.
    auto valueOf = [](const PF_ParamDef& d) {
        return d.param_type == PF_Param_FIX_SLIDER ? d.u.fd.value : d.u.pd.value;
    };
    fake::Effect& e = fake::reset();
    std::vector<int32_t> plain, smart;
    PF_Err intoParams = PF_Err_NONE, failed = PF_Err_NONE;
    // Looked at after the render has ended, so only its size and whether it had a pixel pointer
    // are compared; the pixels are not read.
    PF_LayerDef layer{};
    // A copy taken before the handler is replaced. Calling e.preRender from the new handler would
    // call that handler again without end.
    const fake::Handler base = e.preRender;
    e.render = [&](PF_InData* in, PF_OutData*, PF_ParamDef** params, PF_LayerDef* output, void*) -> PF_Err {
        for (int i = 1; i <= 6; ++i) plain.push_back(valueOf(*params[i]));
        // A check-out into the host's own params[] record has to be refused with
        // PF_Err_BAD_CALLBACK_PARAM. Index 1 is not the index of the injected fault, so the two
        // errors cannot be confused.
        intoParams = in->inter.checkout_param(in->effect_ref, 1, 0, 1, 30, params[1]);
        PF_ParamDef def;
        // The injected error is stored and not returned, so the render goes on and its result can
        // still be asserted. A failed check-out needs no check-in.
        failed = in->inter.checkout_param(in->effect_ref, 5, 0, 1, 30, &def);
        return in->utils->copy(in->effect_ref, &params[0]->u.ld, output, nullptr, nullptr);
    };
    e.preRender = [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef* output, void* extra) -> PF_Err {
        EXPECT_EQ(params, nullptr);
        for (int i = 0; i <= 6; ++i) {
            PF_ParamDef def;
            EXPECT_EQ(in->inter.checkout_param(in->effect_ref, i, in->current_time, in->time_step, in->time_scale, &def),
                      PF_Err_NONE);
            if (i == 0) layer = def.u.ld; else smart.push_back(valueOf(def));
            // Done for each index, the layer at 0 included, because an open check-out would leave
            // the ledger unbalanced.
            EXPECT_EQ(in->inter.checkin_param(in->effect_ref, &def), PF_Err_NONE);
        }
        return base(in, out, params, output, extra);
    };
    Host host(fake::entry);
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    RenderOptions o;
    const ohost::Image input = fake::pattern(5, 4, 8);
    // This render takes the smart path and fills smart. The fault is set only for the plain render
    // that follows, so the smart check-outs run undisturbed.
    ASSERT_EQ(host.render(input, values, o).err, PF_Err_NONE);
    o.path = RenderPath::Plain;
    o.faults.failCheckoutParam = 5;
    o.faults.error = 99;
    ASSERT_EQ(host.render(input, values, o).err, PF_Err_NONE);
    EXPECT_EQ(smart, std::vector<int32_t>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(plain, smart);
    EXPECT_EQ(layer.width, 5);
    EXPECT_EQ(layer.height, 4);
    EXPECT_NE(layer.data, nullptr);
    EXPECT_EQ(failed, 99);
    EXPECT_EQ(intoParams, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(host.ledger().balanced());
}

// An effect_ref names one command only: kept for a later command it is refused, not followed.
TEST(HostParams, StaleEffectRefIsRefused) {
    // Static because the global setup handler captures nothing and still has to leave the
    // reference for the next command.
    static PF_ProgPtr kept = nullptr;
    fake::Effect& e = fake::reset();
    PF_Err stale = PF_Err_NONE;
    e.globalSetup = [](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        kept = in->effect_ref;
        return PF_Err_NONE;
    };
    e.paramsSetup = [&](PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        EXPECT_NE(in->effect_ref, kept);
        // Two results in one: the current reference must accept a parameter and the kept one must
        // refuse. The codes 1 and 2 show which check failed; they go to the test, not to the host.
        stale = fake::addFix(in, "Radius", 0) == PF_Err_NONE && in->inter.add_param(kept, -1, nullptr) != PF_Err_NONE
                    ? PF_Err_NONE
                    : 1;
        PF_ParamDef def;
        std::memset(&def, 0, sizeof def);
        if (in->inter.checkout_param(kept, 1, 0, 1, 30, &def) != PF_Err_BAD_CALLBACK_PARAM) stale = 2;
        out->num_params = 2;
        return PF_Err_NONE;
    };
    Host host(fake::entry);
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    EXPECT_EQ(stale, PF_Err_NONE);
    EXPECT_EQ(host.params().size(), 1u);
    // One misuse for the add_param and one for the check-out made through the kept reference.
    // Neither leaves a trace otherwise: one parameter exists and no check-out is counted.
    EXPECT_EQ(host.ledger().misuse, 2);
    EXPECT_EQ(host.ledger().paramCheckouts, 0);
}

// A smart render that grows its output by 2 on every side and keeps its settings in a handle
// from pre-render to render; the host sizes, places and frees everything.
TEST(HostSmartRender, FullProtocolWithGrownOutput) {
    constexpr int g = 2;
    // The delete callback is a plain function pointer, so its lambda cannot capture anything. The
    // host's dispose function has to reach it through a static.
    static void (*dispose)(PF_Handle) = nullptr;
    fake::Effect& e = fake::reset();
    // Neither 0 nor 1, so a pre-render that never ran or never read the flag cannot pass for a
    // solid layer.
    PF_Boolean solidSeen = 2;
    e.preRender = [&](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void* extra) -> PF_Err {
        auto* x = static_cast<PF_PreRenderExtra*>(extra);
        dispose = in->utils->host_dispose_handle;
        PF_Handle h = in->utils->host_new_handle(sizeof(int));
        *static_cast<int*>(in->utils->host_lock_handle(h)) = g;
        in->utils->host_unlock_handle(h);
        // From here on the handle is the host's to free through the callback below. The effect
        // only borrows it again in the smart render.
        x->output->pre_render_data = h;
        x->output->delete_pre_render_data_func = [](void* p) { dispose(static_cast<PF_Handle>(p)); };
        PF_CheckoutResult res;
        // The first 0 is the parameter index of the input layer, the second the check-out id. The
        // smart render must use the same id to get and return the pixels.
        const PF_Err err = x->cb->checkout_layer(in->effect_ref, 0, 0, &x->input->output_request, 0, 1, 30, &res);
        if (err) return err;
        solidSeen = res.solid;
        PF_LRect r = res.result_rect;
        // An input of 6 by 3 gives a rectangle from 0, 0 to 6, 3. Grown by 2 it runs from -2, -2
        // to 8, 5, so the output is 10 by 7.
        r.left -= g; r.top -= g; r.right += g; r.bottom += g;
        x->output->result_rect = x->output->max_result_rect = r;
        // Tells the host that the result may reach beyond the rectangle it asked for, as it does
        // here on all four sides.
        x->output->flags |= PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS;
        return PF_Err_NONE;
    };
    e.smartRender = [&](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void* extra) -> PF_Err {
        auto* x = static_cast<PF_SmartRenderExtra*>(extra);
        auto h = static_cast<PF_Handle>(x->input->pre_render_data);
        const int grow = *static_cast<int*>(in->utils->host_lock_handle(h));
        in->utils->host_unlock_handle(h);
        PF_EffectWorld *src = nullptr, *dst = nullptr;
        PF_Err err = x->cb->checkout_layer_pixels(in->effect_ref, 0, &src);
        if (!err) err = x->cb->checkout_output(in->effect_ref, &dst);
        if (!err) {
            // The world's origin is the left edge of the grown rectangle, -2. The render result
            // states the same shift the other way round, as +2, the place of the input's corner in
            // the output.
            EXPECT_EQ(dst->origin_x, -grow);
            // For the 6 by 3 input this is 2, 2 to 8, 5 inside the 10 by 7 output: same size as
            // the source, so the copy only moves the pixels.
            PF_Rect to{grow, grow, grow + src->width, grow + src->height};
            err = in->utils->copy(in->effect_ref, src, dst, nullptr, &to);
        }
        // Runs even when the copy failed, so that the layer does not stay checked out. An earlier
        // error takes precedence over the one from the check-in.
        const PF_Err checkin = x->cb->checkin_layer_pixels(in->effect_ref, 0);
        return err ? err : checkin;
    };
    Host host(fake::entry);
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    const ohost::Image input = fake::pattern(6, 3, 16);
    RenderOptions o;
    o.solid = true;
    const ohost::RenderResult r = host.render(input, {}, o);
    ASSERT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(solidSeen, 1);
    EXPECT_TRUE(r.returnsExtraPixels);
    EXPECT_EQ(r.resultRect.left, -g);
    EXPECT_EQ(r.resultRect.bottom, 3 + g);
    ASSERT_EQ(r.output.width, 6 + 2 * g);
    ASSERT_EQ(r.output.height, 3 + 2 * g);
    EXPECT_EQ(r.originX, g);
    EXPECT_EQ(r.originY, g);
    // Input row 0 has to appear in output row 2, starting 2 pixels in. Only the area of the input
    // is compared; the border is left out.
    for (int y = 0; y < input.height; ++y)
        EXPECT_EQ(0, std::memcmp(r.output.row(y + g) + g * input.bytesPerPixel(), input.row(y), input.rowBytes()));
    EXPECT_TRUE(r.guardsIntact);
    const Ledger l = host.ledger();
    EXPECT_EQ(l.handlesCreated, 1);
    EXPECT_EQ(l.handlesDisposed, 1);
    EXPECT_EQ(l.layerCheckouts, 1);
    EXPECT_EQ(l.layerCheckins, 1);
    EXPECT_TRUE(l.balanced()) << l.misuseNote;
}

// Once handed over, the pre-render data is the host's: deleted also when a later step fails.
TEST(HostSmartRender, PreRenderDataDeletedOnEveryPath) {
    // The counter is itself the pre-render data. The callback adds one through the pointer it
    // receives, so the count also proves that the host passed that pointer back.
    static int deleted = 0;
    // The first fault strikes within the pre-render, the other three in the smart render that
    // follows it.
    const ohost::Faults failing[] = {
        [] { ohost::Faults f; f.failCheckoutLayer = true; return f; }(),
        [] { ohost::Faults f; f.failCheckoutLayerPixels = true; return f; }(),
        [] { ohost::Faults f; f.failCheckoutOutput = true; return f; }(),
        [] { ohost::Faults f; f.failCheckin = true; return f; }(),
    };
    fake::Effect& e = fake::reset();
    const fake::Handler base = e.preRender;
    e.preRender = [&](PF_InData* in, PF_OutData* out, PF_ParamDef** p, PF_LayerDef* w, void* extra) -> PF_Err {
        auto* x = static_cast<PF_PreRenderExtra*>(extra);
        // Set before base runs, because base makes the layer check-out that the first fault fails.
        // The data has then already been handed over although the pre-render returns an error.
        x->output->pre_render_data = &deleted;
        x->output->delete_pre_render_data_func = [](void* d) { ++*static_cast<int*>(d); };
        return base(in, out, p, w, extra);
    };
    Host host(fake::entry);
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    for (const ohost::Faults& f : failing) {
        RenderOptions o;
        o.faults = f;
        o.faults.error = 55;
        deleted = 0;
        // The default handlers return the first error they meet, so the injected 55 must come
        // through unchanged whichever step failed.
        EXPECT_EQ(host.render(fake::pattern(3, 3, 8), {}, o).err, 55);
        // Exactly one: 0 would be a leak, 2 a double delete. The counter is cleared for each fault
        // because the host is used for all four.
        EXPECT_EQ(deleted, 1);
    }
}

// The smart path needs both After Effects as the host and the flag from global setup. Missing
// either one, the render goes through the plain handler.
TEST(HostSmartRender, PremiereAndNonSmartEffectsRenderPlain) {
    struct Case {
        App app;
        PF_OutFlags2 flags2;
        bool smart;
    };
    const Case cases[] = {
        {App::AfterEffects, PF_OutFlag2_SUPPORTS_SMART_RENDER, true},
        {App::AfterEffects, 0, false},
        {App::Premiere, PF_OutFlag2_SUPPORTS_SMART_RENDER, false},
    };
    for (const Case& c : cases) {
        fake::Effect& e = fake::reset();
        bool smartSeen = false, plainSeen = false;
        // Copies of the defaults, which do the actual work once the wrappers have noted that they
        // were called.
        const fake::Handler pre = e.preRender, plain = e.render;
        e.globalSetup = [&](PF_InData*, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
            out->out_flags2 = c.flags2;
            return PF_Err_NONE;
        };
        e.preRender = [&](PF_InData* in, PF_OutData* out, PF_ParamDef** p, PF_LayerDef* w, void* x) -> PF_Err {
            smartSeen = true;
            return pre(in, out, p, w, x);
        };
        e.render = [&](PF_InData* in, PF_OutData* out, PF_ParamDef** p, PF_LayerDef* w, void* x) -> PF_Err {
            plainSeen = true;
            return plain(in, out, p, w, x);
        };
        Host host(fake::entry, HostConfig{c.app, "en_US"});
        ASSERT_EQ(host.setUp(), PF_Err_NONE);
        EXPECT_EQ(host.render(fake::pattern(2, 2, 8), {}, RenderOptions{}).err, PF_Err_NONE);
        EXPECT_EQ(smartSeen, c.smart);
        // Together with the check above this proves that exactly one of the two paths ran.
        EXPECT_EQ(plainSeen, !c.smart);
    }
}

// What the plain path tells the effect, and how it sizes and places the output from frame setup.
TEST(HostRecords, PlainPathInDataAndFrameSetup) {
    fake::Effect& e = fake::reset();
    PF_InData seen{};
    PF_LayerDef out{};
    int32_t format = 0;
    e.frameSetup = [](PF_InData*, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        // The record arrives with the input's size, so adding to it turns 10 by 6 into 16 by 14.
        // The origin says where the input's corner lies in that larger output.
        out->width += 6;
        out->height += 8;
        out->origin.h = 3;
        out->origin.v = 4;
        return PF_Err_NONE;
    };
    e.render = [&](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef* output, void*) -> PF_Err {
        seen = *in;
        out = *output;
        const void* suite = nullptr;
        // Asked during the render, while the output world passed to the handler still exists.
        in->pica_basicP->AcquireSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &suite);
        static_cast<const PF_WorldSuite2*>(suite)->PF_GetPixelFormat(output, &format);
        in->pica_basicP->ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
        return PF_Err_NONE;
    };
    Host host(fake::entry);
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    RenderOptions o;
    o.path = RenderPath::Plain;
    o.downsampleNum = 1;
    o.downsampleDen = 2;
    const ohost::RenderResult r = host.render(fake::pattern(10, 6, 16), {}, o);
    ASSERT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(seen.appl_id, 0x46585443);
    EXPECT_EQ(seen.version.major, 13);
    EXPECT_EQ(seen.version.minor, 28);
    // The image passed in is already reduced. At a factor of 1/2 its 10 by 6 pixels stand for a
    // full size of 20 by 12, and that is what in_data reports.
    EXPECT_EQ(seen.width, 20);
    EXPECT_EQ(seen.height, 12);
    EXPECT_EQ(seen.downsample_x.num, 1);
    EXPECT_EQ(seen.downsample_y.den, 2u);
    // Six declared parameters and the input layer at index 0.
    EXPECT_EQ(seen.num_params, 7);
    EXPECT_EQ(seen.output_origin_x, 3);
    EXPECT_NE(seen.effect_ref, nullptr);
    EXPECT_EQ(out.width, 16);
    EXPECT_EQ(out.height, 14);
    EXPECT_EQ(out.world_flags & PF_WorldFlag_DEEP, PF_WorldFlag_DEEP);
    EXPECT_EQ(format, PF_PixelFormat_ARGB64);
    EXPECT_EQ(r.originX, 3);
    EXPECT_EQ(r.originY, 4);
    EXPECT_EQ(r.output.width, 16);

    // Makes the world suite report an invalid format while the render itself still succeeds, so an
    // effect's handling of that answer can be tested.
    o.pixelFormat = PF_PixelFormat_INVALID;
    ASSERT_EQ(host.render(fake::pattern(2, 2, 8), {}, o).err, PF_Err_NONE);
    EXPECT_EQ(format, PF_PixelFormat_INVALID);

    // After Effects has no float worlds on the plain path.
    EXPECT_NE(host.render(fake::pattern(2, 2, 32), {}, o).err, PF_Err_NONE);
}

// The formats declared at global setup have to outlive that call and be closed to later changes.
// The render then shows which one the host picked for a float image.
TEST(HostRecords, PremiereFormatsFromGlobalSetup) {
    fake::Effect& e = fake::reset();
    PrPixelFormat seen = PrPixelFormat_Any;
    A_long appl = 0;
    e.globalSetup = [](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        const void* p = nullptr;
        in->pica_basicP->AcquireSuite(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &p);
        auto* s = static_cast<const PF_PixelFormatSuite1*>(p);
        s->AddSupportedPixelFormat(in->effect_ref, PrPixelFormat_ARGB_4444_8u);  // cleared below
        s->ClearSupportedPixelFormats(in->effect_ref);
        // The order of these two calls matters: the host must list them as they were added, with
        // the format removed by the clear call absent.
        s->AddSupportedPixelFormat(in->effect_ref, PrPixelFormat_BGRA_4444_32f);
        s->AddSupportedPixelFormat(in->effect_ref, PrPixelFormat_BGRA_4444_8u);
        in->pica_basicP->ReleaseSuite(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1);
        return PF_Err_NONE;
    };
    e.render = [&](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef* output, void*) -> PF_Err {
        appl = in->appl_id;
        const void* p = nullptr;
        in->pica_basicP->AcquireSuite(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &p);
        auto* s = static_cast<const PF_PixelFormatSuite1*>(p);
        s->GetPixelFormat(output, &seen);
        // Formats are declared at global setup only.
        EXPECT_EQ(s->AddSupportedPixelFormat(in->effect_ref, PrPixelFormat_BGRA_4444_16u), PF_Err_INVALID_CALLBACK);
        in->pica_basicP->ReleaseSuite(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1);
        return PF_Err_NONE;
    };
    Host host(fake::entry, HostConfig{App::Premiere, "en_US"});
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    EXPECT_EQ(host.supportedPixelFormats(),
              (std::vector<int32_t>{PrPixelFormat_BGRA_4444_32f, PrPixelFormat_BGRA_4444_8u}));
    // A 32-bit image is accepted on Premiere's plain path, unlike After Effects', and arrives in
    // the float format declared above.
    ASSERT_EQ(host.render(fake::pattern(2, 2, 32), {}, RenderOptions{}).err, PF_Err_NONE);
    EXPECT_EQ(appl, 0x50724D72);
    EXPECT_EQ(seen, PrPixelFormat_BGRA_4444_32f);
    EXPECT_TRUE(host.ledger().balanced());
}

// The effect's sprintf into return_msg is cut at its end rather than writing past it, and the
// language tag never exceeds the PF_APP_LANG_TAG_SIZE bytes of the caller's buffer.
TEST(HostRecords, StringCallbacksStayInsideTheirBuffers) {
    fake::Effect& e = fake::reset();
    // The handler for commands without a case of their own in fake::entry. The about command
    // reaches it, and no setup is needed first.
    e.other = [](PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        in->utils->ansi.sprintf(out->return_msg, "%s, v%d.%d", "Name", 1, 2);
        return PF_Err_NONE;
    };
    {
        Host host(fake::entry);
        EXPECT_EQ(host.about(), "Name, v1.2");
        EXPECT_TRUE(host.ledger().balanced());
    }
    e.other = [](PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        // Asks for 400 characters, a 7 padded with zeros. The message keeps 255 of them and its
        // terminator, and the cut is recorded as one misuse.
        in->utils->ansi.sprintf(out->return_msg, "%0400d", 7);
        return PF_Err_NONE;
    };
    {
        Host host(fake::entry);
        EXPECT_EQ(host.about().size(), 255u);
        EXPECT_EQ(host.ledger().misuse, 1);
    }

    // The longest tag that fits has five characters and the terminator. The long one is cut to
    // that length, and the two-letter one is written as it is.
    const std::pair<std::string, std::string> tags[] = {{"ja_JP", "ja_JP"}, {"ja_JP_long", "ja_JP"}, {"de", "de"}};
    for (const auto& [configured, written] : tags) {
        std::string got;
        bool canaryIntact = false;
        e.paramsSetup = [&](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
            const void* p = nullptr;
            in->pica_basicP->AcquireSuite(kPFAppSuite, kPFAppSuiteVersion6, &p);
            // One byte more than the host may use. The last byte is filled with # and must still
            // hold it afterwards.
            char tag[PF_APP_LANG_TAG_SIZE + 1];
            std::memset(tag, '#', sizeof tag);
            static_cast<const PFAppSuite6*>(p)->PF_AppGetLanguage(tag);
            got = tag;
            canaryIntact = tag[PF_APP_LANG_TAG_SIZE] == '#';
            in->pica_basicP->ReleaseSuite(kPFAppSuite, kPFAppSuiteVersion6);
            return PF_Err_NONE;
        };
        // The language belongs to the host's configuration, so each tag needs a new host.
        Host host(fake::entry, HostConfig{App::AfterEffects, configured});
        ASSERT_EQ(host.setUp(), PF_Err_NONE);
        EXPECT_EQ(got, written);
        EXPECT_TRUE(canaryIntact);
    }
}

}  // namespace
