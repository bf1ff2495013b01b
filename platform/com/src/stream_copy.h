// IStream::CopyTo for any pair of streams: reads from one, writes to the other, in pieces.
#pragma once

#include "corvane/com/stream.h"

namespace corvane {

HRESULT copyStream(IStream* source, IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written);

} // namespace corvane
