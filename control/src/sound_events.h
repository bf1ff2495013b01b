// The sounds the user assigns to the control's events (sign, verify, invalid) in the registry.
#pragma once

#include "corvane/base/types.h"

// Plays the sound assigned to the event named by string `eventId` under the scheme key (string 456); an
// event without a sound, or with an empty one, stays silent.
void PlaySoundEvent(UINT eventId);
