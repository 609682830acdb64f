#include <QApplication>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

// Runs the tests inside a Qt application with windows, clipboard and event
// loop. Listing the tests needs no display, so it makes no application.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Mesa unloads its driver when the display closes; kept loaded, the leak
    // checker can still name the driver's own allocations for its suppressions.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    std::unique_ptr<QApplication> application;
    if (!::testing::GTEST_FLAG(list_tests)) {
        application = std::make_unique<QApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
