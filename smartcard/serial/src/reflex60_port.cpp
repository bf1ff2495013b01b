/*
 * Makes ports through a replaceable maker kept in a function-local static; while that maker is
 * empty, a plain ComPort is made.
 */
#include "reflex60_port.h"

namespace corvane::smartcard {

namespace {

ComPortMaker& Maker() {
    static ComPortMaker maker;
    return maker;
}

} // namespace

std::unique_ptr<ComPort> makeReflex60Port() {
    return Maker() ? Maker()() : std::make_unique<ComPort>();
}

void setReflex60PortMaker(ComPortMaker maker) {
    Maker() = std::move(maker);
}

} // namespace corvane::smartcard
