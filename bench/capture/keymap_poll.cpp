// The straightforward key poll: the whole X keymap read every millisecond, as a program
// without key events would do. Runs for the number of seconds given.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr),
                                                                         &xcb_disconnect);
    if (xcb_connection_has_error(c.get()) != 0)
        return 1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto next = std::chrono::steady_clock::now();
    while (next < end) {
        std::free(xcb_query_keymap_reply(c.get(), xcb_query_keymap(c.get()), nullptr));
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
    }
    return 0;
}
