/*
 * Keeps one shared set of waits for each reader; the getters return references, so values a test
 * sets later show through references already held.
 */
#include "reader_timing.h"

namespace corvane::smartcard {

namespace {

Reflex60Timing g_reflex60;
Argus210Timing g_argus210;

} // namespace

const Reflex60Timing& reflex60Timing() {
    return g_reflex60;
}

const Argus210Timing& argus210Timing() {
    return g_argus210;
}

void setReflex60TimingForTests(const Reflex60Timing& timing) {
    g_reflex60 = timing;
}

void setArgus210TimingForTests(const Argus210Timing& timing) {
    g_argus210 = timing;
}

} // namespace corvane::smartcard
