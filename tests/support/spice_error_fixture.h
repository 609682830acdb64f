#pragma once

#include "app/ephemeris/spice_error.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <QIODevice>

namespace testsupport {

// Tests of the application's SPICE adapters: the toolkit fixture with the
// SpiceError log emptied, its failures forgotten and capture on, before and
// after each test.
class SpiceErrorFixture : public SpiceToolkitFixture {
protected:
    void SetUp() override
    {
        SpiceToolkitFixture::SetUp();
        resetLog();
    }
    void TearDown() override
    {
        resetLog();
        SpiceToolkitFixture::TearDown();
    }

    static SpiceError* error() { return SpiceError::instance(); }

    static qint64 logSize()
    {
        QIODevice* log = error()->log();
        log->open(QIODevice::ReadOnly);
        const qint64 size = log->size();
        log->close();
        return size;
    }

private:
    static void resetLog()
    {
        error()->setEnabled(true);
        error()->clearLog();
        error()->clearFailures();
    }
};

} // namespace testsupport
