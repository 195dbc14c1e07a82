// Starts a program, waits until its top-level window titled NAME is mapped and shows painted
// pixels (the centre is no longer the unpainted black of a fresh window), then prints the time
// from the start and, after the program has idled for a while, its resident memory.
//
// usage: bench_startup_probe NAME IDLE_SECONDS PROGRAM [ARGS...]
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// XCB replies are allocated with malloc and belong to the caller, so each is held in a unique_ptr
// that frees it; a null reply means the request failed.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

std::string windowName(xcb_connection_t* c, xcb_window_t w) {
    // Asks for at most 256 four-byte units of WM_NAME of type STRING. A window without the
    // property gives an empty value, so it matches no non-empty NAME.
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256),
                               nullptr),
        &std::free);
    if (!r)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<size_t>(xcb_get_property_value_length(r.get())));
}

// Depth-first search for a viewable window with that name.
xcb_window_t findWindow(xcb_connection_t* c, xcb_window_t parent, const std::string& name) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr),
                                       &std::free);
    if (!tree)
        return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        // A window with the name that is not yet viewable is passed over. The search still
        // descends into it, and then into its siblings.
        if (windowName(c, children[i]) == name) {
            Reply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr),
                &std::free);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
                return children[i];
        }
        if (xcb_window_t found = findWindow(c, children[i], name))
            return found;
    }
    return XCB_NONE;
}

bool painted(xcb_connection_t* c, xcb_window_t w) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
    if (!g || g->width < 4 || g->height < 4)
        return false;
    Reply<xcb_get_image_reply_t> img(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w,
                                          static_cast<int16_t>(g->width / 2 - 2),
                                          static_cast<int16_t>(g->height / 2 - 2), 4, 4, ~0u),
                            nullptr),
        &std::free);
    if (!img)
        return false;
    const uint8_t* data = xcb_get_image_data(img.get());
    // Any non-zero byte counts as paint, so a window whose centre is painted wholly black is never
    // reported, and the wait runs on to its 30-second limit.
    for (int i = 0; i < xcb_get_image_data_length(img.get()); ++i)
        if (data[i] != 0)
            return true;
    return false;
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s NAME IDLE_SECONDS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const int idle = std::atoi(argv[2]);
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr),
                                                                   &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;

    // The clock starts before fork, so the time measured includes creating the process.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        // Reached only when execvp fails. 127 is the shell's code for a command not found, and
        // _exit skips the stdio buffers and exit handlers copied from the parent.
        _exit(127);
    }
    double ms = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (xcb_window_t w = findWindow(c.get(), root, name); w != XCB_NONE && painted(c.get(), w)) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        // Polls every half millisecond for at most 30 seconds; ms stays -1 when the window never
        // appears painted.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The idle wait and the memory reading happen even after a timeout, and the child is killed
    // and reaped either way.
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    const long rss = residentKiB(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::printf("%.1f %ld\n", ms, rss);
    return ms < 0 ? 1 : 0;
}
