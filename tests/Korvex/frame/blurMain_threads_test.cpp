// The frame does not depend on the team: a team of 16 (or whatever OMP_THREAD_LIMIT grants; CTest
// runs this binary under limits 1, 2, 3, 4, 7 and 16) gives the frame of a serial run bit for
// bit. The serial run is a nested region with nesting disabled, so blurSoA's team has one thread.
// Nor does it depend on other renders running at the same time in other slots.
#include <omp.h>

#include <thread>
#include <vector>

#include "Korvex/frame/reference/PipelineHarness.h"

using namespace kvxtest;

TEST(TeamSizes, SameFrameAsASerialRun) {
    omp_set_max_active_levels(1);
    struct Case {
        Set set;
        Polygon polygon;
        KernelShape shape;
        int mode;
        bool solid;
        float radius;
        Edge edge;
        GainType type;
        float gain;
    };
    const Case cases[] = {
        {Set::Mid8, Polygon::Octagon, KernelShape::OCTAGON, 0, false, 4.5f, Edge::REPEAT, GainType::NONE, 1},
        {Set::Low8, Polygon::Gon12, KernelShape::GON12, 3, false, 3, Edge::NONE, GainType::GAMMA, 2.2f},
        {Set::Hig8, Polygon::Hexagon, KernelShape::HEXAGON, 0, false, 5.25f, Edge::EXPAND, GainType::GLOW, 1.5f},
        {Set::Low16, Polygon::Gon16, KernelShape::GON16, 3, true, 6, Edge::TILE, GainType::EXP, 2},
        {Set::Mid16, Polygon::Hexagon, KernelShape::HEXAGON, 0, false, 3.5f, Edge::MIRROR, GainType::EXP, 2},
        {Set::Low32, Polygon::Hexagon, KernelShape::LATTICE_HEXAGON, 0, true, 2, Edge::NONE,
         GainType::GLOW_SHINE_ONLY, 1},
        {Set::Hig32, Polygon::Gon16, KernelShape::GON16, 3, false, 7.75f, Edge::EXPAND, GainType::EXP, 2},
        {Set::Mid32, Polygon::Hexagon, KernelShape::HEXAGON, 3, false, 4, Edge::REPEAT, GainType::GLOW, 1},
    };
    int granted = 0;
#pragma omp parallel num_threads(16)
    {
#pragma omp single
        granted = omp_get_num_threads();
    }
    RecordProperty("team", granted);
    for (const Case& c : cases) {
        Job j;
        j.set = c.set;
        j.polygon = c.polygon;
        j.shape = c.shape;
        j.mode = c.mode;
        j.solid = c.solid;
        j.radius = c.radius;
        j.edge = c.edge;
        j.gainType = c.type;
        j.gain = c.gain;
        j.threads = 16;
        const cv::Mat in = randomFrame(setDepth(c.set), 61, 37, 17);
        const cv::Mat team = render(j, in);
        cv::Mat serial;
#pragma omp parallel num_threads(2)
        {
            if (omp_get_thread_num() == 0) serial = render(j, in);
        }
        ASSERT_EQ(team.size(), serial.size());
        // Bit-identical, NaN-free frames: compare the bytes.
        bool same = true;
        for (int y = 0; y < team.rows; ++y)
            same = same && std::memcmp(team.ptr(y), serial.ptr(y), team.cols * team.elemSize()) == 0;
        EXPECT_TRUE(same) << j.describe() << " with a team of " << granted;
    }
}

TEST(TeamSizes, BandsOfSevenThreadsOver1080Rows) {
    const std::pair<int, int> bands[] = {{0, 154},   {154, 308}, {308, 462}, {462, 617},
                                         {617, 771}, {771, 925}, {925, 1080}};
    for (int t = 0; t < 7; ++t) EXPECT_EQ(kvx::frameBand(t, 7, 1080), bands[t]) << "thread " << t;
}

// Renders on four host threads at once, each in a slot of its own, share the variant's stretch
// table: the taller frames grow it under its lock while the others read it. Every frame equals
// the same frame rendered alone afterwards. (The variant is used nowhere else in this binary, so
// its table starts empty.)
TEST(ConcurrentRenders, SameFramesAsRenderedAlone) {
    const int heights[] = {23, 47, 71, 95};
    cv::Mat in[4], together[4][2];
    Job jobs[4];
    for (int i = 0; i < 4; ++i) {
        in[i] = randomFrame(CV_16U, heights[i], 29, 40 + i);
        Job& j = jobs[i];
        j.set = Set::Hig16;
        j.polygon = Polygon::Hexagon;
        j.shape = KernelShape::HEXAGON;
        j.mode = 3;
        j.radius = 3.5f + i;
        j.edge = Edge::REPEAT;
        j.gainType = GainType::GAMMA;
        j.gain = 2.2f;
        j.slot = 20 + i;
    }
    std::vector<std::thread> hosts;
    for (int i = 0; i < 4; ++i)
        hosts.emplace_back([&, i] {
            for (cv::Mat& frame : together[i]) frame = render(jobs[i], in[i]);
        });
    for (std::thread& h : hosts) h.join();
    for (int i = 0; i < 4; ++i) {
        Job alone = jobs[i];
        alone.slot = 30;
        const cv::Mat want = render(alone, in[i]);
        for (const cv::Mat& got : together[i])
            EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0) << jobs[i].describe();
    }
}
