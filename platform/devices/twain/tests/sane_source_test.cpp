// A backend that fails part of the way through a frame gives no image, and the scan is cancelled so the
// device is free again. The real "test" backend delivers the first piece; the failure is put in after it,
// because that backend's own failing-read setting fails before its reader thread is under way, and
// cancelling the thread then can deadlock inside the backend.
#include "corvane/testing/private_sane.h"
#include "packed_dib.h"
#include "sane_library.h"
#include "sane_source.h"

#include <gtest/gtest.h>

namespace {

using namespace corvane::twain;
using corvane::testing::PrivateSane;
using corvane::twain::testing::Height;
using corvane::twain::testing::InkCount;
using corvane::twain::testing::Width;

enum class Fault { None, Status, OversizedLength };

struct Injected {
    decltype(&::sane_read) realRead = nullptr;
    Fault fault = Fault::None;
    SANE_Status status = SANE_STATUS_GOOD;
    int reads = 0;
};
Injected injected;

SANE_Status ReadThenFail(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) {
    if (injected.fault == Fault::None || injected.reads++ == 0)
        return injected.realRead(handle, data, maxLength, length);
    if (injected.fault == Fault::OversizedLength) {
        *length = maxLength + 1;
        return SANE_STATUS_GOOD;
    }
    *length = 0;
    return injected.status;
}

TEST(SaneSource, FailingPartOfTheWayGivesNoImageAndTheNextScanStillWorks) {
    PrivateSane sane;
    std::unique_ptr<SaneLibrary> library = LoadSaneLibrary("libsane.so.1");
    ASSERT_TRUE(library);
    SANE_Int version = 0;
    ASSERT_EQ(library->init(&version, nullptr), SANE_STATUS_GOOD);
    injected.realRead = library->read;
    library->read = ReadThenFail;
    {
        std::unique_ptr<SaneSource> source = SaneSource::Open(*library, "test:0");
        ASSERT_TRUE(source);
        const struct {
            const char* name;
            Fault fault;
            SANE_Status status;
        } cases[] = {
            {"I/O error", Fault::Status, SANE_STATUS_IO_ERROR},
            {"jammed", Fault::Status, SANE_STATUS_JAMMED},
            {"end of file before the frame is whole", Fault::Status, SANE_STATUS_EOF},
            {"cancelled", Fault::Status, SANE_STATUS_CANCELLED},
            {"more bytes claimed than the buffer holds", Fault::OversizedLength, SANE_STATUS_GOOD},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            injected.fault = c.fault;
            injected.status = c.status;
            injected.reads = 0;
            EXPECT_FALSE(source->ScanFrame());
            EXPECT_EQ(injected.reads, 2);
            // The failed scan was cancelled: the next one starts and arrives whole.
            injected.fault = Fault::None;
            const auto dib = source->ScanFrame();
            ASSERT_TRUE(dib);
            EXPECT_EQ(InkCount(*dib), Width(*dib) * Height(*dib));
        }
    }
    library->exit();
}

} // namespace
