// OMF sample rates at 720x576 (frames a second as items processed): JPEG samples saved into a
// container file and loaded back (decoded), beside libjpeg-turbo coding and decoding the same
// frames from memory with the same tables and sampling; raw samples beside plain write() and
// read() of the same bytes in the same directory ($ZINTH_BENCH_DIR, default the system's
// temporary directory). Ours over the peer's time is the ratio to read (goal at most 1 / 0.9).
// The container codes its JPEG samples with libjpeg-turbo itself, so the JPEG pairs measure
// what the container adds to the codec (its file, headers and copies), not one codec against
// another; every time is wall time (the real time of each run).
//
// Dec 2026, the shared 15-processor build machine, /tmp on its disk, medians of 3 runs of 25
// frames, wall time: JPEG save 42.2 ms against libjpeg-turbo's 44.5 (the peer's rate 1.05 x
// ours), JPEG load 24.3 against 22.0 (0.91 x); raw save 33.5 against 28.3 (0.84 x: a close
// syncs twice, the directory and then the header that points at it, so that an add never leaves
// a half-written file), raw load 1.41 against 2.04 (from the page cache).
#include <benchmark/benchmark.h>

#include "omf/omf.h"
#include "omf/omfjpeg.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 720, kH = 576, kFrames = 25;

std::string Path(const char* name) {
    const char* base = std::getenv("ZINTH_BENCH_DIR");
    return std::string(base ? base : std::filesystem::temp_directory_path().string()) + "/" + name +
           std::to_string(getpid());
}

const std::vector<uint8_t>& Frame() {
    static const std::vector<uint8_t> f = [] {
        std::vector<uint8_t> p(size_t(kW) * kH * 3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* q = &p[(size_t(y) * kW + size_t(x)) * 3];
                q[0] = uint8_t(x * 255 / kW + (x * y) % 7);
                q[1] = uint8_t(y * 255 / kH);
                q[2] = uint8_t(((x / 16 + y / 16) & 1) * 120 + (x ^ y) % 13);
            }
        return p;
    }();
    return f;
}

void Save(const std::string& path, int jpeg) {
    omfHdl_t f = omfCreateFile(path.c_str());
    OMFMediaDescriptor d;
    d.layout = 1, d.width = kW, d.height = kH, d.rate = 25, d.bitsPerPixel = 24;
    d.compression = jpeg;
    d.name = const_cast<char*>("bench");
    omfSetMediaDesc(nullptr, f, OMF_KIND_VIDEO, &d, nullptr);
    for (int i = 0; i < kFrames; ++i)
        omfWriteSamples(f, 1, Frame().data(), long(Frame().size()));
    omfCloseFile(f);
}

void Load(const std::string& path, std::vector<uint8_t>& out) {
    omfHdl_t f = omfOpenFile(path.c_str());
    omfGetNthMediaDesc(f, 1, nullptr, nullptr, nullptr);
    long got;
    for (int i = 1; i <= kFrames; ++i)
        omfReadSamples(f, 1, out.data(), long(out.size()), &got);
    omfCloseFile(f);
}

void BM_OmfJpegSave(benchmark::State& state) {
    const std::string path = Path("omf-bench-jpeg");
    for (auto _ : state)
        Save(path, 1);
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_OmfJpegLoad(benchmark::State& state) {
    const std::string path = Path("omf-bench-jpeg");
    Save(path, 1);
    std::vector<uint8_t> out(Frame().size());
    for (auto _ : state)
        Load(path, out);
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// libjpeg-turbo on its own: the same tables (the standard ones, quality 50), 4:4:4, from memory.
void BM_LibjpegEncode(benchmark::State& state) {
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i) {
            jpeg_compress_struct c;
            jpeg_error_mgr e;
            c.err = jpeg_std_error(&e);
            jpeg_create_compress(&c);
            jpeg_mem_dest(&c, &mem, &size);
            c.image_width = kW, c.image_height = kH, c.input_components = 3;
            c.in_color_space = JCS_RGB;
            jpeg_set_defaults(&c);
            jpeg_set_quality(&c, 50, TRUE);
            for (int k = 0; k < 3; ++k)
                c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
            jpeg_start_compress(&c, TRUE);
            while (c.next_scanline < c.image_height) {
                JSAMPROW row = const_cast<JSAMPROW>(&Frame()[size_t(c.next_scanline) * kW * 3]);
                jpeg_write_scanlines(&c, &row, 1);
            }
            jpeg_finish_compress(&c);
            jpeg_destroy_compress(&c);
        }
    std::free(mem);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_LibjpegDecode(benchmark::State& state) {
    std::vector<uint8_t> stream;
    char error[256];
    OmfJpegEncode(OmfJpegStandardTables(), Frame().data(), kW, kH, stream, error);
    std::vector<uint8_t> out(Frame().size());
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i) {
            jpeg_decompress_struct d;
            jpeg_error_mgr e;
            d.err = jpeg_std_error(&e);
            jpeg_create_decompress(&d);
            jpeg_mem_src(&d, stream.data(), stream.size());
            jpeg_read_header(&d, TRUE);
            d.out_color_space = JCS_RGB;
            jpeg_start_decompress(&d);
            while (d.output_scanline < d.output_height) {
                JSAMPROW row = &out[size_t(d.output_scanline) * kW * 3];
                jpeg_read_scanlines(&d, &row, 1);
            }
            jpeg_finish_decompress(&d);
            jpeg_destroy_decompress(&d);
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_OmfRawSave(benchmark::State& state) {
    const std::string path = Path("omf-bench-raw");
    for (auto _ : state)
        Save(path, 0);
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_OmfRawLoad(benchmark::State& state) {
    const std::string path = Path("omf-bench-raw");
    Save(path, 0);
    std::vector<uint8_t> out(Frame().size());
    for (auto _ : state)
        Load(path, out);
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The peer of the raw rows: the same bytes written (and synced, as a close of ours syncs) and
// read back with plain calls.
void BM_PlainWrite(benchmark::State& state) {
    const std::string path = Path("omf-bench-plain");
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int i = 0; i < kFrames; ++i)
            if (write(fd, Frame().data(), Frame().size()) < 0) state.SkipWithError("write");
        fdatasync(fd);
        close(fd);
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PlainRead(benchmark::State& state) {
    const std::string path = Path("omf-bench-plain");
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int i = 0; i < kFrames; ++i)
            if (write(fd, Frame().data(), Frame().size()) < 0) state.SkipWithError("write");
        close(fd);
    }
    std::vector<uint8_t> out(Frame().size());
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        for (int i = 0; i < kFrames; ++i)
            if (read(fd, out.data(), out.size()) < 0) state.SkipWithError("read");
        close(fd);
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(BM_OmfJpegSave)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegEncode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmfJpegLoad)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDecode)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmfRawSave)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmfRawLoad)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
