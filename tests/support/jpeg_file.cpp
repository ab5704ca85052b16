// Small JPEG fixtures written by the tests themselves.
#include "support/jpeg_file.h"

#include <cstdlib>

std::string makeJpeg(int width, int height, int components, J_COLOR_SPACE space,
                     const std::vector<uint8_t>& pixels) {
    // With a null buffer jpeg_mem_dest allocates the memory itself and leaves it to the caller,
    // hence the free() below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    // Chooses its defaults from in_color_space, so that is set before. It also resets the sampling
    // factors, so they are changed after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int i = 0; i < info.num_components; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are packed without padding: row 2 of a 4-pixel, 3-component image starts at byte
        // 24.
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[size_t(info.next_scanline) * width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is still held back; `buffer` and `size` are final only after this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string file(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return file;
}
