// CMemFile: a file held in memory that grows as it is written; its bytes can be taken out with Detach.
#pragma once

#include "corvane/mfc/file.h"

#include <vector>

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    CMemFile() = default;
    // A file holding a copy of the bytes, positioned at their start.
    CMemFile(const BYTE* bytes, size_t size) : data_(bytes, bytes + size) {}
    explicit CMemFile(std::vector<BYTE> bytes) : data_(std::move(bytes)) {}

    BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return position_; }
    ULONGLONG GetLength() const override { return data_.size(); }
    void SetLength(ULONGLONG length) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

    const std::vector<BYTE>& Data() const { return data_; }
    // Hands the bytes over and leaves the file empty.
    std::vector<BYTE> Detach();

private:
    std::vector<BYTE> data_;
    size_t position_ = 0;
};
