// Whether and where a connection records its session, and how its files rotate.
#pragma once

#include <string>

#include "capture/recorder.h"
#include "settings/settings.h"

namespace connector {

// The recording the settings ask for: their capturePath when capture is on, else the VORNIC_CAPTURE
// variable (for hosts that cannot set it); empty path: none. The rotation comes from
// VORNIC_CAPTURE_LIMIT (a file's size at most, in bytes or with a k, M or G suffix;
// 64M unless set) and VORNIC_CAPTURE_FILES (the files kept, 4 unless set). Throws
// TConnectorError (Capture) for a variable it cannot take, naming it.
TCaptureSettings CaptureSettingsOf(const TSettings& settings);

// The line a recording begins with: the link and its settings.
std::string SessionNote(const TSettings& settings, const std::string& subject);

}  // namespace connector
