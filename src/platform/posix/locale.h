// The user's locale, as far as doket needs it.
#pragma once

#include "console/console.h"

namespace doket {

// How texts from the file show in the user's character set: UTF-8 glyphs
// when it is UTF-8, bytes otherwise.
TextRendering locale_text_rendering();

}  // namespace doket
