#pragma once

#include <QtGlobal>

class QIODevice;

// Whether an image file that Qt decoded holds all the data its own structure
// announces. Qt's BMP reader delivers an image of a file whose pixel rows end
// early, leaving the missing rows as they were in memory, and its JPEG reader
// fills a missing part with grey and reports success. False for a BMP file
// whose uncompressed rows need more bytes than it has, or whose run-length
// data ends before its end-of-bitmap code and last row; for a JPEG file that
// ends before its end-of-image marker (in a segment, in scan data or between
// them). Bytes between segments where a marker belongs are passed over to
// the next 0xFF, as the decoder does, which only warns of them as
// extraneous. True for a file of any other format.
// Reads the file from `start` on; the device must be able to seek, and its
// position is left anywhere.
bool imageDataComplete(QIODevice& device, qint64 start);
