/*
 * Turns a load status into its fixed message; Ok gives empty text, and a value outside the
 * enumeration falls back to the message for files that are not BMP.
 */
#include "corvane/bitmap/document_file.h"

namespace corvane {

const char* BmpRefusalMessage(BmpStatus status) {
    switch (status) {
    case BmpStatus::Ok:
        return "";
    case BmpStatus::NotBmp:
        return kNotBmpMessage;
    case BmpStatus::NotMonochrome:
        return kNotBlackWhiteMessage;
    case BmpStatus::SizeOutOfRange:
        return kSizeOutOfRangeMessage;
    case BmpStatus::TooLarge:
        return kImageTooLargeMessage;
    case BmpStatus::CannotOpen:
        return kCannotOpenMessage;
    }
    return kNotBmpMessage;
}

} // namespace corvane
