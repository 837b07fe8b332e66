/*
 * Exercises connection points, through which an object calls the sinks that its clients have
 * registered. The fixture holds an event source and its single point; tests Advise recording
 * sinks, receive a cookie for each, Fire events and compare what the sinks wrote down. Much of the
 * file concerns lifetime: reference counts show who holds a sink, and separate tests change the
 * list of sinks during an event, let the point outlive its container, and advise from several
 * threads at once.
 */
#include "com/connpt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "com/persist.h"

namespace {

// {7D0E4B60-1A2B-4C3D-8E9F-A0B1C2D3E4F5}
inline constexpr IID kEvents{
    0x7D0E4B60, 0x1A2B, 0x4C3D, {0x8E, 0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}};
// {7D0E4B60-1A2B-4C3D-8E9F-A0B1C2D3E4F6}
inline constexpr IID kOtherEvents{
    0x7D0E4B60, 0x1A2B, 0x4C3D, {0x8E, 0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF6}};

// The event interface, a dispinterface: its slots are IDispatch's.
struct IFixtureEvents : IDispatch {};

}  // namespace

// Ties the id kEvents to the interface type. This stands at global scope, so the unnamed namespace
// is closed before it and reopened after it.
VORNIC_DECLARE_IID(IFixtureEvents, kEvents);

namespace {

// An object raising events of kEvents, the way a control embeds the connection points.
class TEventSource final : public TComObject<IConnectionPointContainer> {
 public:
  // The source passes itself along so that the point can later answer GetConnectionPointContainer.
  TEventSource() { point_ = points_.Add(this, kEvents); }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    return points_.EnumConnectionPoints(points);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    return points_.FindConnectionPoint(riid, point);
  }
  TConnectionPoint* Point() { return point_; }

 private:
  TConnectionPoints points_;
  // Borrowed from points_, which created it; this class does not release it.
  TConnectionPoint* point_;
};

struct TCall {
  DISPID dispid;
  WORD flags;
  std::vector<LONG> args;  // as received: last first
};

// A sink recording its events. `Interfaces` says what it answers to.
template <class... Interfaces>
class TRecordingSink final : public TComObject<Interfaces...> {
 public:
  // The id is noted before the query is answered, so refused interfaces are recorded too. That
  // lets a test see the order in which Advise tries them.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    asked.push_back(riid);
    return TComObject<Interfaces...>::QueryInterface(riid, object);
  }
  // Events should reach a sink through Invoke alone, so a call to any of the other IDispatch
  // methods fails the test.
  HRESULT GetTypeInfoCount(UINT*) override { return Unexpected(); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return Unexpected(); }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return Unexpected(); }
  HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                 EXCEPINFO*, UINT*) override {
    EXPECT_EQ(riid, IID_NULL);
    TCall call{member, flags, {}};
    // `params` is used without a null check, so even an event fired without arguments must arrive
    // with an empty DISPPARAMS.
    for (UINT i = 0; i < params->cArgs; ++i) {
      // The type tag is not examined, so tests must fire VT_I4 arguments only.
      call.args.push_back(params->rgvarg[i].lVal);
    }
    calls.push_back(call);
    // The hook runs after the call is recorded and while this Invoke is still active, which is the
    // moment when a sink may change the connections.
    if (onEvent) {
      onEvent();
    }
    // This reads a member after the hook. If the hook's Unadvise had freed the sink, it would be a
    // read of freed memory.
    return answer;
  }

  std::vector<IID> asked;
  std::vector<TCall> calls;
  std::function<void()> onEvent;
  HRESULT answer = S_OK;

 private:
  HRESULT Unexpected() {
    ADD_FAILURE() << "unexpected call";
    return E_NOTIMPL;
  }
};

using TEventSink = TRecordingSink<IFixtureEvents, IDispatch>;
using TDispatchSink = TRecordingSink<IDispatch>;

// Offers neither the event interface nor IDispatch, so the point has no way of calling it.
class TNotASink final : public TComObject<IPersist> {
 public:
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
};

// Release returns the count after undoing the AddRef, so the result is the number of references
// held by everyone, the test's own included.
ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

class ConnectionPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = MakeObject<TEventSource>();
    // The point is obtained through the container, as a client would do it, and point_ keeps a
    // reference of its own. That allows one test to drop the source and go on using the point.
    ASSERT_EQ(source_->FindConnectionPoint(kEvents, point_.Receive()), S_OK);
  }

  ComPtr<TEventSource> source_;
  ComPtr<IConnectionPoint> point_;
};

TEST_F(ConnectionPoints, ContainerFindsThePointByEventInterface) {
  IID iid{};
  ASSERT_EQ(point_->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, kEvents);
  EXPECT_EQ(point_.Get(), static_cast<IConnectionPoint*>(source_->Point()));

  // An invalid starting value makes it visible that a failed lookup clears the output.
  IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(0x1);
  EXPECT_EQ(source_->FindConnectionPoint(kOtherEvents, &none), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(source_->FindConnectionPoint(kEvents, nullptr), E_POINTER);

  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(point_->GetConnectionPointContainer(container.Receive()), S_OK);
  EXPECT_EQ(container.Get(), static_cast<IConnectionPointContainer*>(source_.Get()));
}

TEST_F(ConnectionPoints, EnumeratesThePoints) {
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(source_->EnumConnectionPoints(points.Receive()), S_OK);
  IConnectionPoint* got[2] = {};
  ULONG fetched = 0;
  // Two are requested and one exists: the call returns S_FALSE with `fetched` at 1, and that one
  // pointer carries a reference the caller must release.
  EXPECT_EQ(points->Next(2, got, &fetched), S_FALSE) << "fewer than asked for";
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(got[0], point_.Get());
  got[0]->Release();
  EXPECT_EQ(points->Next(1, got, nullptr), S_FALSE);
  EXPECT_EQ(points->Next(2, got, nullptr), E_POINTER) << "a count above 1 needs `fetched`";

  EXPECT_EQ(points->Reset(), S_OK);
  // Cloned at the start, before the original skips past its only element. If the two shared a
  // position, the clone's Next below would find nothing.
  ComPtr<IEnumConnectionPoints> clone;
  ASSERT_EQ(points->Clone(clone.Receive()), S_OK);
  EXPECT_EQ(points->Skip(1), S_OK);
  EXPECT_EQ(points->Skip(1), S_FALSE);
  ASSERT_EQ(clone->Next(1, got, nullptr), S_OK) << "the clone has a position of its own";
  got[0]->Release();
}

TEST_F(ConnectionPoints, AdviseAsksForTheEventInterfaceFirst) {
  auto sink = MakeObject<TEventSink>();
  DWORD cookie = 0;
  ASSERT_EQ(point_->Advise(sink->Identity(), &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  ASSERT_FALSE(sink->asked.empty());
  EXPECT_EQ(sink->asked.front(), kEvents);
  EXPECT_EQ(CountOf(sink->Identity()), 2u) << "the point holds one reference";
  ASSERT_EQ(point_->Unadvise(cookie), S_OK);
  EXPECT_EQ(CountOf(sink->Identity()), 1u) << "and gives it back on Unadvise";
}

TEST_F(ConnectionPoints, AdviseFallsBackToIDispatchAndRefusesOtherSinks) {
  auto dispatchOnly = MakeObject<TDispatchSink>();
  DWORD cookie = 0;
  ASSERT_EQ(point_->Advise(dispatchOnly->Identity(), &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  // The exact list shows that IDispatch is asked for only after kEvents was refused, and that
  // nothing else is asked.
  EXPECT_EQ(dispatchOnly->asked, (std::vector<IID>{kEvents, IID_IDispatch}));

  auto notASink = MakeObject<TNotASink>();
  // Not zero, so that the refused Advise can be seen to clear the cookie.
  DWORD refused = 77;
  EXPECT_EQ(point_->Advise(notASink->Identity(), &refused), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(CountOf(notASink->Identity()), 1u) << "nothing kept of a refused sink";

  EXPECT_EQ(point_->Advise(nullptr, &refused), E_POINTER);
  EXPECT_EQ(point_->Advise(dispatchOnly->Identity(), nullptr), E_POINTER);
}

TEST_F(ConnectionPoints, CookiesAreDistinctAndUnknownOnesRefused) {
  auto sink = MakeObject<TEventSink>();
  DWORD first = 0;
  DWORD second = 0;
  ASSERT_EQ(point_->Advise(sink->Identity(), &first), S_OK);
  ASSERT_EQ(point_->Advise(sink->Identity(), &second), S_OK);
  EXPECT_NE(first, second);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);

  struct Case {
    const char* name;
    DWORD cookie;
  };
  // Only two cookies have been given out so far, so a value 100 past the second belongs to no
  // connection.
  const Case unknown[] = {{"zero", 0}, {"never given", second + 100}};
  for (const Case& c : unknown) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(point_->Unadvise(c.cookie), CONNECT_E_NOCONNECTION);
  }
  EXPECT_EQ(point_->Unadvise(first), S_OK);
  EXPECT_EQ(point_->Unadvise(first), CONNECT_E_NOCONNECTION) << "already given back";
  DWORD third = 0;
  ASSERT_EQ(point_->Advise(sink->Identity(), &third), S_OK);
  EXPECT_NE(third, first) << "a cookie just given back is not handed out again at once";
  EXPECT_NE(third, second);
}

TEST_F(ConnectionPoints, FireCallsEverySinkWithTheArguments) {
  auto a = MakeObject<TEventSink>();
  auto b = MakeObject<TDispatchSink>();
  DWORD cookie = 0;
  // Both calls write to the same variable, since this test does not unadvise and needs no cookie
  // afterwards.
  point_->Advise(a->Identity(), &cookie);
  point_->Advise(b->Identity(), &cookie);

  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = args[1].vt = VT_I4;
  args[0].lVal = 20;  // the last argument comes first
  args[1].lVal = 10;
  DISPPARAMS params{args, nullptr, 2, 0};
  EXPECT_EQ(source_->Point()->Fire(3, &params), S_OK);

  Variant first = Variant::FromInt(1);
  Variant second = Variant::FromInt(2);
  // This form takes arguments in reading order and turns them round for the sinks: 1, 2 arrives as
  // 2, 1, the order in which DISPPARAMS stores them.
  EXPECT_EQ(source_->Point()->Fire(4, {*first.Get(), *second.Get()}), S_OK);
  EXPECT_EQ(source_->Point()->Fire(2, nullptr), S_OK) << "an event without arguments";

  for (const auto& calls : {a->calls, b->calls}) {
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].dispid, 3);
    EXPECT_EQ(calls[0].flags, DISPATCH_METHOD);
    EXPECT_EQ(calls[0].args, (std::vector<LONG>{20, 10}));
    EXPECT_EQ(calls[1].dispid, 4);
    EXPECT_EQ(calls[1].args, (std::vector<LONG>{2, 1})) << "natural order is reversed";
    EXPECT_EQ(calls[2].dispid, 2);
    EXPECT_TRUE(calls[2].args.empty());
  }
}

TEST_F(ConnectionPoints, AFailingSinkDoesNotStopTheOthers) {
  auto failing = MakeObject<TEventSink>();
  failing->answer = E_FAIL;
  auto later = MakeObject<TEventSink>();
  later->answer = DISP_E_MEMBERNOTFOUND;
  auto fine = MakeObject<TEventSink>();
  DWORD cookie = 0;
  point_->Advise(fine->Identity(), &cookie);
  point_->Advise(failing->Identity(), &cookie);
  point_->Advise(later->Identity(), &cookie);
  // The sinks answer S_OK, E_FAIL and DISP_E_MEMBERNOTFOUND in the order they were advised. The
  // result is the first failure, neither the first answer nor the last.
  EXPECT_EQ(source_->Point()->Fire(1, nullptr), E_FAIL) << "the first failure is returned";
  EXPECT_EQ(fine->calls.size(), 1u);
  EXPECT_EQ(failing->calls.size(), 1u);
  EXPECT_EQ(later->calls.size(), 1u);
}

TEST_F(ConnectionPoints, ASinkMayUnadviseDuringItsOwnEvent) {
  // Declared outside the block because the hook refers to it after the sink's ComPtr has gone.
  DWORD cookie = 0;
  {
    auto sink = MakeObject<TEventSink>();
    TEventSink* raw = sink.Get();
    // The hook holds no reference to the sink. One captured here would keep the sink alive and
    // hide the case being tested.
    raw->onEvent = [this, &cookie] { EXPECT_EQ(point_->Unadvise(cookie), S_OK); };
    ASSERT_EQ(point_->Advise(sink->Identity(), &cookie), S_OK);
  }
  // The point holds the sink's only reference now; the unadvise inside the event must not
  // free it while its Invoke is still running (the address sanitizer would see it).
  auto other = MakeObject<TEventSink>();
  DWORD otherCookie = 0;
  point_->Advise(other->Identity(), &otherCookie);
  EXPECT_EQ(source_->Point()->Fire(1, nullptr), S_OK);
  EXPECT_EQ(other->calls.size(), 1u) << "the next sink is still called";
  // One of the two sinks removed itself during the event, so only `other` is left.
  EXPECT_EQ(source_->Point()->Sinks().size(), 1u);
  EXPECT_EQ(point_->Unadvise(cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(ConnectionPoints, SinksAdvisedDuringAnEventWaitForTheNext) {
  auto first = MakeObject<TEventSink>();
  auto added = MakeObject<TEventSink>();
  DWORD cookie = 0;
  first->onEvent = [&] {
    DWORD newCookie = 0;
    point_->Advise(added->Identity(), &newCookie);
    first->onEvent = nullptr;
  };
  point_->Advise(first->Identity(), &cookie);
  source_->Point()->Fire(1, nullptr);
  // The running event must work from the sinks as they stood when it began, so the sink added by
  // the hook gets nothing until the second Fire.
  EXPECT_TRUE(added->calls.empty());
  source_->Point()->Fire(1, nullptr);
  EXPECT_EQ(added->calls.size(), 1u);
}

TEST_F(ConnectionPoints, EnumeratesTheConnections) {
  auto a = MakeObject<TEventSink>();
  auto b = MakeObject<TEventSink>();
  DWORD cookieA = 0;
  DWORD cookieB = 0;
  point_->Advise(a->Identity(), &cookieA);
  point_->Advise(b->Identity(), &cookieB);

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point_->EnumConnections(connections.Receive()), S_OK);
  CONNECTDATA data[3] = {};
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, cookieA);
  EXPECT_EQ(data[1].dwCookie, cookieB);
  EXPECT_EQ(CountOf(a->Identity()), 4u)
      << "the test's, the point's, the enumerator's and the handed-out reference";
  // Each CONNECTDATA comes with a reference that belongs to the caller, so every entry that was
  // fetched has to be released.
  for (ULONG i = 0; i < fetched; ++i) {
    data[i].pUnk->Release();
  }
  // The enumerator keeps what it saw when it was made.
  point_->Unadvise(cookieA);
  // After rewinding, both sinks are listed again, although the point itself now holds only the
  // second.
  connections->Reset();
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) {
    data[i].pUnk->Release();
  }
  // The Next before it ran to the end, so there is nothing left to skip.
  EXPECT_EQ(connections->Skip(5), S_FALSE);
}

TEST_F(ConnectionPoints, APointThatOutlivesItsContainerLetsGoOfEverything) {
  auto sink = MakeObject<TEventSink>();
  DWORD cookie = 0;
  point_->Advise(sink->Identity(), &cookie);
  source_.Reset();  // the container goes; the client still holds the point

  // Only the test's own reference remains. The point let go of its sinks when the container went,
  // although the point itself lives on through point_.
  EXPECT_EQ(CountOf(sink->Identity()), 1u) << "the sink was released";
  IConnectionPointContainer* container = reinterpret_cast<IConnectionPointContainer*>(0x1);
  // The point must have forgotten its container by now; returning the old pointer would give the
  // caller a destroyed object.
  EXPECT_EQ(point_->GetConnectionPointContainer(&container), E_UNEXPECTED);
  EXPECT_EQ(container, nullptr);
  EXPECT_EQ(point_->Advise(sink->Identity(), &cookie), CONNECT_E_ADVISELIMIT);
  EXPECT_EQ(point_->Unadvise(cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(ConnectionPoints, AdviseUnadviseAndFireFromSeveralThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads each add and remove 200 sinks, so the list changes while the main thread walks
    // it. A failed ASSERT here returns from the lambda and ends only that thread's loop.
    threads.emplace_back([this] {
      for (int i = 0; i < 200; ++i) {
        auto sink = MakeObject<TDispatchSink>();
        DWORD cookie = 0;
        ASSERT_EQ(point_->Advise(sink->Identity(), &cookie), S_OK);
        ASSERT_EQ(point_->Unadvise(cookie), S_OK);
      }
    });
  }
  auto steady = MakeObject<TEventSink>();
  DWORD cookie = 0;
  point_->Advise(steady->Identity(), &cookie);
  for (int i = 0; i < 200; ++i) {
    // The transient sinks record on other threads; only the steady one is read here.
    for (const ComPtr<IDispatch>& sink : source_->Point()->Sinks()) {
      // The point asks for kEvents first, so the pointer it keeps for this sink is the one for
      // IFixtureEvents. The comparison has to start from that same interface.
      if (sink.Get() == static_cast<IDispatch*>(steady->As<IFixtureEvents>())) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        sink->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
      }
    }
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // Steady was advised before the 200 rounds and is invoked once in each, so the total also shows
  // that no snapshot of the sinks missed it or listed it twice.
  EXPECT_EQ(steady->calls.size(), 200u);
  // All transient sinks were unadvised before their threads were joined, which leaves the steady
  // one.
  EXPECT_EQ(source_->Point()->Sinks().size(), 1u);
}

}  // namespace
