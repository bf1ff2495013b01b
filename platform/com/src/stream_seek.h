// IStream::Seek for any stream whose bytes end at a known size: moves `position` and reports where it is.
#pragma once

#include "corvane/com/stream.h"

namespace corvane {

inline HRESULT seekStream(ULONGLONG& position, ULONGLONG end, LARGE_INTEGER move, DWORD origin,
                          ULARGE_INTEGER* newPosition) {
    LONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        break;
    case STREAM_SEEK_CUR:
        base = LONGLONG(position);
        break;
    case STREAM_SEEK_END:
        base = LONGLONG(end);
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    if (move.QuadPart < -base)
        return STG_E_INVALIDFUNCTION;
    position = ULONGLONG(base + move.QuadPart);
    if (newPosition)
        newPosition->QuadPart = position;
    return S_OK;
}

} // namespace corvane
