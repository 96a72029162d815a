// Movies through FFmpeg: a 1080p clip (made by the ffmpeg program, three seconds at 30 frames a
// second) played in real time through the FFmpeg movie engine and a player drawing each new
// frame into a 1920 x 1080 context, against the yardstick of the codec library called directly
// (decoding and converting every frame as fast as it can, on one thread). The played run
// reports the frames dropped and how late a 10 ms timer of the loop that idles the movie came.
#include "movieengine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace
{

const std::string &clip()
{
    static std::string path;
    if (path.empty()) {
        path = "/tmp/kx_bench_1080p.mp4";
        std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=duration=3:size=1920x1080:rate=30 "
                              "-c:v mpeg4 -q:v 4 '" +
                              path + "' </dev/null";
        if (system(command.c_str()) != 0)
            path = "";
    }
    return path;
}

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The yardstick: every frame decoded and converted to 32-bit pixels by the libraries alone.
void BM_DecodeDirect(benchmark::State &state)
{
    if (clip().empty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        AVFormatContext *format = nullptr;
        avformat_open_input(&format, clip().c_str(), nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const AVCodec *codec = nullptr;
        int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext *ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, format->streams[stream]->codecpar);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        SwsContext *sws = nullptr;
        std::vector<uint32_t> pixels(size_t(ctx->width) * ctx->height);
        auto drain = [&] {
            while (avcodec_receive_frame(ctx, frame) == 0) {
                sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                           frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                           nullptr, nullptr, nullptr);
                uint8_t *planes[4] = {reinterpret_cast<uint8_t *>(pixels.data()), nullptr, nullptr, nullptr};
                int strides[4] = {frame->width * 4, 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
                frames++;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream)
                avcodec_send_packet(ctx, packet);
            av_packet_unref(packet);
            drain();
        }
        avcodec_send_packet(ctx, nullptr);
        drain();
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
        avformat_close_input(&format);
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The clip played in real time: a loop wakes every 10 ms, idles the movie and copies each new
// frame into a 1920 x 1080 surface, as a player does.
void BM_PlayRealTime(benchmark::State &state)
{
    std::unique_ptr<KXMovieEngine> engine = KXME_ffmpeg();
    if (engine == nullptr || clip().empty()) {
        state.SkipWithError("built without FFmpeg, or no clip");
        return;
    }
    double shown = 0, dropped = 0, late = 0, ratio = 0;
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<KXMovieSource> movie = engine->open(clip(), error);
        if (movie == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<uint32_t> screen(size_t(1920) * 1080);
        // A frame is told from the one before by a sample of its pixels: the engine may hand
        // each frame over in the same buffer.
        uint64_t last = 0;
        auto sample = [](const std::vector<uint32_t> &pixels) {
            uint64_t h = pixels.size();
            for (size_t i = 0; i < pixels.size(); i += 7)
                h = h * 1099511628211ull ^ pixels[i];
            return h;
        };
        double start = seconds(), due = start;
        movie->setrate(1.0);
        while (movie->getrate() != 0.0) {
            due += 0.010;
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(due))));
            late = std::max(late, (seconds() - due) * 1000.0);
            movie->idle();
            const KXMovieFrame *f = movie->getframe();
            // A new frame comes with new pixels.
            uint64_t now = f != nullptr ? sample(f->pixels) : 0;
            if (f != nullptr && now != last) {
                size_t n = std::min(screen.size(), f->pixels.size());
                std::copy(f->pixels.begin(), f->pixels.begin() + long(n), screen.begin());
                shown++;
                last = now;
            }
            benchmark::DoNotOptimize(screen.data());
        }
        double took = seconds() - start;
        ratio = took / (double(movie->getduration()) / movie->gettimescale());
        dropped = double(movie->getdropped());
    }
    state.counters["dropped"] = dropped;
    state.counters["max_late_ms"] = late;
    state.counters["wall/movie"] = ratio;
    state.counters["frames_shown"] = shown;
}
BENCHMARK(BM_PlayRealTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
