// A TVornic2 on its own, hosting the scripted control, inside an initialised application
// whose boxes the recording presenter takes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "VORNIC2Lib_TLB/TVornic2.h"
#include "scripted_vornic.h"
#include "vcl/application.h"
#include "vcl/testing/recording_presenter.h"

class BindingTest : public testing::Test {
 protected:
  BindingTest() {
    application.Initialize();
    vornic = std::make_unique<TScriptedVornicClass>();
    owner = new TComponent(&application);
  }
  ~BindingTest() override {
    // The wrappers go first, while the class is still registered and the script lives.
    application.Shutdown();
    vornic.reset();
  }

  // A wrapper the way the window description makes one: created, given its stored state,
  // then finished when the reader is done.
  TVornic2* MakeWrapper(std::vector<std::uint8_t> state = {}) {
    TVornic2* wrapper = CreateComponent<TVornic2>(owner);
    if (!state.empty()) {
      wrapper->SetStoredState(std::move(state));
    }
    wrapper->Loaded();
    return wrapper;
  }

  TVornicScript& Script() { return vornic->Script(); }

  TRecordingPresenter presenter;
  TApplication application;
  std::unique_ptr<TScriptedVornicClass> vornic;
  TComponent* owner = nullptr;
};
