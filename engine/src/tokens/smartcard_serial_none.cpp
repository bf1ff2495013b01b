// The smart-card reader of the control deliverable, which is built without card access.
#include "corvane/engine/token_readers.h"

BOOL GetSmartcardSerial(BYTE** /*value*/, int* /*length*/, int* /*reasonId*/) {
    return FALSE;
}
