// A source manager that answers from a script, for what SANE cannot be made to do: fail a given call,
// hold several pending images, answer an event with MSG_NULL. It installs itself as the loader while it
// lives and records every call.
#pragma once

#include "corvane/com/memory.h"
#include "corvane/devices/twain_source_manager.h"

#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace corvane::testing {

class ScriptedSourceManager : public corvane::twain::SourceManagerLoader {
public:
    struct Call {
        bool toSource;
        TW_UINT32 group;
        TW_UINT16 argument;
        TW_UINT16 message;
    };

    ScriptedSourceManager();
    ~ScriptedSourceManager() override;

    std::optional<corvane::twain::SourceManagerLibrary> Load() override;
    void Free(const corvane::twain::SourceManagerLibrary& library) override;

    // The next call of `argument`/`message` answers `code`; calls without a scripted answer succeed.
    void Answer(TW_UINT16 argument, TW_UINT16 message, TW_UINT16 code);
    // What the source makes of the next offered messages (with TWRC_DSEVENT unless scripted otherwise).
    void QueueEvent(TW_UINT16 message) { m_events.push_back(message); }
    // The next transfer gives an image of `width` × 1 pixels; `pendingAfter` images are left after it.
    void QueueImage(int width, TW_UINT16 pendingAfter);
    // The pending count the next MSG_ENDXFER answers.
    void QueuePendingCount(TW_UINT16 count) { m_pendingCounts.push_back(count); }

    bool loadable = true;
    int loads = 0;
    int frees = 0;
    std::vector<Call> calls;

    // How often `argument`/`message` was called.
    int CountOf(TW_UINT16 argument, TW_UINT16 message) const;

private:
    static TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 argument,
                           TW_UINT16 message, TW_MEMREF data);
    TW_UINT16 Handle(bool toSource, TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data);

    corvane::twain::SourceManagerLoader* m_previous;
    std::map<std::pair<TW_UINT16, TW_UINT16>, std::deque<TW_UINT16>> m_answers;
    std::deque<TW_UINT16> m_events;
    std::deque<int> m_images;
    std::deque<TW_UINT16> m_pendingCounts;
};

} // namespace corvane::testing
