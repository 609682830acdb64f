#include <QCoreApplication>

#include <gtest/gtest.h>

// Runs the tests inside a Qt application, whose event loop delivers the
// queued calls between threads.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
