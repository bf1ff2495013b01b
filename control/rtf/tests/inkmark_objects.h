// RTF of documents holding the control's own objects, as a container writes them.
#pragma once

#include "corvane/base/guid.h"
#include "corvane/rtf/rtf_scanner.h"

#include <cstdio>
#include <string>

namespace corvane::testing {

inline ControlClassId testControlClassId() {
    return guidToBytes(*guidFromString("{4E1D5B2A-8C3F-4A70-9E61-2B7D0C9F1A35}"));
}

// An embedded object group: the class name in clear, then the object data in hexadecimal with the class
// identifier `classId` (memory order) inside the stored compound file, broken over lines as containers write
// it (and in both cases of hexadecimal digits).
inline std::string inkmarkObject(bool withClassId = true,
                                 const ControlClassId& classId = testControlClassId()) {
    std::string data = "0105000002000000090000"
                       "00416d6272656c2e3100000000000000\r\n"
                       "d0cf11e0a1b11ae10000000000000000";
    for (size_t i = 0; withClassId && i < classId.size(); ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, i < 8 ? "%02x" : "%02X", classId[i]);
        data += (i == 8 ? "\r\n" : "") + std::string(pair);
    }
    data += "00000000\r\n";
    return "{\\object\\objemb\\objw1200\\objh600{\\*\\objclass Ambrel.1}{\\*\\objdata " + data +
           "}{\\result{\\pict\\wmetafile8\\picw100 0100090000}}}";
}

} // namespace corvane::testing
