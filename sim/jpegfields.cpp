// libjpeg reports a refusal by calling its error_exit; here that returns to the call's setjmp.
// Between the setjmp and any longjmp only plain C data live (no object with a destructor).
#include "sim/jpegfields.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace jpegfields {

namespace {

// Each field passes through two layers: Encode and Decode own the libjpeg struct, the row buffer
// and the error manager, and the body functions inside them make the libjpeg calls that can fail.
// A failure jumps back into the body, which returns false, so the owner frees everything on one
// path. The rows are interleaved Y, Cb, Cr triplets, while frames hold two pixels in four bytes, U
// Y V Y.
struct ErrorManager {
    // Must stay the first member: libjpeg keeps a pointer to it, and ErrorExit casts that back to
    // the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
    char* why;
};

void ErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    // A caller's why is either null or has room for 256 bytes.
    if (e->why) std::snprintf(e->why, 256, "%s", message);
    std::longjmp(e->jump, 1);
}

void Quiet(j_common_ptr) {}

// The body of the encoder: row holds one line of Y, Cb, Cr triplets.
bool EncodeBody(jpeg_compress_struct* c, ErrorManager* err, const uint8_t* uyvy, int width,
                int height, int first, int quality, JSAMPLE* row, unsigned char** mem,
                unsigned long* size) {
    // Set before the create call, since that can already fail.
    if (setjmp(err->jump)) return false;
    jpeg_create_compress(c);
    jpeg_mem_dest(c, mem, size);
    c->image_width = JDIMENSION(width);
    c->image_height = JDIMENSION(height / 2);
    c->input_components = 3;
    c->in_color_space = JCS_YCbCr;
    jpeg_set_defaults(c);
    // Resets the sampling factors, so the ones below must come after it.
    jpeg_set_colorspace(c, JCS_YCbCr);
    // 4:2:2, as the recorder's video is.
    c->comp_info[0].h_samp_factor = 2;
    c->comp_info[0].v_samp_factor = 1;
    c->comp_info[1].h_samp_factor = c->comp_info[2].h_samp_factor = 1;
    c->comp_info[1].v_samp_factor = c->comp_info[2].v_samp_factor = 1;
    jpeg_set_quality(c, quality, TRUE);
    jpeg_start_compress(c, TRUE);
    // With an even height, first 0 or 1 gives exactly height / 2 lines: 486 gives 243 either way.
    for (int y = first; y < height; y += 2) {
        const uint8_t* s = uyvy + size_t(y) * size_t(width) * 2;
        for (int x = 0; x < width; x += 2, s += 4) {
            JSAMPLE* p = row + 3 * x;
            // Both pixels get the pair's chroma, so halving it again in libjpeg loses nothing.
            p[0] = s[1], p[1] = s[0], p[2] = s[2];
            p[3] = s[3], p[4] = s[0], p[5] = s[2];
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(c, rows, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

bool DecodeBody(jpeg_decompress_struct* d, ErrorManager* err, const uint8_t* jpeg, size_t bytes,
                int width, int height, int first, uint8_t* uyvy, JSAMPLE* row) {
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(d);
    jpeg_mem_src(d, jpeg, static_cast<unsigned long>(bytes));
    jpeg_read_header(d, TRUE);
    d->out_color_space = JCS_YCbCr;
    jpeg_start_decompress(d);
    // Checked before any line is read: row is sized from width, and a wider picture would overrun
    // it.
    if (int(d->output_width) != width || int(d->output_height) != height / 2 ||
        d->output_components != 3) {
        if (err->why)
            std::snprintf(err->why, 256, "picture %ux%u", d->output_width, d->output_height);
        return false;
    }
    for (int y = first; y < height; y += 2) {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(d, rows, 1);
        uint8_t* o = uyvy + size_t(y) * size_t(width) * 2;
        for (int x = 0; x < width; x += 2, o += 4) {
            const JSAMPLE* p = row + 3 * x;
            // The mean of the pair's chroma, halves rounded up: 100 and 103 give 102.
            o[0] = uint8_t((p[1] + p[4] + 1) / 2);
            o[1] = p[0];
            o[2] = uint8_t((p[2] + p[5] + 1) / 2);
            o[3] = p[3];
        }
    }
    jpeg_finish_decompress(d);
    return true;
}

} // namespace

bool Encode(const uint8_t* uyvy, int width, int height, int first, int quality,
            std::vector<uint8_t>* out, char* why) {
    // Zeroed so that the destroy call below does nothing if row could not be allocated and the
    // struct was never created.
    jpeg_compress_struct c{};
    ErrorManager err{};
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = Quiet;
    err.why = why;
    JSAMPLE* row = static_cast<JSAMPLE*>(std::malloc(size_t(width) * 3 + 6));
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    const bool ok =
        row && EncodeBody(&c, &err, uyvy, width, height, first, quality, row, &mem, &size);
    jpeg_destroy_compress(&c);
    if (ok) out->assign(mem, mem + size);
    std::free(mem);
    std::free(row);
    return ok;
}

// On failure, lines already decoded stay in uyvy; the other field's lines are not touched.
bool Decode(const uint8_t* jpeg, size_t bytes, int width, int height, int first, uint8_t* uyvy,
            char* why) {
    jpeg_decompress_struct d{};
    ErrorManager err{};
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = Quiet;
    err.why = why;
    JSAMPLE* row = static_cast<JSAMPLE*>(std::malloc(size_t(width) * 3 + 6));
    const bool ok = row && DecodeBody(&d, &err, jpeg, bytes, width, height, first, uyvy, row);
    jpeg_destroy_decompress(&d);
    std::free(row);
    return ok;
}

} // namespace jpegfields
