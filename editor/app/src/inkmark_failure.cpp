/*
 * Shows an inkmark's last error unless it is zero or its open failure counts as shown.
 */
#include "corvane/editor/inkmark_failure.h"

#include "corvane/engine/crypt_data.h"

void ShowInkmarkFailure(const CCryptData& inkmark, CWnd* parent) {
    if (inkmark.GetLastError() != 0 && !inkmark.IsOpenFailureShown())
        inkmark.ShowLastError(parent);
}
