/*
 * Copies up to a given number of bytes between two streams through a fixed stack buffer, and
 * reports how much was read and written even when it fails.
 */
#include "stream_copy.h"

#include <algorithm>

namespace corvane {

HRESULT copyStream(IStream* source, IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) {
    if (!target)
        return STG_E_INVALIDPOINTER;
    ULONGLONG totalRead = 0;
    ULONGLONG totalWritten = 0;
    HRESULT hr = S_OK;
    BYTE buffer[16384];
    while (totalRead < size.QuadPart) {
        ULONG got = 0;
        hr = source->Read(buffer, ULONG(std::min<ULONGLONG>(sizeof buffer, size.QuadPart - totalRead)), &got);
        // A successful read of nothing means the source has ended: the copy stops with S_OK and a
        // smaller count.
        if (FAILED(hr) || got == 0)
            break;
        totalRead += got;
        ULONG put = 0;
        hr = target->Write(buffer, got, &put);
        totalWritten += put;
        if (FAILED(hr))
            break;
    }
    if (read)
        read->QuadPart = totalRead;
    if (written)
        written->QuadPart = totalWritten;
    return FAILED(hr) ? hr : S_OK;
}

} // namespace corvane
