// JPEG coding for the container's samples. libjpeg reports a damaged stream by calling its
// error_exit; here that returns to the call's setjmp. Between the setjmp and any longjmp only
// plain C data live (no object with a destructor), which keeps the jump well-defined in C++.
#include "omf/omfjpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// Zig-zag position k holds the coefficient at natural (row-major) index ZigZag[k].
constexpr int ZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// libjpeg knows only the jpeg_error_mgr inside, and ErrorExit casts its address back to the whole.
// That works only while pub is the first member. text is the caller's buffer and must hold 256
// characters.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char* text;
};

// libjpeg requires that error_exit does not return. The message is saved first, then the jump
// lands in the setjmp of Encode or Decode, which frees libjpeg's memory and gives 1.
void ErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::snprintf(e->text, 256, "JPEG: %s", message);
    std::longjmp(e->jump, 1);
}

// Takes the place of libjpeg's own output_message, which prints to stderr, something a library
// should not do to its host program.
void Quiet(j_common_ptr) {}

// A destination growing a vector: the compressor never writes past what it was given.
struct VectorDestination {
    // Has to stay the first member, for the same cast from cinfo->dest.
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
};

// Called by libjpeg as compression starts. A vector already larger is used at its full size, so
// its old contents count as free space and are overwritten.
void InitDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (d->out->size() < 65536) d->out->resize(65536);
    d->pub.next_output_byte = d->out->data();
    d->pub.free_in_buffer = d->out->size();
}

// Called when the buffer is completely full, so the whole old size counts as used. 65,536 bytes
// become 131,072 and writing goes on at 65,536. The pointer is taken anew because resize may move
// the data, and TRUE tells libjpeg to carry on.
boolean EmptyBuffer(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const size_t used = d->out->size();
    d->out->resize(used * 2);
    d->pub.next_output_byte = d->out->data() + used;
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
}

// Cuts the vector to the bytes really written: 131,072 with 31,072 still free leaves 100,000. This
// happens only when compression finishes, so after an error the size of the vector means nothing.
void TermDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

// A table is 16 counts, one for each code length from 1 to 16, followed by its symbols: 16 + 12 =
// 28 bytes for DC, 16 + 162 = 178 for AC. libjpeg counts lengths from index 1, hence the shift by
// one.
void SetHuffman(j_compress_ptr cinfo, JHUFF_TBL** slot, const uint8_t* table, int symbols) {
    if (!*slot) *slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
    (*slot)->bits[0] = 0;
    std::memcpy(&(*slot)->bits[1], table, 16);
    // Entries beyond the symbols given are zeroed, so nothing of an earlier, longer table remains.
    std::memset((*slot)->huffval, 0, sizeof((*slot)->huffval));
    std::memcpy((*slot)->huffval, table + 16, size_t(symbols));
    (*slot)->sent_table = FALSE;
}

// The body of the encoder; kept free of objects with destructors for the setjmp above it.
int Encode(jpeg_compress_struct* cinfo, ErrorManager* err, VectorDestination* dest,
           const OmfJpegTables& t, const uint8_t* rgb, int width, int height) {
    // Gives 0 when called directly and 1 when ErrorExit jumps back, so this branch cleans up after
    // any failure in the calls below.
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(cinfo);
        return 1;
    }
    jpeg_create_compress(cinfo);
    cinfo->dest = &dest->pub;
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // Needs the colour space set above, and resets sampling and tables, so it has to come before
    // the changes that follow.
    jpeg_set_defaults(cinfo);
    // The defaults halve the colour resolution both ways. Factors of 1 for all three components
    // keep colour at full size.
    for (int c = 0; c < 3; ++c) {
        cinfo->comp_info[c].h_samp_factor = 1;
        cinfo->comp_info[c].v_samp_factor = 1;
    }
    for (int n = 0; n < 2; ++n) {
        unsigned natural[64];
        // Our tables are in zig-zag order but jpeg_add_quant_table wants row-major: entry 2 goes
        // to position 8, the start of the second row. A step of 0 cannot divide anything and
        // becomes 1.
        for (int k = 0; k < 64; ++k)
            natural[ZigZag[k]] = t.quant[n][k] ? t.quant[n][k] : 1;
        // A scale of 100 percent leaves the values as they are, and TRUE holds them to the 255
        // that baseline JPEG allows. Table 0 serves luminance and table 1 both colour components.
        jpeg_add_quant_table(cinfo, n, natural, 100, TRUE);
        SetHuffman(cinfo, &cinfo->dc_huff_tbl_ptrs[n], t.dc[n], 12);
        SetHuffman(cinfo, &cinfo->ac_huff_tbl_ptrs[n], t.ac[n], 162);
    }
    // TRUE writes every table into the stream, so each field can be decoded by itself and Decode
    // needs no tables passed in.
    jpeg_start_compress(cinfo, TRUE);
    const int stride = width * 3;
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg declares its rows writable but only reads them when compressing, so casting
        // const away changes nothing in the caller's picture.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo->next_scanline) * size_t(stride));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    // Flushes the last bytes and calls TermDestination, so it must come before the destroy.
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return 0;
}

int Decode(jpeg_decompress_struct* cinfo, ErrorManager* err, const uint8_t* data, uint32_t size,
           uint8_t* rgb, int width, int height) {
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(cinfo);
        return 1;
    }
    jpeg_create_decompress(cinfo);
    // libjpeg reads straight from data, which has to stay in place until decoding ends. An empty
    // stream is an error to it and comes back through ErrorExit.
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    // The caller's buffer is sized for width by height, so a stream that claims other dimensions
    // must be refused before any row is written. This path does not go through ErrorExit, so it
    // writes its own message and cleans up itself.
    if (int(cinfo->image_width) != width || int(cinfo->image_height) != height ||
        cinfo->num_components != 3) {
        std::snprintf(err->text, 256, "JPEG: a stream of %ux%u with %d components, not %dx%d RGB",
                      cinfo->image_width, cinfo->image_height, cinfo->num_components, width,
                      height);
        jpeg_destroy_decompress(cinfo);
        return 1;
    }
    // Set after the header is read, because jpeg_read_header puts in its own defaults, and before
    // decoding starts, when the choice takes effect.
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    const int stride = width * 3;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = rgb + size_t(cinfo->output_scanline) * size_t(stride);
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return 0;
}

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid.
// omfSetMediaDesc copies it, and changing one medium's tables leaves these alone.
const OmfJpegTables& OmfJpegStandardTables() {
    static const OmfJpegTables t = [] {
        OmfJpegTables s{};
        // K.1 and K.2 in their natural (row-major) order, stored in zig-zag order.
        static const uint8_t k1[64] = {
            16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
        static const uint8_t k2[64] = {
            17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
            99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
            99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
        // Position 2 in zig-zag order is natural index 8, so quant[0][2] gets k1[8], which is 12.
        // Encode undoes the same mapping.
        for (int k = 0; k < 64; ++k) {
            s.quant[0][k] = k1[ZigZag[k]];
            s.quant[1][k] = k2[ZigZag[k]];
        }
        // K.3 and K.4: DC luminance and chrominance.
        static const uint8_t dcl[28] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0,  0,
                                        0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        static const uint8_t dcc[28] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0,  0,
                                        0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        std::memcpy(s.dc[0], dcl, 28);
        std::memcpy(s.dc[1], dcc, 28);
        // K.5 and K.6: AC luminance and chrominance.
        static const uint8_t acl[178] = {
            0,    2,    1,    3,    3,    2,    4,    3,    5,    5,    4,    4,    0,    0,
            1,    0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06,
            0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42,
            0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16,
            0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
            0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
            0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73,
            0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
            0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
            0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
            0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6,
            0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
            0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
        static const uint8_t acc[178] = {
            0,    2,    1,    2,    4,    4,    3,    4,    7,    5,    4,    4,    0,    1,
            2,    0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41,
            0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1,
            0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34,
            0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
            0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
            0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a,
            0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
            0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
            0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8,
            0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
            0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9,
            0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
        std::memcpy(s.ac[0], acl, 178);
        std::memcpy(s.ac[1], acc, 178);
        return s;
    }();
    return t;
}

// Gives 0 on success and 1 on failure, with the reason in error, which must hold 256 characters.
// rgb is width * height * 3 bytes without padding between rows.
int OmfJpegEncode(const OmfJpegTables& tables, const uint8_t* rgb, int width, int height,
                  std::vector<uint8_t>& out, char* error) {
    // These live here and not in Encode, because locals of the function that calls setjmp may lose
    // changes made before the jump.
    jpeg_compress_struct cinfo;
    ErrorManager err;
    // Fills in every default handler, so our own have to be set after it. err must also be in
    // place before the compressor is created, as creation can already fail.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = Quiet;
    err.text = error;
    VectorDestination dest;
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyBuffer;
    dest.pub.term_destination = TermDestination;
    dest.out = &out;
    return Encode(&cinfo, &err, &dest, tables, rgb, width, height);
}

// Works like OmfJpegEncode, with rgb as the target. After a failure the rows decoded so far may
// already be in it.
int OmfJpegDecode(const uint8_t* data, uint32_t size, uint8_t* rgb, int width, int height,
                  char* error) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = Quiet;
    err.text = error;
    return Decode(&cinfo, &err, data, size, rgb, width, height);
}
