// The video writer on FFmpeg's libraries: libavcodec's PNG encoder into one file a
// frame, or its GIF encoder, libvpx's VP9, libx264 or libwebp through libavcodec into one
// file by libavformat; libswscale turns the frames the right way up and into the
// encoder's pixel format and colours.

#include "video/video_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/parallel.h"
#include "io/output_file.h"
#include "video/gif_palette.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace fs = std::filesystem;

namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// How a format is encoded: the encoder, its pixel format and the muxer of the file
// (none for PNG pictures, a file each).
struct Encoding {
    const AVCodec* encoder = nullptr;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    const char* muxer = nullptr;
};

const AVCodec* h264Encoder() {
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    return encoder ? encoder : avcodec_find_encoder(AV_CODEC_ID_H264);
}

// GIF takes a palette of each frame's own colours.
Encoding encodingOf(VideoFormat format) {
    switch (format) {
    case VideoPngFrames: return {avcodec_find_encoder(AV_CODEC_ID_PNG), AV_PIX_FMT_RGB24, nullptr};
    case VideoGif: return {avcodec_find_encoder(AV_CODEC_ID_GIF), AV_PIX_FMT_PAL8, "gif"};
    case VideoWebm: return {avcodec_find_encoder_by_name("libvpx-vp9"), AV_PIX_FMT_YUV420P, "webm"};
    case VideoMp4: return {h264Encoder(), AV_PIX_FMT_YUV420P, "mp4"};
    case VideoMkv: return {h264Encoder(), AV_PIX_FMT_YUV420P, "matroska"};
    case VideoWebp: return {avcodec_find_encoder_by_name("libwebp_anim"), AV_PIX_FMT_YUV420P, "webp"};
    default: return {};
    }
}

// How many frames of the encoder's own, at some 6 bytes a pixel each, fit in 1.5 GB.
int framesWithinMemory(const AVCodecContext* codec) {
    return int(1.5e9 / (6.0 * double(codec->width) * double(codec->height)));
}

// libx264 holds a frame for each of its threads (1.5 a core) and each of its 40 frames
// of look-ahead: 7.6 GB at 7680 x 4320 on 16 cores. Large frames get fewer of both.
void limitH264Frames(AVCodecContext* codec, AVDictionary** options) {
    const int frames = framesWithinMemory(codec);
    if (frames >= 70) return;
    const int threads = std::max(1, frames / 3);
    codec->thread_count = threads;
    const std::string lookAhead = "rc-lookahead=" + std::to_string(std::max(0, frames - threads - 8));
    av_dict_set(options, "x264-params", lookAhead.c_str(), 0);
}

// libvpx holds its 25 frames of look-ahead: fewer for large frames.
void limitVp9Frames(AVCodecContext* codec, AVDictionary** options) {
    const int frames = framesWithinMemory(codec);
    if (frames < 25) av_dict_set(options, "lag-in-frames", std::to_string(std::max(0, frames - 2)).c_str(), 0);
}

// Constant quality: a CRF for H.264 and VP9 (whose default in libvpx is a low fixed bit
// rate, at one of libvpx's faster speeds: its default takes seconds a frame), WebP's
// own quality.
void setEncoderOptions(VideoFormat format, int quality, AVCodecContext* codec, AVDictionary** options) {
    const std::string value = std::to_string(quality < 0 ? VideoFormatNames[format].qualityDefault : quality);
    if (format == VideoWebm) {
        codec->bit_rate = 0;
        av_dict_set(options, "crf", value.c_str(), 0);
        av_dict_set(options, "deadline", "good", 0);
        av_dict_set(options, "cpu-used", "4", 0);
        av_dict_set(options, "row-mt", "1", 0);
        limitVp9Frames(codec, options);
    } else if (format == VideoMp4 || format == VideoMkv) {
        av_dict_set(options, "crf", value.c_str(), 0);
        limitH264Frames(codec, options);
    } else if (format == VideoWebp) {
        codec->global_quality = 0;
        av_dict_set(options, "quality", value.c_str(), 0);
    }
}

// The colours of the frame's size, in limited range, converted so and said so in the
// stream. WebP's YUV is BT.601 whatever the size.
void setColors(VideoFormat format, AVCodecContext* codec, SwsContext* scaler) {
    const bool hd = format != VideoWebp && videoIsHighDefinition(codec->width, codec->height);
    codec->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    codec->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    codec->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    codec->color_range = AVCOL_RANGE_MPEG;
    const int* matrix = sws_getCoefficients(hd ? SWS_CS_ITU709 : SWS_CS_ITU601);
    sws_setColorspaceDetails(scaler, matrix, 1, matrix, 0, 0, 1 << 16, 1 << 16);
}

// frame00000.png ... frame99999.png, the names the pictures are written under.
bool isFrameName(const std::string& name) {
    return name.size() == 14 && name.compare(0, 5, "frame") == 0 && name.compare(10, 4, ".png") == 0 &&
           std::all_of(name.begin() + 5, name.begin() + 10, [](char c) { return c >= '0' && c <= '9'; });
}

// Frames of an earlier export in the folder: refused, or removed when `overwrite`.
bool clearFrames(const fs::path& folder, bool overwrite, std::string& error) {
    std::error_code failure;
    std::vector<fs::path> frames;
    for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end; entry.increment(failure))
        if (isFrameName(entry->path().filename().string())) frames.push_back(entry->path());
    if (failure) {
        error = "cannot read the folder " + folder.string() + ": " + failure.message();
        return false;
    }
    if (frames.empty()) return true;
    if (!overwrite) {
        error = "the folder " + folder.string() + " holds " + std::to_string(frames.size()) +
                " frames of an earlier export (--overwrite removes them)";
        return false;
    }
    for (const fs::path& frame : frames) {
        if (!fs::remove(frame, failure) && failure) {
            error = "cannot remove " + frame.string() + ": " + failure.message();
            return false;
        }
    }
    return true;
}

// One PNG encoder of the pictures: each frame is encoded and written whole on its own.
struct PictureEncoder {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~PictureEncoder() {
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    bool open(int width, int height, int fps, std::string& error) {
        const AVCodec* encoder = encodingOf(VideoPngFrames).encoder;
        codec = avcodec_alloc_context3(encoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!codec || !frame || !packet) {
            error = "out of memory";
            return false;
        }
        codec->width = frame->width = width;
        codec->height = frame->height = height;
        codec->pix_fmt = AV_PIX_FMT_RGB24;
        frame->format = AV_PIX_FMT_RGB24;
        codec->time_base = AVRational{1, fps};
        int result = avcodec_open2(codec, encoder, nullptr);
        if (result < 0) {
            error = std::string("cannot open the ") + encoder->name + " encoder: " + errorText(result);
            return false;
        }
        if (av_frame_get_buffer(frame, 0) < 0) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    // The pixels the right way up (glReadPixels gives the last row first) as `path`.
    bool write(const unsigned char* pixels, const std::string& path, std::string& error) {
        const size_t stride = size_t(codec->width) * 3;
        for (int y = 0; y < codec->height; ++y)
            std::memcpy(frame->data[0] + size_t(y) * size_t(frame->linesize[0]),
                        pixels + size_t(codec->height - 1 - y) * stride, stride);
        int result = avcodec_send_frame(codec, frame);
        if (result >= 0) result = avcodec_receive_packet(codec, packet);
        if (result < 0) {
            error = "the encoder failed: " + errorText(result);
            return false;
        }
        bool written = writeFileWhole(path, packet->data, size_t(packet->size), error);
        av_packet_unref(packet);
        return written;
    }
};

// The folder's pictures, encoded and written a batch at a time side by side: PNG's
// deflate takes most of an export's time, and no frame depends on another. A batch
// holds at most 256 MB of frames, so memory stays bounded at any size.
struct Pictures {
    fs::path folder;
    size_t frameBytes = 0;
    std::vector<std::unique_ptr<PictureEncoder>> encoders;  // one a frame of the batch
    std::vector<std::vector<unsigned char>> batch;
    size_t waiting = 0;  // frames of the batch not written yet
    int64_t written = 0;

    bool open(const fs::path& target, int width, int height, int fps, std::string& error) {
        folder = target;
        frameBytes = size_t(width) * size_t(height) * 3;
        const size_t mostBytes = size_t(256) << 20;
        const size_t size = std::max<size_t>(1, std::min<size_t>(size_t(std::max(WorkerThreads, 1)), mostBytes / frameBytes));
        for (size_t i = 0; i < size; ++i) {
            encoders.push_back(std::make_unique<PictureEncoder>());
            if (!encoders.back()->open(width, height, fps, error)) return false;
        }
        batch.resize(size);
        return true;
    }

    bool add(const unsigned char* pixels, std::string& error) {
        batch[waiting].assign(pixels, pixels + frameBytes);
        return ++waiting < batch.size() || writeBatch(error);
    }

    // The frames before a failed one are whole; the first failure's reason is told.
    bool writeBatch(std::string& error) {
        std::vector<std::string> errors(waiting);
        std::vector<char> done(waiting);
        parallelFor(int(waiting), [&](int i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%05lld.png", static_cast<long long>(written + i));
            done[size_t(i)] = encoders[size_t(i)]->write(batch[size_t(i)].data(), (folder / name).string(), errors[size_t(i)]);
        });
        const size_t count = waiting;
        waiting = 0;
        for (size_t i = 0; i < count; ++i) {
            if (!done[i]) {
                error = errors[i];
                return false;
            }
        }
        written += int64_t(count);
        return true;
    }
};

}  // namespace

struct VideoWriter::Encoder {
    AVCodecContext* codec = nullptr;
    AVFormatContext* format = nullptr;  // the file; null for PNG pictures
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::unique_ptr<Pictures> pictures;  // the folder's, instead of the rest
    std::string videoPath;    // the target
    std::string partialPath;  // written until finished, then renamed to videoPath; removed if not
    int width = 0;
    int height = 0;
    VideoFormat videoFormat = VideoPngFrames;
    int quality = -1;
    int64_t framesSent = 0;

    ~Encoder() {
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
            if (!partialPath.empty()) std::remove(partialPath.c_str());
        }
        avcodec_free_context(&codec);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    bool openCodec(const AVCodec* encoder, AVPixelFormat pixelFormat, int fps, std::string& error) {
        codec = avcodec_alloc_context3(encoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!codec || !frame || !packet) {
            error = "out of memory";
            return false;
        }
        codec->width = width;
        codec->height = height;
        codec->pix_fmt = pixelFormat;
        codec->time_base = AVRational{1, fps};
        codec->framerate = AVRational{fps, 1};
        if (format && (format->oformat->flags & AVFMT_GLOBALHEADER)) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // GIF's frames go through no scaler: their palette is made for each.
        if (pixelFormat != AV_PIX_FMT_PAL8) {
            scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, pixelFormat, SWS_BILINEAR,
                                    nullptr, nullptr, nullptr);
            if (!scaler) {
                error = "out of memory";
                return false;
            }
            if (pixelFormat == AV_PIX_FMT_YUV420P) setColors(videoFormat, codec, scaler);
        }
        AVDictionary* options = nullptr;
        setEncoderOptions(videoFormat, quality, codec, &options);
        int result = avcodec_open2(codec, encoder, &options);
        av_dict_free(&options);
        if (result < 0) {
            error = std::string("cannot open the ") + encoder->name + " encoder: " + errorText(result);
            return false;
        }
        frame->format = pixelFormat;
        frame->width = width;
        frame->height = height;
        result = av_frame_get_buffer(frame, 0);
        if (result < 0) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    bool openPictures(const std::string& target, int fps, bool overwrite, std::string& error) {
        const fs::path folder = target;
        std::error_code failure;
        fs::create_directories(folder, failure);
        if (!fs::is_directory(folder)) {
            error = "cannot make the folder " + target + (failure ? ": " + failure.message() : "");
            return false;
        }
        if (!clearFrames(folder, overwrite, error)) return false;
        pictures = std::make_unique<Pictures>();
        return pictures->open(folder, width, height, fps, error);
    }

    bool openFile(const std::string& target, int fps, std::string& error) {
        if ((videoFormat == VideoMp4 || videoFormat == VideoMkv) && (width % 2 || height % 2)) {
            error = std::string(videoFormat == VideoMp4 ? "an MP4" : "a Matroska") +
                    " video needs an even width and height, not " + std::to_string(width) + " x " +
                    std::to_string(height);
            return false;
        }
        const Encoding encoding = encodingOf(videoFormat);
        // The format is named, so the partial file's name need not end in the format's;
        // libavformat opens it again by that name to move an MP4's index to the front.
        const std::string partial = target + ".part";
        int result = avformat_alloc_output_context2(&format, nullptr, encoding.muxer, partial.c_str());
        if (result < 0) {
            error = std::string("cannot make a file of the format ") + encoding.muxer + ": " + errorText(result);
            return false;
        }
        stream = avformat_new_stream(format, nullptr);
        if (!stream) {
            error = "out of memory";
            return false;
        }
        if (!openCodec(encoding.encoder, encoding.pixelFormat, fps, error)) return false;
        stream->time_base = codec->time_base;
        stream->avg_frame_rate = codec->framerate;
        avcodec_parameters_from_context(stream->codecpar, codec);
        result = avio_open(&format->pb, partial.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            error = "cannot create " + partial + ": " + errorText(result);
            return false;
        }
        videoPath = target;
        partialPath = partial;
        // An MP4's index goes to the front, so that a player can start before the end arrives.
        AVDictionary* options = nullptr;
        if (videoFormat == VideoMp4) av_dict_set(&options, "movflags", "faststart", 0);
        result = avformat_write_header(format, &options);
        av_dict_free(&options);
        if (result < 0) {
            error = "cannot write " + target + ": " + errorText(result);
            return false;
        }
        return true;
    }

    // The finished file closed and renamed over the target.
    bool putInPlace(std::string& error) {
        int result = avio_closep(&format->pb);
        if (result < 0) {
            error = "cannot write " + partialPath + ": " + errorText(result);
            return false;
        }
        std::error_code failure;
        fs::rename(partialPath, videoPath, failure);
        if (failure) {
            error = "cannot replace " + videoPath + ": " + failure.message();
            return false;
        }
        partialPath.clear();
        return true;
    }

    bool writePacket(std::string& error) {
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        int result = av_interleaved_write_frame(format, packet);
        if (result < 0) {
            error = "cannot write the video: " + errorText(result);
            return false;
        }
        return true;
    }

    // Hands a frame (null at the end) to the encoder and writes every packet it has ready.
    bool encode(AVFrame* input, std::string& error) {
        int result = avcodec_send_frame(codec, input);
        while (result >= 0) {
            result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            if (result >= 0 && !writePacket(error)) return false;
        }
        error = "the encoder failed: " + errorText(result);
        return false;
    }
};

bool videoFormatWritten(VideoFormat format) {
    if (format == VideoUnknown) return false;
    const Encoding encoding = encodingOf(format);
    return encoding.encoder && (!encoding.muxer || av_guess_format(encoding.muxer, nullptr, nullptr));
}

VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::open(const std::string& target, int width, int height, int fps, bool overwrite,
                       std::string& error, int quality) {
    const VideoFormat format = videoFormatOf(target);
    if (format == VideoUnknown || !videoFormatWritten(format)) {
        error = videoFormatRefusal(format);
        return false;
    }
    error = quality < 0 ? "" : videoQualityRefusal(format, quality);
    if (error.empty()) error = videoSizeRefusal(format, width, height);
    if (!error.empty()) return false;
    av_log_set_level(AV_LOG_ERROR);  // the encoder's own statistics stay off standard error
    encoder_ = std::make_unique<Encoder>();
    encoder_->width = width;
    encoder_->height = height;
    encoder_->videoFormat = format;
    encoder_->quality = quality;
    bool opened = format == VideoPngFrames ? encoder_->openPictures(target, fps, overwrite, error)
                                           : encoder_->openFile(target, fps, error);
    if (!opened) encoder_.reset();
    return opened;
}

bool VideoWriter::addFrame(const unsigned char* pixels, std::string& error) {
    Encoder& e = *encoder_;
    if (e.pictures) return e.pictures->add(pixels, error);
    int result = av_frame_make_writable(e.frame);
    if (result < 0) {
        error = "out of memory";
        return false;
    }
    if (e.scaler) {
        // The last row first, with a negative stride: the picture the right way up.
        const int stride = 3 * e.width;
        const uint8_t* rows[1] = {pixels + size_t(stride) * size_t(e.height - 1)};
        const int strides[1] = {-stride};
        sws_scale(e.scaler, rows, strides, 0, e.height, e.frame->data, e.frame->linesize);
    } else {
        const GifPalette palette = paletteOfFrame(pixels, e.width, e.height, e.frame->data[0], e.frame->linesize[0]);
        std::copy(palette.colors, palette.colors + 256, reinterpret_cast<uint32_t*>(e.frame->data[1]));
    }
    e.frame->pts = e.framesSent++;
    return e.encode(e.frame, error);
}

bool VideoWriter::finish(std::string& error) {
    Encoder& e = *encoder_;
    if (e.pictures) {
        bool written = e.pictures->writeBatch(error);
        encoder_.reset();
        return written;
    }
    if (!e.encode(nullptr, error)) return false;
    if (e.format) {
        int result = av_write_trailer(e.format);
        if (result < 0) {
            error = "cannot finish the video: " + errorText(result);
            return false;
        }
        if (!e.putInPlace(error)) return false;
    }
    encoder_.reset();
    return true;
}
