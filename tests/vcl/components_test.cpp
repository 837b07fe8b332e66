/*
 * Exercises the ownership tree and class information that the visual controls build on. Components
 * register with an owner when constructed, leave it when destroyed, and are destroyed with it if
 * still there. TTracked writes its destruction into a log shared with the test, which makes the
 * order visible, while TTwoPhase can fail after its constructor has finished.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/classes.h"
#include "vcl/stdctrls.h"

namespace {

// Notes its own destruction, so that tests can see who destroyed what, and when.
class TTracked : public TComponent {
 public:
  TTracked(TComponent* owner, std::vector<std::string>& log, std::string tag)
      : TComponent(owner), log_(log), tag_(std::move(tag)) {}
  ~TTracked() override { log_.push_back(tag_); }
  void BeforeDestruction() override { log_.push_back("before " + tag_); }

 private:
  // Held by reference, so the log must be declared before the owner whose destruction still writes
  // to it.
  std::vector<std::string>& log_;
  std::string tag_;
};

TEST(Component, OwnerDestroysWhatItOwnsNewestFirst) {
  std::vector<std::string> log;
  {
    TComponent owner(nullptr);
    // The pointer is dropped on purpose of ownership: the owner deletes the component when the
    // block ends.
    new TTracked(&owner, log, "a");
    auto* b = new TTracked(&owner, log, "b");
    new TTracked(b, log, "b.1");
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(b->Owner(), &owner);
  }
  // A destructor body runs before the base destroys what the component owns.
  EXPECT_EQ(log, (std::vector<std::string>{"before b", "b", "before b.1", "b.1", "before a", "a"}));
}

TEST(Component, DestroyingAComponentLeavesItsOwner) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  auto* a = new TTracked(&owner, log, "a");
  auto* b = new TTracked(&owner, log, "b");
  a->Free();
  EXPECT_EQ(owner.ComponentCount(), 1);
  // Freeing a closes the gap in the list, so b moves from index 1 to index 0 and index 1 is out of
  // range.
  EXPECT_EQ(owner.Components(0), b);
  EXPECT_THROW(owner.Components(1), EComponentError);
}

TEST(Component, NamesAreIdentifiersUniqueWithoutCase) {
  TComponent owner(nullptr);
  // These are locals with an owner. They are destroyed before it and take themselves off its list,
  // so the owner does not try to delete them.
  TComponent a(&owner);
  TComponent b(&owner);
  a.SetName("btnOpen");
  EXPECT_EQ(owner.FindComponent("BTNOPEN"), &a);
  EXPECT_THROW(b.SetName("BtnOpen"), EComponentError);
  EXPECT_THROW(b.SetName("1st"), EComponentError);
  EXPECT_THROW(b.SetName("has space"), EComponentError);
  b.SetName("_second2");
  EXPECT_EQ(owner.FindComponent("_second2"), &b);
  a.SetName("btnOpen");  // the same name again is no clash with itself
  EXPECT_EQ(owner.FindComponent(""), nullptr);
}

TEST(Component, ClassInformationFollowsTheHierarchy) {
  TComponent owner(nullptr);
  TButton button(&owner);
  EXPECT_EQ(button.ClassName(), "TButton");
  EXPECT_TRUE(button.InheritsFrom(TWinControl::StaticClass()));
  EXPECT_TRUE(button.InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(button.InheritsFrom(TLabel::StaticClass()));
  ASSERT_NE(FindClass("TButton"), nullptr);
  // The registry hands back the very object that StaticClass returns, so class information can be
  // compared by address. An unknown name gives null, not an exception.
  EXPECT_EQ(FindClass("TButton"), &TButton::StaticClass());
  EXPECT_EQ(FindClass("TButon"), nullptr);
  // Inherited tables: Left comes from TControl, OnClick from TButton.
  EXPECT_NE(TButton::StaticClass().FindProperty("Left"), nullptr);
  EXPECT_NE(TButton::StaticClass().FindEvent("OnClick"), nullptr);
  EXPECT_EQ(TLabel::StaticClass().FindEvent("OnClick"), nullptr);
}

// The second construction phase runs after the constructor, where virtual calls reach the
// derived class; a failure there destroys the half-made component.
class TTwoPhase : public TComponent {
 public:
  explicit TTwoPhase(TComponent* owner) : TComponent(owner) {}
  void AfterConstruction() override {
    if (Fail) {
      throw Exception("set-up failed");
    }
    Ready = true;
  }
  // Static because it has to be set before the component exists; the test puts it back to false
  // for whoever comes next.
  static inline bool Fail = false;
  bool Ready = false;
};

TEST(Component, CreateComponentRunsTheSecondPhase) {
  TComponent owner(nullptr);
  TTwoPhase::Fail = false;
  TTwoPhase* ok = CreateComponent<TTwoPhase>(&owner);
  EXPECT_TRUE(ok->Ready);
  TTwoPhase::Fail = true;
  EXPECT_THROW(CreateComponent<TTwoPhase>(&owner), Exception);
  // The failed component has already left the owner, so just the first one is counted.
  EXPECT_EQ(owner.ComponentCount(), 1);
  TTwoPhase::Fail = false;
}

TEST(Component, DesignScopeMarksNewComponentsAndTheirOwned) {
  TComponent plain(nullptr);
  EXPECT_FALSE(plain.IsDesigning());
  TComponent* designed = nullptr;
  {
    TDesignScope scope;
    designed = new TComponent(nullptr);
  }
  // Created after the scope has ended, so its design state can come from nowhere but its owner.
  auto* owned = new TComponent(designed);
  EXPECT_TRUE(designed->IsDesigning());
  EXPECT_TRUE(owned->IsDesigning());
  // It has no owner to delete it; deleting it also destroys the component it owns.
  delete designed;
}

}  // namespace
