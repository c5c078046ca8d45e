// Loading a module: its entry point by name, a clear error otherwise.
#include <gtest/gtest.h>

#include "host/OrvaneHost.h"

namespace {

std::string besideTheTests(const std::string& file) {
    const std::string effect = ohost::defaultModulePath();  // <folder of this executable>/Orvane.so
    return effect.substr(0, effect.rfind('/') + 1) + file;
}

TEST(HostModule, LoadsTheEntryPointAndReportsWhatIsMissing) {
    EXPECT_EQ(ohost::defaultModulePath().substr(ohost::defaultModulePath().rfind('/')), "/Orvane.so");

    std::string error;
    {
        // Unloaded while the OpenMP runtime's idle threads of the module live on: the process
        // must still exit cleanly.
        auto module = ohost::Module::load(besideTheTests("host_fake_module.so"), &error);
        ASSERT_NE(module, nullptr) << error;
        ohost::Host host(module->entry());
        EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(host.myVersion(), 0x00080004u);
    }

    EXPECT_EQ(ohost::Module::load(besideTheTests("no_such_module.so"), &error), nullptr);
    EXPECT_NE(error.find("no_such_module.so"), std::string::npos) << error;

    // A library without the entry symbol.
    EXPECT_EQ(ohost::Module::load("libm.so.6", &error), nullptr);
    EXPECT_NE(error.find("EntryPointFunc"), std::string::npos) << error;
}

}  // namespace
