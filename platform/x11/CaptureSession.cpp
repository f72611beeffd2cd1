// Window pictures on the capture thread's own connection.
#include "platform/x11/CaptureSession.h"

#include "platform/x11/ClientStacking.h"
#include "platform/x11/Frames.h"
#include "platform/x11/Properties.h"
#include "platform/x11/Request.h"
#include "platform/x11/SizeHints.h"

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb_image.h>

#include <QImage>
#include <QPainter>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace halvorin::x11 {

namespace {

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF; // EWMH _NET_WM_DESKTOP: sticky

xcb_atom_t internQuietly(const Connection& conn, const std::string& name) {
    Request<xcb_intern_atom_reply> atom(
        conn, xcb_intern_atom(conn.get(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()));
    auto reply = atom.replyQuietly();
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A void request whose failure is an expected answer (a window that is gone,
// a frame some other client redirected first): checked and forgotten.
void quietly(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    Owned<xcb_generic_error_t> error(xcb_request_check(c, cookie));
}

RootRect intersect(const RootRect& a, const RootRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// A QImage over our own pixels, for scaling and painting off the main thread
// (QImage and QPainter on an image are safe on any thread).
QImage wrap(const platform::CapturedImage& image) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                  static_cast<qsizetype>(image.width) * 4, QImage::Format_ARGB32_Premultiplied);
}

platform::CapturedImageRef fromQImage(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto out = std::make_shared<platform::CapturedImage>();
    out->width = image.width();
    out->height = image.height();
    out->pixels.resize(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height));
    for (int y = 0; y < out->height; ++y)
        std::memcpy(out->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out->width),
                    image.constScanLine(y), static_cast<std::size_t>(out->width) * 4);
    return out;
}

// Turns Z-pixmap data of `depth` into premultiplied ARGB words. xcb-image
// knows the server's pixel formats (bits per pixel, padding, byte order).
bool convert(xcb_connection_t* c, const std::uint8_t* data, std::size_t length, std::uint16_t w, std::uint16_t h,
             int depth, platform::CapturedImage& out) {
    xcb_image_t* image = xcb_image_create_native(c, w, h, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<std::uint8_t>(depth),
                                                 nullptr, static_cast<std::uint32_t>(length),
                                                 const_cast<std::uint8_t*>(data));
    if (!image) return false;
    const bool fits = static_cast<std::size_t>(image->stride) * h <= length;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h);
    const bool alpha = depth == 32;
    if (fits && image->bpp == 32 && image->byte_order == XCB_IMAGE_ORDER_LSB_FIRST) {
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image->data +
                                                                     static_cast<std::size_t>(y) * image->stride);
            std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * w;
            if (alpha) std::memcpy(dst, row, static_cast<std::size_t>(w) * 4);
            else
                for (int x = 0; x < w; ++x) dst[x] = 0xFF000000u | (row[x] & 0x00FFFFFFu);
        }
    } else if (fits) {
        // Rare formats (16-bit displays): pixel by pixel, as a TrueColor
        // visual with 8 bits a channel or 5-6-5.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = xcb_image_get_pixel(image, static_cast<std::uint32_t>(x),
                                                      static_cast<std::uint32_t>(y));
                if (depth == 16) p = ((p & 0xF800u) << 8) | ((p & 0x07E0u) << 5) | ((p & 0x001Fu) << 3);
                out.pixels[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = alpha
                                                                                                ? p
                                                                                                : 0xFF000000u |
                                                                                                      (p & 0x00FFFFFFu);
            }
    }
    xcb_image_destroy(image);
    return fits;
}

} // namespace

struct CaptureSession::Pixels {
    platform::CapturedImage image;
};

bool CaptureSession::compositeAvailable(const Connection& conn) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn.get(), &xcb_composite_id);
    if (!ext || !ext->present) return false;
    Request<xcb_composite_query_version_reply> version(conn, xcb_composite_query_version(conn.get(), 0, 4));
    auto reply = version.replyQuietly();
    // NameWindowPixmap came with 0.2.
    return reply && (reply->major_version > 0 || reply->minor_version >= 2);
}

CaptureSession::CaptureSession(std::unique_ptr<Connection> conn)
    : m_conn(std::move(conn)), m_atoms(Atoms::intern(*m_conn)) {
    xcb_connection_t* c = m_conn->get();
    m_composite = compositeAvailable(*m_conn);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm && shm->present) {
        Request<xcb_shm_query_version_reply> version(*m_conn, xcb_shm_query_version(c));
        m_shm = version.replyQuietly() != nullptr;
    }
    m_bypassCompositor = internQuietly(*m_conn, "_NET_WM_BYPASS_COMPOSITOR");
    m_rootPixmap = internQuietly(*m_conn, "_XROOTPMAP_ID");
    int screen = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++screen)
        if (it.data->root == m_conn->root()) break;
    m_cmSelection = internQuietly(*m_conn, "_NET_WM_CM_S" + std::to_string(screen));
    // New frames are mapped as root children: we hear of them to redirect them.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_conn->root(), XCB_CW_EVENT_MASK, &mask);
    m_conn->flush();
}

CaptureSession::~CaptureSession() {
    releaseShm();
    // Our redirection ends with the connection.
}

bool CaptureSession::compositingManagerRuns() {
    if (m_cmSelection == XCB_ATOM_NONE) return false;
    Request<xcb_get_selection_owner_reply> owner(*m_conn, xcb_get_selection_owner(m_conn->get(), m_cmSelection));
    auto reply = owner.replyQuietly();
    return reply && reply->owner != XCB_WINDOW_NONE;
}

std::map<xcb_window_t, xcb_window_t> CaptureSession::framesOfClients(const std::vector<xcb_window_t>& clients) {
    // Walks every client up to the root's child holding it, one level of
    // all clients per round trip.
    std::map<xcb_window_t, xcb_window_t> out;
    std::vector<std::pair<xcb_window_t, xcb_window_t>> walking; // client, window reached
    walking.reserve(clients.size());
    for (xcb_window_t w : clients) walking.emplace_back(w, w);
    for (int depth = 0; depth < 8 && !walking.empty(); ++depth) {
        std::vector<Request<xcb_query_tree_reply>> trees;
        trees.reserve(walking.size());
        for (const auto& [client, at] : walking) trees.emplace_back(*m_conn, xcb_query_tree(m_conn->get(), at));
        std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
        for (std::size_t i = 0; i < walking.size(); ++i) {
            auto tree = trees[i].reply();
            if (!tree) continue;
            if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                out[walking[i].first] = walking[i].second;
            else next.emplace_back(walking[i].first, tree->parent);
        }
        walking = std::move(next);
    }
    return out;
}

std::optional<std::vector<platform::ShareableWindow>> CaptureSession::shareableWindows(const RootRect& primary) {
    if (m_conn->broken()) return std::nullopt;
    const Connection& conn = *m_conn;
    ClientStackingRequest stackingRequest(conn, m_atoms);
    auto desktopRequest = requestProperty(conn, conn.root(), m_atoms._NET_CURRENT_DESKTOP, 1);
    const std::vector<xcb_window_t> stacking = stackingRequest.read();
    auto currentDesktop = value32(desktopRequest.reply().get(), XCB_ATOM_CARDINAL);

    struct Entry {
        xcb_window_t window;
        Request<xcb_get_window_attributes_reply> attributes;
        FrameRequest frame;
        KindRequest kind;
        PropertyRequest desktop, pid;
    };
    std::vector<Entry> entries;
    entries.reserve(stacking.size());
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        entries.push_back({*it,
                           Request<xcb_get_window_attributes_reply>(conn, xcb_get_window_attributes(conn.get(), *it)),
                           FrameRequest(conn, m_atoms, *it), KindRequest(conn, m_atoms, *it),
                           requestProperty(conn, *it, m_atoms._NET_WM_DESKTOP, 1),
                           requestProperty(conn, *it, m_atoms._NET_WM_PID, 1)});
    std::vector<platform::ShareableWindow> out;
    for (Entry& e : entries) {
        auto attributes = e.attributes.reply();
        auto frame = e.frame.read();
        auto kind = e.kind.read();
        auto desktop = e.desktop.reply();
        auto pid = e.pid.reply();
        if (!attributes || !frame || !kind || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (kind->effectiveType(m_atoms) == m_atoms._NET_WM_WINDOW_TYPE_DESKTOP) continue;
        auto on = value32(desktop.get(), XCB_ATOM_CARDINAL);
        if (on && currentDesktop && *on != kAllDesktops && *on != *currentDesktop) continue;
        platform::ShareableWindow window;
        window.number = e.window;
        window.pid = value32(pid.get(), XCB_ATOM_CARDINAL).value_or(0);
        window.frame = toAccessibility(frame->outer(), primary);
        out.push_back(window);
    }
    return out;
}

bool CaptureSession::ensureShm(std::size_t bytes) {
    if (!m_shm) return false;
    if (m_shmAddr && m_shmSize >= bytes) return true;
    releaseShm();
    // Grown in whole megabytes, so that windows of about one size reuse it.
    const std::size_t size = (bytes + (1u << 20) - 1) & ~std::size_t((1u << 20) - 1);
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* addr = shmat(id, nullptr, 0);
    if (reinterpret_cast<std::intptr_t>(addr) == -1) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const std::uint32_t seg = xcb_generate_id(m_conn->get());
    Owned<xcb_generic_error_t> error(xcb_request_check(
        m_conn->get(), xcb_shm_attach_checked(m_conn->get(), seg, static_cast<std::uint32_t>(id), 0)));
    // Marked for removal at once: it goes when both sides have detached,
    // even if we die.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        // A server that cannot reach our memory (another host) reads the
        // ordinary way from now on.
        shmdt(addr);
        m_shm = false;
        return false;
    }
    m_shmSeg = seg;
    m_shmId = id;
    m_shmAddr = addr;
    m_shmSize = size;
    return true;
}

void CaptureSession::releaseShm() {
    if (!m_shmAddr) return;
    if (!m_conn->broken()) quietly(m_conn->get(), xcb_shm_detach_checked(m_conn->get(), m_shmSeg));
    shmdt(m_shmAddr);
    m_shmAddr = nullptr;
    m_shmSize = 0;
    m_shmId = -1;
}

std::optional<CaptureSession::Pixels> CaptureSession::read(xcb_drawable_t drawable, int depth, const RootRect& rect) {
    if (rect.empty()) return std::nullopt;
    xcb_connection_t* c = m_conn->get();
    const auto w = static_cast<std::uint16_t>(rect.width), h = static_cast<std::uint16_t>(rect.height);
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    Owned<xcb_get_image_reply_t> plain;
    if (ensureShm(bytes)) {
        Owned<xcb_generic_error_t> error;
        xcb_generic_error_t* raw = nullptr;
        Owned<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, drawable, static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y), w, h,
                              ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_shmSeg, 0),
            &raw));
        error.reset(raw);
        if (!reply) return std::nullopt;
        depth = reply->depth;
        data = static_cast<const std::uint8_t*>(m_shmAddr);
        length = std::min<std::size_t>(reply->size, m_shmSize);
    } else {
        xcb_generic_error_t* raw = nullptr;
        plain.reset(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(rect.x),
                                              static_cast<std::int16_t>(rect.y), w, h, ~0u),
                                &raw));
        Owned<xcb_generic_error_t> error(raw);
        if (!plain) return std::nullopt;
        depth = plain->depth;
        data = xcb_get_image_data(plain.get());
        length = static_cast<std::size_t>(xcb_get_image_data_length(plain.get()));
    }

    Pixels out;
    if (!convert(m_conn->get(), data, length, w, h, depth, out.image)) return std::nullopt;
    return out;
}

platform::CapturedImageRef CaptureSession::window(std::uint32_t client, int maxPixelWidth) {
    if (!m_composite || m_conn->broken()) return nullptr;
    reconcile();
    xcb_connection_t* c = m_conn->get();
    auto frames = framesOfClients({client});
    auto it = frames.find(client);
    if (it == frames.end()) return nullptr;
    const xcb_window_t frame = it->second;
    auto visible = readFrame(*m_conn, m_atoms, client);
    Request<xcb_get_geometry_reply> geometryRequest(*m_conn, xcb_get_geometry(c, frame));
    auto geometry = geometryRequest.reply();
    if (!visible || !geometry) return nullptr;
    // The frame's named pixmap holds the frame and its border, with its
    // top-left corner at the frame's position.
    const RootRect frameRect{geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                             geometry->height + 2 * geometry->border_width};
    RootRect crop = intersect(visible->outer(), frameRect);
    if (crop.empty()) return nullptr;
    crop.x -= frameRect.x;
    crop.y -= frameRect.y;

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    Owned<xcb_generic_error_t> error(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame, pixmap)));
    if (error) return nullptr; // not redirected (or gone): nothing to read off screen
    auto pixels = read(pixmap, geometry->depth, crop);
    xcb_free_pixmap(c, pixmap);
    m_conn->flush();
    if (!pixels) return nullptr;
    auto image = std::make_shared<platform::CapturedImage>(std::move(pixels->image));
    if (maxPixelWidth <= 0 || image->width <= maxPixelWidth) return image;
    const int height = std::max(1, static_cast<int>(static_cast<double>(image->height) * maxPixelWidth / image->width));
    return fromQImage(wrap(*image).scaled(maxPixelWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

std::set<xcb_window_t> CaptureSession::framesLeftOut(const std::set<std::uint32_t>& excluding) {
    // The clients, their pids and the frames holding them: a frame holding
    // one of `excluding` or one of ours is left out.
    const Connection& conn = *m_conn;
    ClientStackingRequest stackingRequest(conn, m_atoms);
    const std::vector<xcb_window_t> clients = stackingRequest.read();
    const auto frames = framesOfClients(clients);
    std::vector<PropertyRequest> clientPids;
    clientPids.reserve(clients.size());
    for (xcb_window_t w : clients) clientPids.push_back(requestProperty(conn, w, m_atoms._NET_WM_PID, 1));
    const std::uint32_t ownPid = static_cast<std::uint32_t>(getpid());
    std::set<xcb_window_t> out;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        auto pid = value32(clientPids[i].reply().get(), XCB_ATOM_CARDINAL);
        const bool own = pid && *pid == ownPid;
        auto frame = frames.find(clients[i]);
        if (frame != frames.end() && (own || excluding.count(clients[i]))) out.insert(frame->second);
    }
    return out;
}

platform::CapturedImageRef CaptureSession::area(const RootRect& area, const std::set<std::uint32_t>& excluding) {
    if (!m_composite || m_conn->broken() || area.empty()) return nullptr;
    reconcile();
    xcb_connection_t* c = m_conn->get();
    const Connection& conn = *m_conn;

    Request<xcb_query_tree_reply> treeRequest(conn, xcb_query_tree(c, conn.root()));
    auto wallpaperRequest = requestProperty(conn, conn.root(), m_rootPixmap, 1);
    const std::set<xcb_window_t> skipped = framesLeftOut(excluding);
    auto tree = treeRequest.reply();
    auto wallpaperReply = wallpaperRequest.reply();
    if (!tree) return nullptr;
    const std::uint32_t ownPid = static_cast<std::uint32_t>(getpid());

    QImage canvas(area.width, area.height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    auto paint = [&](const Pixels& pixels, int x, int y) { painter.drawImage(x, y, wrap(pixels.image)); };

    // The wallpaper where a desktop publishes it; a desktop window, where
    // one is drawn, comes with the windows below.
    if (auto pixmap = value32(wallpaperReply.get(), XCB_ATOM_PIXMAP); pixmap && *pixmap != XCB_NONE) {
        Request<xcb_get_geometry_reply> g(conn, xcb_get_geometry(c, *pixmap));
        if (auto geometry = g.replyQuietly()) {
            const RootRect part = intersect(area, {0, 0, geometry->width, geometry->height});
            if (auto pixels = read(*pixmap, geometry->depth, part)) paint(*pixels, part.x - area.x, part.y - area.y);
        }
    }

    // The root's children bottom to top, as the server stacks them.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    struct Child {
        xcb_window_t window;
        Request<xcb_get_window_attributes_reply> attributes;
        Request<xcb_get_geometry_reply> geometry;
        PropertyRequest pid;
    };
    std::vector<Child> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        list.push_back({children[i],
                        Request<xcb_get_window_attributes_reply>(conn, xcb_get_window_attributes(c, children[i])),
                        Request<xcb_get_geometry_reply>(conn, xcb_get_geometry(c, children[i])),
                        requestProperty(conn, children[i], m_atoms._NET_WM_PID, 1)});
    for (Child& child : list) {
        auto attributes = child.attributes.reply();
        auto geometry = child.geometry.reply();
        auto pid = value32(child.pid.reply().get(), XCB_ATOM_CARDINAL);
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
        if (skipped.count(child.window) || (pid && *pid == ownPid)) continue;
        const RootRect rect{geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                            geometry->height + 2 * geometry->border_width};
        RootRect part = intersect(area, rect);
        if (part.empty()) continue;
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        Owned<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, child.window, pixmap)));
        // A window drawn straight to the screen (a full-screen one we leave
        // alone, a menu) has no contents of its own to read: left out.
        if (error) continue;
        if (auto pixels = read(pixmap, geometry->depth, {part.x - rect.x, part.y - rect.y, part.width, part.height}))
            paint(*pixels, part.x - area.x, part.y - area.y);
        xcb_free_pixmap(c, pixmap);
    }
    painter.end();
    m_conn->flush();
    return fromQImage(canvas);
}

void CaptureSession::holdRedirection() {
    m_hold = true;
    reconcile();
}

// Whether the frame and the windows in it lie within the coordinates the
// server's regions can hold. A window the window manager made larger (a
// client's negative resize increments taken as sides of 65529 pixels) is
// never redirected: the server cannot keep the contents of one and crashes
// computing its clip.
bool CaptureSession::fitsTheServer(xcb_window_t frame) const {
    xcb_connection_t* c = m_conn->get();
    Request<xcb_get_geometry_reply> frameRequest(*m_conn, xcb_get_geometry(c, frame));
    Request<xcb_query_tree_reply> treeRequest(*m_conn, xcb_query_tree(c, frame));
    auto fits = [](const xcb_get_geometry_reply_t& g, int x, int y) {
        const int border = 2 * g.border_width;
        return x + g.width + border <= kMaxWindowSide && y + g.height + border <= kMaxWindowSide;
    };
    auto geometry = frameRequest.reply();
    if (!geometry || !fits(*geometry, 0, 0)) return false;
    auto tree = treeRequest.reply();
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    std::vector<Request<xcb_get_geometry_reply>> requests;
    requests.reserve(static_cast<std::size_t>(xcb_query_tree_children_length(tree.get())));
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        requests.emplace_back(*m_conn, xcb_get_geometry(c, children[i]));
    return std::all_of(requests.begin(), requests.end(), [&](auto& request) {
        auto child = request.reply();
        return !child || fits(*child, std::max<int>(0, child->x), std::max<int>(0, child->y));
    });
}

void CaptureSession::redirect(xcb_window_t frame) {
    if (m_redirected.count(frame)) return;
    if (!fitsTheServer(frame)) return;
    Owned<xcb_generic_error_t> error(xcb_request_check(
        m_conn->get(), xcb_composite_redirect_window_checked(m_conn->get(), frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    if (!error) m_redirected.insert(frame);
}

void CaptureSession::unredirect(xcb_window_t frame) {
    if (!m_redirected.erase(frame)) return;
    quietly(m_conn->get(),
            xcb_composite_unredirect_window_checked(m_conn->get(), frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
}

void CaptureSession::reconcile() {
    if (!m_hold || !m_composite || m_conn->broken()) return;
    xcb_connection_t* c = m_conn->get();
    takeEvents();
    if (compositingManagerRuns()) {
        // Its own redirection keeps every window's contents; ours would
        // only cost memory. Once it is gone, every frame is looked at again.
        while (!m_redirected.empty()) unredirect(*m_redirected.begin());
        m_framesChanged = true;
        return;
    }
    // Each capture asks: the clients are read again only when what was
    // read may no longer hold, so that a picker's captures cost the same
    // whatever the number of windows.
    const auto now = std::chrono::steady_clock::now();
    if (!m_framesChanged && now - m_reconciledAt < kMaxAge) return;
    m_framesChanged = false;
    m_reconciledAt = now;
    const Connection& conn = *m_conn;
    ClientStackingRequest stackingRequest(conn, m_atoms);
    const std::vector<xcb_window_t> clients = stackingRequest.read();
    const auto frames = framesOfClients(clients);
    struct Client {
        xcb_window_t frame;
        KindRequest kind;
        PropertyRequest bypass;
        Request<xcb_get_window_attributes_reply> attributes;
    };
    std::vector<Client> list;
    list.reserve(frames.size());
    for (const auto& [client, frame] : frames)
        list.push_back({frame, KindRequest(conn, m_atoms, client), requestProperty(conn, client, m_bypassCompositor, 1),
                        Request<xcb_get_window_attributes_reply>(conn, xcb_get_window_attributes(c, frame))});
    std::set<xcb_window_t> wanted;
    for (Client& client : list) {
        auto kind = client.kind.read();
        auto bypass = value32(client.bypass.reply().get(), XCB_ATOM_CARDINAL);
        auto attributes = client.attributes.reply();
        if (!kind || !attributes) continue;
        // Full-screen windows and those that ask to bypass compositing
        // (EWMH _NET_WM_BYPASS_COMPOSITOR = 1) keep drawing straight to the
        // screen.
        if (kind->fullScreen(m_atoms) || (bypass && *bypass == 1)) continue;
        if (attributes->override_redirect) continue;
        wanted.insert(client.frame);
    }
    for (auto it = m_redirected.begin(); it != m_redirected.end();) {
        xcb_window_t frame = *it++;
        if (!wanted.count(frame)) unredirect(frame);
    }
    for (xcb_window_t frame : wanted) redirect(frame);
}

bool CaptureSession::takeEvents() {
    xcb_connection_t* c = m_conn->get();
    bool mapped = false;
    while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (!map->override_redirect && map->event == m_conn->root()) {
                // A new frame gets its own pixmap before its client draws,
                // so it has contents by the time anyone asks for its picture.
                if (m_hold && m_composite && !compositingManagerRuns()) redirect(map->window);
                mapped = true;
                m_framesChanged = true;
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            // Our own panels (override-redirect) change nothing we keep.
            if (!reinterpret_cast<const xcb_configure_notify_event_t*>(event.get())->override_redirect)
                m_framesChanged = true;
        } else if (type == XCB_REPARENT_NOTIFY) {
            m_framesChanged = true;
        } else if (type == XCB_DESTROY_NOTIFY) {
            m_redirected.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window);
        }
        // Errors of requests whose replies we did not wait for (a window
        // gone before its pixmap was freed) need nothing more.
    }
    return mapped;
}

void CaptureSession::drainEvents() {
    // Full-screen and bypassing ones among new frames are given back.
    if (takeEvents()) reconcile();
}

} // namespace halvorin::x11
