// Where the tool keeps records: an inkmark file, or the state of a signed text (the inkmark's embedded
// state, as a document keeps it) in a file of the same packed form.
#pragma once

#include "corvane/services/records.h"

#include <string>
#include <vector>

class CCryptData;

namespace corvane::inkmark {

using RecordBytes = std::vector<std::vector<BYTE>>;

// The records of a file in the storage object's packed form; false when it does not load.
bool LoadRecordFile(const std::string& path, RecordBytes* records);
// 1 when the records are an embedded state (their first is the inkmark object's own record).
bool IsState(const RecordBytes& records);
// The embedded state of `ink` into `path`, and back into a fresh object. Failures leave their message.
bool SaveState(CCryptData& ink, const std::string& path);
bool LoadState(CCryptData& ink, const RecordBytes& records);

} // namespace corvane::inkmark
