/*
 * Appends help requests to one in-memory list; HelpRequests returns it by reference, so later
 * records or clears show through.
 */
#include "corvane/ui/help.h"

namespace corvane::ui {

namespace {
std::vector<HelpRequest>& requests() {
    static std::vector<HelpRequest> list;
    return list;
}
} // namespace

void RecordHelpRequest(UINT command, DWORD_PTR data) {
    requests().push_back({command, data});
}
const std::vector<HelpRequest>& HelpRequests() {
    return requests();
}
void ClearHelpRequests() {
    requests().clear();
}

} // namespace corvane::ui
