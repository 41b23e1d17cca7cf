#include "platform/x11_shared_memory.h"

#include <fmt/format.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>

// Xlib's macros (None, Bool, Status …) clash with other names: these headers come last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace mf::platform {

struct SharedWindow {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int completion_event = 0;
    bool red_third = true;
    struct Segment {
        XShmSegmentInfo info{};
        bool made = false;  // info.shmid is ours
        XImage* image = nullptr;
        bool attached = false;  // by the server
        bool unread = false;    // shown and not yet read by the server
    };
    // Xlib keeps a pointer to each segment's info in its image: they never move.
    std::deque<Segment> segments;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

namespace {

// What the server answered the requests made under a trap (Xlib reports errors to one handler for
// the whole process).
int trapped_error = 0;
int trap_error(Display*, XErrorEvent* event) {
    trapped_error = event->error_code;
    return 0;
}

void drop_segment(SharedWindow& w, SharedWindow::Segment& s) {
    if (s.attached) XShmDetach(w.display, &s.info);
    if (s.image) {
        s.image->data = nullptr;  // the segment's, not Xlib's to free
        XDestroyImage(s.image);
    }
    if (s.info.shmaddr) shmdt(s.info.shmaddr);
    if (s.made && !s.attached) shmctl(s.info.shmid, IPC_RMID, nullptr);
    s = {};
}

void drop_segments(SharedWindow& w) {
    for (SharedWindow::Segment& s : w.segments)
        drop_segment(w, s);
    w.segments.clear();
    // The detaches reach the server before the memory could be reused.
    XSync(w.display, False);
}

// Marks `index` read for each completion the server has sent.
void take_completions(SharedWindow& w) {
    while (XPending(w.display) > 0) {
        XEvent event;
        XNextEvent(w.display, &event);
        if (event.type != w.completion_event) continue;
        const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
        for (SharedWindow::Segment& s : w.segments)
            if (s.info.shmseg == done.shmseg) s.unread = false;
    }
}

}  // namespace

void SharedWindowClose::operator()(SharedWindow* w) const {
    if (!w) return;
    if (w->display) {
        drop_segments(*w);
        if (w->gc) XFreeGC(w->display, w->gc);
        XCloseDisplay(w->display);
    }
    delete w;
}

Result<SharedWindowPtr> open_shared_window(const char* display_name, unsigned long window) {
    SharedWindowPtr w(new SharedWindow);
    w->display = XOpenDisplay(display_name);
    if (!w->display) return fail("no connection to the X server");
    w->window = window;
    if (!XShmQueryExtension(w->display)) return fail("the X server has no MIT-SHM");
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(w->display, window, &attributes)) return fail("the X window is gone");
    const Visual* v = attributes.visual;
    const bool little_endian = std::endian::native == std::endian::little;
    // Direct colour (what SDL picks on Xvfb) maps the same bytes through the window's colour map,
    // as it does for SDL's own framebuffer.
    if (attributes.depth != 24 || !v || (v->c_class != TrueColor && v->c_class != DirectColor) ||
        (ImageByteOrder(w->display) == LSBFirst) != little_endian || v->green_mask != 0xFF00 ||
        !((v->red_mask == 0xFF0000 && v->blue_mask == 0xFF) ||
          (v->red_mask == 0xFF && v->blue_mask == 0xFF0000)))
        return fail(
            fmt::format("the X window's pixels are not 8-bit channels in 4 bytes (depth {}, class {}, "
                        "masks {:x} {:x} {:x}, byte order {})",
                        attributes.depth, v ? v->c_class : -1, v ? v->red_mask : 0, v ? v->green_mask : 0,
                        v ? v->blue_mask : 0, ImageByteOrder(w->display)));
    w->visual = attributes.visual;
    w->depth = attributes.depth;
    w->red_third = v->red_mask == 0xFF0000;
    w->width = static_cast<std::uint32_t>(attributes.width);
    w->height = static_cast<std::uint32_t>(attributes.height);
    w->completion_event = XShmGetEventBase(w->display) + ShmCompletion;
    w->gc = XCreateGC(w->display, window, 0, nullptr);
    if (!w->gc) return fail("no graphics context for the X window");
    return w;
}

bool red_is_third_byte(const SharedWindow& window) {
    return window.red_third;
}

Result<std::pair<std::uint32_t, std::uint32_t>> shared_window_size(SharedWindow& w) {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(w.display, w.window, &root, &x, &y, &width, &height, &border, &depth))
        return fail("the X window is gone");
    return std::pair<std::uint32_t, std::uint32_t>(width, height);
}

Result<std::vector<std::byte*>> make_shared_pictures(SharedWindow& w, std::size_t count,
                                                     const SharedPictureLayout& layout) {
    drop_segments(w);
    if (layout.pitch % 4 != 0 || layout.pitch / 4 < layout.width ||
        layout.bytes < std::size_t{layout.pitch} * layout.height)
        return fail(fmt::format("a shared picture of {}x{} cannot have rows {} bytes apart in {} bytes",
                                layout.width, layout.height, layout.pitch, layout.bytes));
    std::vector<std::byte*> firsts;
    const auto give_up = [&](Error e) -> Result<std::vector<std::byte*>> {
        drop_segments(w);
        return fail(std::move(e));
    };
    for (std::size_t i = 0; i < count; ++i) {
        SharedWindow::Segment& s = w.segments.emplace_back();
        s.info.shmid = shmget(IPC_PRIVATE, layout.bytes, IPC_CREAT | 0600);
        if (s.info.shmid < 0) return give_up(Error::from_errno(errno, "making a shared memory segment"));
        s.made = true;
        void* at = shmat(s.info.shmid, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1))
            return give_up(Error::from_errno(errno, "attaching a shared memory segment"));
        s.info.shmaddr = static_cast<char*>(at);
        s.info.readOnly = True;
        // The image is as wide as a row is long: the server steps through rows by the image width.
        s.image = XShmCreateImage(w.display, w.visual, static_cast<unsigned>(w.depth), ZPixmap,
                                  s.info.shmaddr, &s.info, layout.pitch / 4, layout.height);
        if (!s.image) return give_up(Error("Xlib cannot describe a shared picture"));
        if (s.image->bits_per_pixel != 32 || s.image->bytes_per_line != static_cast<int>(layout.pitch))
            return give_up(
                Error(fmt::format("the X server lays a shared picture out in {}-bit pixels, {} bytes a row",
                                  s.image->bits_per_pixel, s.image->bytes_per_line)));
        trapped_error = 0;
        XErrorHandler before = XSetErrorHandler(trap_error);
        const bool sent = XShmAttach(w.display, &s.info);
        XSync(w.display, False);
        XSetErrorHandler(before);
        if (!sent || trapped_error != 0)
            return give_up(
                Error(fmt::format("the X server cannot attach shared memory (error {})", trapped_error)));
        s.attached = true;
        // Held by both sides now: the segment goes once both let go, even if this process dies.
        shmctl(s.info.shmid, IPC_RMID, nullptr);
        firsts.push_back(reinterpret_cast<std::byte*>(s.info.shmaddr));
    }
    w.width = layout.width;
    w.height = layout.height;
    return firsts;
}

void drop_shared_pictures(SharedWindow& w) {
    drop_segments(w);
}

Result<void> show_shared_picture(SharedWindow& w, std::size_t index) {
    if (index >= w.segments.size()) return fail(fmt::format("no shared picture {}", index));
    SharedWindow::Segment& s = w.segments[index];
    if (!XShmPutImage(w.display, w.window, w.gc, s.image, 0, 0, 0, 0, w.width, w.height, True))
        return fail("the X server did not take the shared picture");
    s.unread = true;
    XFlush(w.display);
    return {};
}

Result<void> wait_shared_picture(SharedWindow& w, std::size_t index, int timeout_ms) {
    if (index >= w.segments.size()) return fail(fmt::format("no shared picture {}", index));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        take_completions(w);
        if (!w.segments[index].unread) return {};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd connection{ConnectionNumber(w.display), POLLIN, 0};
        if (poll(&connection, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)
            return fail(Error::from_errno(errno, "waiting for the X server"));
    }
    return fail(fmt::format("the X server has not read a shared picture in {} ms", timeout_ms));
}

}  // namespace mf::platform
