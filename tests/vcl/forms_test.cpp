/*
 * Checks where a form ends up when it is shown, from its position setting, its owner, the main
 * form and the desktop the backend reports. Each case builds a fresh application with a main form,
 * shows a second form and compares both the form's bounds and those the backend got.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/testing/recording_backend.h"
#include "vcl/testing/recording_presenter.h"

namespace {

struct TPlacementCase {
  const char* name;
  TPosition position;
  // Chooses the owner of the form shown: the main form, or a plain component that has no place on
  // the screen, in which case the main form stands in.
  bool ownedByMain;
  TBounds expected;
};

// The main form at 100,50 400x300 on a 1000x800 desktop that starts at 0,20; the form
// shown is 200x100.
const TPlacementCase kPlacements[] = {
    {"designed keeps its place", poDesigned, false, {7, 9, 200, 100}},
    {"screen centre", poScreenCenter, false, {400, 370, 200, 100}},
    {"desktop centre", poDesktopCenter, false, {400, 370, 200, 100}},
    {"main form centre", poMainFormCenter, false, {200, 150, 200, 100}},
    {"owner form centre", poOwnerFormCenter, true, {200, 150, 200, 100}},
    {"owner form centre without an owner form", poOwnerFormCenter, false, {200, 150, 200, 100}},
};

class FormPlacement : public testing::TestWithParam<TPlacementCase> {};

TEST_P(FormPlacement, AFormIsPlacedByItsPositionWhenShown) {
  const TPlacementCase& c = GetParam();
  TRecordingBackend backend;
  // Centring includes the desktop's origin: left is 0 + (1000 - 200) / 2 = 400 and top is 20 +
  // (800 - 100) / 2 = 370. Over the main form it is 100 + (400 - 200) / 2 = 200 and 50 + (300 -
  // 100) / 2 = 150.
  backend.Desktop = {0, 20, 1000, 800};
  TRecordingPresenter presenter;
  TApplication application;
  application.Initialize();
  TForm* main = nullptr;
  // The first form created through the application becomes its main form, which the centring cases
  // rely on.
  application.CreateForm(main);
  main->SetBounds(100, 50, 400, 300);
  TComponent plainOwner(nullptr);
  auto* form = CreateComponent<TForm>(c.ownedByMain ? static_cast<TComponent*>(main) : &plainOwner);
  form->SetBounds(7, 9, 200, 100);
  form->SetPosition(c.position);

  form->Show();

  EXPECT_EQ((TBounds{form->Left(), form->Top(), form->Width(), form->Height()}), c.expected)
      << c.name;
  EXPECT_EQ(backend.RecordOf(*form).Bounds, c.expected) << "the window is where the form says";
  form->Hide();
  if (!c.ownedByMain) {
    delete form;
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, FormPlacement, testing::ValuesIn(kPlacements),
                         [](const testing::TestParamInfo<TPlacementCase>& info) {
                           // GoogleTest accepts no spaces in test names, so they become
                           // underscores.
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

TEST(FormPlacementWithoutDesktop, AScreenCentredFormKeepsItsPlaceWhenTheBackendCannotTell) {
  TRecordingBackend backend;
  TRecordingPresenter presenter;
  TComponent owner(nullptr);
  auto* form = CreateComponent<TForm>(&owner);
  form->SetBounds(7, 9, 200, 100);
  form->SetPosition(poScreenCenter);
  form->Show();
  EXPECT_EQ(form->Left(), 7);
  EXPECT_EQ(form->Top(), 9);
}

}  // namespace
