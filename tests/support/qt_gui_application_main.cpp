#include "tests/support/software_driver.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// Runs the tests inside a Qt application with windows, clipboard and event
// loop. Listing the tests needs no display, so it makes no application.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepSoftwareDriverLoaded();
    std::unique_ptr<QApplication> application;
    if (!::testing::GTEST_FLAG(list_tests)) {
        application = std::make_unique<QApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
