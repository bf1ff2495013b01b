/*
 * Stands in for the TWAIN source manager in tests. The constructor puts the object in place as the
 * loader; Load hands out the static Entry, which passes each call to the current object's Handle.
 * Handle records the call, picks a default code, lets a scripted answer replace it, and then fills
 * the caller's data from the queues. Queued answers, events, images and counts are each used once,
 * in order.
 */
#include "scripted_source_manager.h"

#include <cstring>

namespace corvane::testing {

namespace {
// The entry point is a plain function without an object, so it finds its object here; with none
// alive it answers TWRC_FAILURE.
ScriptedSourceManager* g_current = nullptr;
// Only its address is used, as a library handle that is not null.
int g_libraryToken = 0;
} // namespace

ScriptedSourceManager::ScriptedSourceManager() : m_previous(corvane::twain::SetSourceManagerLoader(this)) {
    g_current = this;
}

ScriptedSourceManager::~ScriptedSourceManager() {
    corvane::twain::SetSourceManagerLoader(m_previous);
    g_current = nullptr;
}

std::optional<corvane::twain::SourceManagerLibrary> ScriptedSourceManager::Load() {
    // A refused load is not counted, so `loads` holds the successful ones.
    if (!loadable)
        return std::nullopt;
    ++loads;
    return corvane::twain::SourceManagerLibrary{&g_libraryToken, &ScriptedSourceManager::Entry};
}

void ScriptedSourceManager::Free(const corvane::twain::SourceManagerLibrary&) {
    ++frees;
}

void ScriptedSourceManager::Answer(TW_UINT16 argument, TW_UINT16 message, TW_UINT16 code) {
    m_answers[{argument, message}].push_back(code);
}

void ScriptedSourceManager::QueueImage(int width, TW_UINT16 pendingAfter) {
    m_images.push_back(width);
    // One count per image keeps both queues in step: each transfer's MSG_ENDXFER takes the count
    // queued with it.
    m_pendingCounts.push_back(pendingAfter);
}

int ScriptedSourceManager::CountOf(TW_UINT16 argument, TW_UINT16 message) const {
    int count = 0;
    for (const Call& call : calls)
        count += call.argument == argument && call.message == message;
    return count;
}

TW_UINT16 ScriptedSourceManager::Entry(TW_IDENTITY*, TW_IDENTITY* destination, TW_UINT32 group,
                                       TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    return g_current ? g_current->Handle(destination != nullptr, group, argument, message, data)
                     : TWRC_FAILURE;
}

TW_UINT16 ScriptedSourceManager::Handle(bool toSource, TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message,
                                        TW_MEMREF data) {
    // Recorded before the answer is chosen, so refused calls count as well.
    calls.push_back({toSource, group, argument, message});
    TW_UINT16 code = TWRC_SUCCESS;
    if (argument == DAT_EVENT)
        code = m_events.empty() ? TWRC_NOTDSEVENT : TWRC_DSEVENT;
    if (argument == DAT_IMAGENATIVEXFER)
        code = m_images.empty() ? TWRC_FAILURE : TWRC_XFERDONE;
    // The code must be settled before the queues are emptied below, as the defaults depend on
    // whether they hold anything.
    if (auto& scripted = m_answers[{argument, message}]; !scripted.empty()) {
        code = scripted.front();
        scripted.pop_front();
    }
    if (argument == DAT_EVENT) {
        auto* event = static_cast<TW_EVENT*>(data);
        event->TWMessage = MSG_NULL;
        if (!m_events.empty()) {
            event->TWMessage = m_events.front();
            m_events.pop_front();
        }
    }
    if (argument == DAT_IMAGENATIVEXFER && !m_images.empty()) {
        const int width = m_images.front();
        // The image is used up even when a scripted code refuses the transfer; no block is
        // allocated then.
        m_images.pop_front();
        if (code == TWRC_XFERDONE) {
            // A one-row packed DIB whose width tells the images apart.
            const size_t size = 40 + 8 + 4;
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
            auto* bytes = static_cast<BYTE*>(GlobalLock(block));
            // The fourth value packs two 16-bit fields, one plane and one bit per pixel. The
            // four-byte row holds widths up to 32.
            const uint32_t header[] = {40, uint32_t(width), 1, 0x00010001, 0, 4, 0, 0, 2, 2};
            std::memcpy(bytes, header, sizeof header);
            GlobalUnlock(block);
            *static_cast<HGLOBAL*>(data) = block;
        }
    }
    if (argument == DAT_PENDINGXFERS && data) {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        pending->Count = 0;
        // Only MSG_ENDXFER takes a queued count; MSG_RESET reports 0 and leaves the queue alone.
        if (message == MSG_ENDXFER && !m_pendingCounts.empty()) {
            pending->Count = m_pendingCounts.front();
            m_pendingCounts.pop_front();
        }
    }
    return code;
}

} // namespace corvane::testing
