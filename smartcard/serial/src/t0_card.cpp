/*
 * Supplies T0_Card's destructor and an is310 that answers 0.
 */
#include "corvane/smartcard/serial/t0_card.h"

T0_Card::~T0_Card() = default;

unsigned char T0_Card::is310() {
    return 0;
}
