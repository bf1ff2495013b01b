// An inkmark file written here, read by python3-olefile: one stream "AmbrelStream" whose bytes parse as
// the packed record array by the test's own few lines of Python.
#include "program.h"
#include "storage_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Lists the file's streams, then each record as "size flags sha" from the packed array, checking the size
// table and that the bodies fill the stream exactly.
constexpr const char* kReader = R"(
import hashlib, struct, sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
print("streams", ",".join("/".join(entry) for entry in ole.listdir(streams=True, storages=True)))
data = ole.openstream("AmbrelStream").read()
count, = struct.unpack_from("<I", data, 0)
table = struct.unpack_from("<%dI" % count, data, 4)
offset = 4 + 4 * count
for entry in table:
    size, = struct.unpack_from("<I", data, offset)
    assert entry == size + 8, "table entry"
    body = data[offset + 4:offset + 4 + size]
    flags, = struct.unpack_from("<I", data, offset + 4 + size)
    print(size, flags, hashlib.sha1(body).hexdigest())
    offset += entry
assert offset == len(data), "trailing bytes"
)";

std::string sha1Hex(const Bytes& bytes) {
    const auto result =
        runProgram({kPython, "-c",
                    "import hashlib,sys; print(hashlib.sha1(bytes.fromhex(sys.argv[1])).hexdigest())", [&] {
                        std::ostringstream hex;
                        for (BYTE b : bytes)
                            hex << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
                        return hex.str();
                    }()});
    return result.output.substr(0, result.output.find('\n'));
}

TEST(SignatureStorageOlefile, ReadsTheInkmarkFileAsOneStreamOfThePackedArray) {
    ASSERT_TRUE(std::filesystem::exists(kPython)) << kPython << " is needed with python3-olefile";
    ASSERT_EQ(runProgram({kPython, "-c", "import olefile"}).exitCode, 0)
        << "python3-olefile is not installed";

    StorageClient client;
    const auto file = tempPath("olefile.dmk");
    std::u16string name = widePath(file);
    // Records on both sides of the compound file's 4096-byte small-stream limit.
    Records records = sampleRecords();
    records.push_back(patterned(9000, 0x12345678));
    ASSERT_EQ(client.save(namedMedium(AMBR_TYMED_DMKFILE, name), records), S_OK);

    const auto result = runProgram({kPython, "-c", kReader, file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::string expected = "streams AmbrelStream\n";
    for (const Record& record : records)
        expected += std::to_string(record.bytes.size()) + " " + std::to_string(record.flags) + " " +
                    sha1Hex(record.bytes) + "\n";
    EXPECT_EQ(result.output, expected);
}

} // namespace
