/*
 * Appends a fixed mark to a view's title or cuts it off by its length, passing unmarked titles
 * through when no mark is due.
 */
#include "frame/x509_title.h"

#include "corvane/engine/system_certificate.h"

std::string WithoutX509Suffix(const std::string& title) {
    return title.ends_with(kX509TitleSuffix)
               ? title.substr(0, title.size() - std::string(kX509TitleSuffix).size())
               : title;
}

std::string WithX509Suffix(const std::string& title) {
    return IsSystemCertificateImported() ? title + kX509TitleSuffix : WithoutX509Suffix(title);
}
