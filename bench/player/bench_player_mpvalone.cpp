// libmpv alone, as the built-in player sets it up (same options, software picture, no sound), timed
// from the command that loads a file to its first picture drawn into memory: the floor that
// bench_player's figures are compared with. Prints "first MS" (the player made in this process)
// and "later MS" (the median of the later loads). Runs no window and needs no display.
//   bench_player_mpvalone FILE [ROUNDS]
#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Updates
{
    std::mutex lock;
    std::condition_variable changed;
    bool pending = false;
};

// libmpv's two callbacks (a new picture, a new event) both wake the loop below.
void wake(void *data)
{
    auto *u = static_cast<Updates *>(data);
    std::lock_guard<std::mutex> hold(u->lock);
    u->pending = true;
    u->changed.notify_one();
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_player_mpvalone FILE [ROUNDS]\n");
        return 2;
    }
    const char *file = argv[1];
    const int rounds = argc > 2 ? std::max(2, std::atoi(argv[2])) : 11;
    std::setlocale(LC_NUMERIC, "C");
    std::vector<double> times;
    Clock::time_point start = Clock::now();

    mpv_handle *mpv = mpv_create();
    const char *options[][2] = {{"vo", "libmpv"},     {"ao", "null"},         {"idle", "yes"},
                                {"hr-seek", "yes"},   {"config", "no"},       {"load-scripts", "no"},
                                {"ytdl", "no"},       {"terminal", "no"},     {"hwdec", "no"},
                                {"osd-level", "0"},   {"demuxer", "lavf"},    {"input-default-bindings", "no"}};
    for (const auto &o : options)
        mpv_set_option_string(mpv, o[0], o[1]);
    if (!mpv || mpv_initialize(mpv) < 0) {
        std::fprintf(stderr, "libmpv cannot start\n");
        return 1;
    }
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context *render = nullptr;
    if (mpv_render_context_create(&render, mpv, params) < 0) {
        std::fprintf(stderr, "no software renderer\n");
        return 1;
    }
    Updates updates;
    mpv_render_context_set_update_callback(render, wake, &updates);
    mpv_set_wakeup_callback(mpv, wake, &updates);

    int size[2] = {640, 480};
    int stride = size[0] * 4;
    std::vector<unsigned char> pixels(size_t(stride) * size[1]);
    for (int round = 0; round < rounds; ++round) {
        if (round > 0)
            start = Clock::now();
        const char *load[] = {"loadfile", file, nullptr};
        mpv_command(mpv, load);
        bool drawn = false;
        bool restarted = false; // the new file's pictures come; before, a frame is the last file's
        while (!drawn) {
            std::unique_lock<std::mutex> hold(updates.lock);
            if (!updates.changed.wait_for(hold, std::chrono::seconds(20), [&] { return updates.pending; })) {
                std::fprintf(stderr, "no picture within 20 s\n");
                return 1;
            }
            updates.pending = false;
            hold.unlock();
            for (mpv_event *e = mpv_wait_event(mpv, 0); e->event_id != MPV_EVENT_NONE; e = mpv_wait_event(mpv, 0))
                restarted = restarted || e->event_id == MPV_EVENT_PLAYBACK_RESTART;
            // Every frame is drawn (mpv waits for it); the first after the restart counts.
            if (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME) {
                mpv_render_param draw[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                           {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("0bgr")},
                                           {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                           {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                                           {MPV_RENDER_PARAM_INVALID, nullptr}};
                drawn = mpv_render_context_render(render, draw) >= 0 && restarted;
            }
        }
        times.push_back(ms(Clock::now() - start));
        const char *stop[] = {"stop", nullptr};
        mpv_command(mpv, stop);
    }
    mpv_render_context_free(render);
    mpv_terminate_destroy(mpv);

    const double first = times.front();
    times.erase(times.begin());
    std::sort(times.begin(), times.end());
    std::printf("first %.1f\nlater %.1f\n", first, times.at(times.size() / 2));
    return 0;
}
