// Pieces of the exported editor functions that the engine's tests reach directly.
#pragma once

#include "EditConf.h"

// The engine's settings of input `position` from the player's: output size and aspect
// take effect only through crop and zoom; watermark and subtitle effect stay with the
// player.
EditConf editConfFromAV(const AVEditConf& from, int position);
