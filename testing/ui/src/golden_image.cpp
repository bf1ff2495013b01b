/*
 * Compares a picture pixel for pixel with the PNG stored under its name, or writes that PNG and
 * compares nothing when CORVANE_UPDATE_GOLDEN is set, whatever its value.
 */
#include "corvane/testing/golden_image.h"

#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

namespace corvane::testing {

void ExpectGoldenImage(const QImage& shown, const std::string& folder, const std::string& name) {
    // QImage equality fails on differing formats, so both sides are brought to RGB32.
    const QImage picture = shown.convertToFormat(QImage::Format_RGB32);
    const std::string path = folder + "/" + name + ".png";
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
        return;
    }
    const QImage stored(QString::fromStdString(path));
    ASSERT_FALSE(stored.isNull()) << path << " is missing; run with CORVANE_UPDATE_GOLDEN=1 to write it";
    EXPECT_EQ(picture, stored.convertToFormat(QImage::Format_RGB32)) << name;
}

} // namespace corvane::testing
