// The context a part's errors go to: its holder, or one made for the call when it has none.
#pragma once

#include "corvane/engine/security_context.h"

#include <memory>

namespace corvane::engine {

class HolderOrScratch {
public:
    explicit HolderOrScratch(CSecurityContext* holder)
        : scratch_(holder ? nullptr : std::make_unique<CSecurityContext>()),
          context_(holder ? *holder : *scratch_) {}
    CSecurityContext& operator*() const { return context_; }

private:
    std::unique_ptr<CSecurityContext> scratch_;
    CSecurityContext& context_;
};

} // namespace corvane::engine

namespace corvane::engine {

// Runs a record path with the part's holder; a part without one gets a context for the call, lent as its
// holder so that the path sees the errors the part's Serialize leaves.
template <class Call> auto WithHolder(CSecurityContext*& holder, Call&& call) {
    if (holder)
        return call(*holder);
    CSecurityContext scratch;
    holder = &scratch;
    auto result = call(scratch);
    holder = nullptr;
    return result;
}

} // namespace corvane::engine
