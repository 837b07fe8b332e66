// The small picture the control shows where its host placed it.
#pragma once

#include "vcl/bitmap.h"

namespace connector {

const TBitmapData& ControlIcon();

}  // namespace connector
