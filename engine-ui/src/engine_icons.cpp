#include "corvane/engine_ui/engine_icons.h"

#include "corvane/ui/stock_icons.h"

namespace corvane::engine_ui {

namespace {

struct IconMeaning {
    UINT id;
    StockIcon picture;
};

constexpr IconMeaning kIcons[] = {
    {128, StockIcon::Question},      // verification not made yet
    {282, StockIcon::Error},         // verification failed
    {283, StockIcon::Passed},        // verification passed
    {10207, StockIcon::Certificate}, // certificate state
    {10239, StockIcon::Network},     // a certificate up the chain
    {10240, StockIcon::Certificate}, // the certificate page
    {10243, StockIcon::Certificate}, // the certificate before the newest
    {10244, StockIcon::File},        // the newest certificate
    {10246, StockIcon::Question},    // unknown certificate or issuer
    {10247, StockIcon::Warning},     // expired
    {10248, StockIcon::Error},       // invalid
    {14700, StockIcon::Warning},     // inkmarks cannot be saved
    {16200, StockIcon::Key},         // public key
    {32515, StockIcon::Warning},     // the standard exclamation
};

} // namespace

void ShowEngineIcon(CWnd* window, UINT iconId) {
    StockIcon picture = StockIcon::Application;
    for (const IconMeaning& icon : kIcons)
        if (icon.id == iconId)
            picture = icon.picture;
    SetIconById(window, iconId, picture);
}

} // namespace corvane::engine_ui
