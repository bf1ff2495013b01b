// A CFile over a stream, so that an archive can be run on a memory stream or a storage's stream.
#pragma once

#include "corvane/com/stream.h"
#include "corvane/mfc/file.h"

namespace corvane {

class StreamFile : public CFile {
public:
    // Borrows `stream` (the caller keeps its reference).
    explicit StreamFile(IStream* stream);
    ~StreamFile() override;

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG length) override;
    void Flush() override {}
    void Close() override { stream_ = nullptr; }
    void Abort() override { stream_ = nullptr; }

private:
    IStream* stream_;
};

} // namespace corvane
