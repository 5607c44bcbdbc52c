#pragma once
// Reads an AVI file back with libavformat, as a player would: the video stream's codec, size,
// rate and frame count from the headers, the key-frame flag of every packet, and (on request)
// every frame decoded to BGRA rows, top row first.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

struct AviContents {
    std::string why;  // empty when the file read back
    std::string codec;
    int width = 0;
    int height = 0;
    AVRational rate{0, 1};
    int64_t headerFrames = 0;
    std::vector<bool> keyFlags;
    std::vector<std::vector<uint8_t>> frames;
    // Bytes per decoded row: the converter writes whole vectors, past a row's last pixel.
    int stride = 0;

    bool Ok() const { return why.empty(); }
    // "codec WxH at num/den, N frames", from the headers.
    std::string Summary() const
    {
        return codec + " " + std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(rate.num) +
               "/" + std::to_string(rate.den) + ", " + std::to_string(headerFrames) + " frames";
    }
    // B, G, R of a decoded frame's pixel; (0, 0) is the top left.
    std::array<int, 3> Pixel(size_t frame, int x, int y) const
    {
        const uint8_t* p = frames[frame].data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
        return {p[0], p[1], p[2]};
    }
};

inline AviContents ReadAvi(const std::string& path, bool decode)
{
    AviContents avi;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        avi.why = "cannot open " + path;
        return avi;
    }
    AVCodecContext* decoder = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto take = [&](AVFrame* f) {
        avi.stride = (avi.width * 4 + 63) & ~63;
        std::vector<uint8_t> bgra(static_cast<size_t>(avi.stride) * avi.height + 64);
        scaler = sws_getCachedContext(scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), avi.width,
                                      avi.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* out[1] = {bgra.data()};
        const int outStride[1] = {avi.stride};
        sws_scale(scaler, f->data, f->linesize, 0, f->height, out, outStride);
        avi.frames.push_back(std::move(bgra));
    };
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            take(frame);
            av_frame_unref(frame);
        }
    };
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    if (index < 0) {
        avi.why = "no video stream in " + path;
    } else {
        AVStream* stream = format->streams[index];
        avi.codec = avcodec_get_name(stream->codecpar->codec_id);
        avi.width = stream->codecpar->width;
        avi.height = stream->codecpar->height;
        avi.rate = stream->avg_frame_rate;
        avi.headerFrames = stream->nb_frames;
        const AVCodec* codec = decode ? avcodec_find_decoder(stream->codecpar->codec_id) : nullptr;
        if (codec) {
            decoder = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(decoder, stream->codecpar);
            if (avcodec_open2(decoder, codec, nullptr) < 0) avi.why = "cannot decode " + avi.codec;
        }
        while (avi.Ok() && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                avi.keyFlags.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
                if (decoder && avcodec_send_packet(decoder, packet) >= 0) drain();
            }
            av_packet_unref(packet);
        }
        if (decoder && avcodec_send_packet(decoder, nullptr) >= 0) drain();
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return avi;
}

}  // namespace testsupport
