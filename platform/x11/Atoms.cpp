// The atoms the backend uses: one table, interned in one batch at start-up.
#include "platform/x11/Atoms.h"

#include "platform/x11/Connection.h"
#include "platform/x11/Request.h"

#include <cstring>
#include <vector>

namespace halvorin::x11 {

// Expands the name table into pending requests, each paired with the address of the field it
// fills, so a failed reply just leaves that field at XCB_ATOM_NONE.
Atoms Atoms::intern(const Connection& conn) {
    Atoms atoms;
    struct Entry {
        xcb_atom_t* slot;
        Request<xcb_intern_atom_reply> request;
    };
    std::vector<Entry> entries;
// The 0 is only_if_exists: the server creates a name it does not know yet, so _HALVORIN_TIMESTAMP
// gets an atom too.
#define HALVORIN_X11_ATOM_REQUEST(name)                                                                                \
    entries.push_back({&atoms.name, Request<xcb_intern_atom_reply>(                                                    \
                                        conn, xcb_intern_atom(conn.get(), 0, std::strlen(#name), #name))});
    HALVORIN_X11_ATOMS(HALVORIN_X11_ATOM_REQUEST)
#undef HALVORIN_X11_ATOM_REQUEST
    for (auto& entry : entries)
        if (auto reply = entry.request.reply()) *entry.slot = reply->atom;
    return atoms;
}

} // namespace halvorin::x11
