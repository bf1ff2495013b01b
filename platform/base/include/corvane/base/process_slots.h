// Objects that must exist once per process although the layer that keeps them is linked into several
// modules of the process: a program and a shared object it loads (a control, a shell extension) each carry
// their own copy of a static layer. Such an object lives in a named slot of the one shared base library, so
// every copy finds the same one.
#pragma once

#include <string_view>

namespace corvane {

// The slot named `name`: null until someone stores into it; the reference stays valid for the life of the
// process. Storing into and reading a slot is the caller's to order.
void*& processSlot(std::string_view name);

} // namespace corvane
