// The demo window listening as a user starts it: Open, then Start Listen, with what it
// shows of each event also handed to the benchmark that counts it.
#pragma once

#include <cstddef>
#include <cstdio>

#include "VornicDemo/VornicDemo.h"
#include "vcl/application.h"

namespace bench {

// Clicks Open and Start Listen on Form1; `shown(units)` runs after the window's own handler
// for every event. False, with the application told to end, when either click failed.
template <class F>
bool StartListening(F shown) {
  Form1->btnOpen->Click();
  Form1->btnStartListen->Click();
  if (!Form1->Vornic2->IsOpen() || Form1->btnStartListen->Enabled()) {
    std::printf("failed opening or listening\n");
    std::fflush(stdout);
    Application->Terminate();
    return false;
  }
  const auto handler = Form1->Vornic2->OnData.Handler();
  Form1->Vornic2->OnData = [handler, shown](TObject* sender, const WideString& data) {
    handler(sender, data);
    shown(data.Length());
  };
  return true;
}

}  // namespace bench
