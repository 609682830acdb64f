/*
 * Compresses a QImage to JPEG bytes in memory by driving libjpeg directly. The calls follow the
 * library's fixed order: create, describe the input, set defaults, adjust, start, write rows,
 * finish.
 */
#include "tests/support/jpeg_file.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>


namespace testsupport {

QByteArray jpegFile(const QImage& image, const JpegOptions& options)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = options.grey ? 1 : 3;
    info.in_color_space = options.grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space and overwrite earlier settings, so the colour space
    // comes before this call and the options after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    info.restart_interval = unsigned(options.restartInterval);
    if (options.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    // The pixel format must match input_components: one byte a pixel for grey, three for RGB.
    const QImage source = image.convertToFormat(options.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(source.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray file(reinterpret_cast<const char*>(buffer), int(size));
    // jpeg_mem_dest had the library allocate the buffer with malloc, so it is freed here, after
    // the copy.
    std::free(buffer);
    return file;
}

} // namespace testsupport
