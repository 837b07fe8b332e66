// Connection points: how an object sends events to the sinks its clients hand it. A control
// is an IConnectionPointContainer with one IConnectionPoint per event interface; a client
// finds the point for the event IID and advises its sink there, getting a cookie back.
//
// The server side is here too: TConnectionPoint is a complete connection point for a
// dispatch event interface, and TConnectionPoints the list a container keeps of them.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "comptr.h"
#include "dispatch.h"
#include "object.h"
#include "unknown.h"

struct IConnectionPoint;
struct IConnectionPointContainer;

// {B196B284-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// {B196B285-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IEnumConnectionPoints{
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// {B196B286-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IConnectionPoint{
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// {B196B287-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IEnumConnections{
    0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

struct CONNECTDATA {
  IUnknown* pUnk;  // AddRef'd for the receiver, who releases it
  DWORD dwCookie;
};

// Enumerators hand out AddRef'd references. Next gives S_OK when it filled all `count`
// places and S_FALSE when fewer were left; `fetched` may be null only for a count of 1.
struct IEnumConnections : IUnknown {
  virtual HRESULT Next(ULONG count, CONNECTDATA* connections, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** clone) = 0;
};
VORNIC_DECLARE_IID(IEnumConnections, IID_IEnumConnections);

struct IEnumConnectionPoints : IUnknown {
  virtual HRESULT Next(ULONG count, IConnectionPoint** points, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** clone) = 0;
};
VORNIC_DECLARE_IID(IEnumConnectionPoints, IID_IEnumConnectionPoints);

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  // CONNECT_E_NOCONNECTION when the object raises no events of that interface.
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;
};
VORNIC_DECLARE_IID(IConnectionPointContainer, IID_IConnectionPointContainer);

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};
VORNIC_DECLARE_IID(IConnectionPoint, IID_IConnectionPoint);

// A connection point for an event interface that is a dispinterface: events are
// IDispatch::Invoke calls with DISPATCH_METHOD.
//
// - Advise asks the sink for the event IID and, failing that, for IDispatch; a sink with
//   neither gets CONNECT_E_CANNOTCONNECT. Cookies are non-zero and not reused while held.
// - Unadvise of a cookie that is not connected gives CONNECT_E_NOCONNECTION.
// - The point does not keep its container alive (the container owns the point); the
//   container calls Disconnect when it goes, which releases every sink, after which
//   GetConnectionPointContainer gives E_UNEXPECTED and Advise CONNECT_E_ADVISELIMIT.
// - All of it is safe from any thread; Fire calls the sinks on the calling thread.
class TConnectionPoint final : public TComObject<IConnectionPoint> {
 public:
  TConnectionPoint(IConnectionPointContainer* container, REFIID events);

  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // Raises an event on every sink connected when the call starts: a sink may unadvise (or
  // advise another) during its own event. `params` holds the arguments last first, as
  // Invoke takes them. Returns S_OK, or the first failure a sink returned; every sink is
  // called either way.
  HRESULT Fire(DISPID event, DISPPARAMS* params);
  // The same with the arguments in their natural order, first first.
  HRESULT Fire(DISPID event, std::vector<VARIANT> args);

  // The sinks connected now, for a caller that wants to deliver events itself.
  std::vector<ComPtr<IDispatch>> Sinks() const;
  bool HasSinks() const;
  REFIID EventInterface() const { return events_; }

  // The container is going away: forget it and release every sink.
  void Disconnect();

 private:
  struct TSink {
    DWORD cookie;
    ComPtr<IDispatch> sink;
  };

  using TSinkList = std::vector<TSink>;
  // The list is replaced, never changed, so that an event takes it with a count and no
  // copy, and keeps its sinks while one of them unadvises.
  std::shared_ptr<const TSinkList> SinkList() const;
  static const std::shared_ptr<const TSinkList>& EmptySinkList();

  const IID events_;
  mutable std::mutex mutex_;
  IConnectionPointContainer* container_;                      // not counted; guarded by mutex_
  std::shared_ptr<const TSinkList> sinks_ = EmptySinkList();  // guarded by mutex_
  DWORD lastCookie_ = 0;                                      // guarded by mutex_
};

// The connection points of one container, for the container's IConnectionPointContainer
// methods to forward to. The container calls DisconnectAll from its destructor.
class TConnectionPoints {
 public:
  TConnectionPoints() = default;
  TConnectionPoints(const TConnectionPoints&) = delete;
  TConnectionPoints& operator=(const TConnectionPoints&) = delete;
  ~TConnectionPoints() { DisconnectAll(); }

  // Adds a point for the event interface `events`; returns it for firing.
  TConnectionPoint* Add(IConnectionPointContainer* container, REFIID events);
  // The point for `events`, or null.
  TConnectionPoint* Find(REFIID events) const;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) const;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) const;

  void DisconnectAll();

 private:
  std::vector<ComPtr<TConnectionPoint>> points_;
};
