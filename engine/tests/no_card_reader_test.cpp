// The smart-card reader of the control deliverable, built without card access.
#include "corvane/engine/token_readers.h"

#include <gtest/gtest.h>

namespace {

TEST(NoCardReader, AnswersNothingAtOnceAndWritesNoReason) {
    BYTE* value = nullptr;
    int length = -1;
    int reason = -1;
    EXPECT_FALSE(GetSmartcardSerial(&value, &length, &reason));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(reason, -1);
}

} // namespace
