#pragma once

#include <QString>

// One element set as received from a source: the source's URL text, the
// satellite's name (trimmed) and the two element lines as read.
struct TleRecord {
    QString source;
    QString name;
    QString line1;
    QString line2;
};
