/*
 * Delivers events from one source object to many sinks. Each point holds a shared, immutable sink
 * list, and TConnectionPoints keeps the points, looked up by event interface. Advise and Unadvise
 * build a new list under mutex_ and swap it in, while Fire, EnumConnections, Sinks and HasSinks
 * take a counted reference to the current list and read it after unlocking. Events are thus
 * delivered outside the mutex, which is not recursive, so a sink may call back into its point.
 * Disconnect empties a point but leaves it alive for clients still holding it.
 */
#include "connpt.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace {

struct TConnection {
  ComPtr<IUnknown> sink;
  DWORD cookie;
};

// The snapshot keeps its own reference, so the receiver gets a separate one; otherwise both would
// release the same count.
CONNECTDATA HandOut(const TConnection& c) {
  c.sink->AddRef();
  return CONNECTDATA{c.sink.Get(), c.cookie};
}

IConnectionPoint* HandOut(const ComPtr<IConnectionPoint>& point) {
  point->AddRef();
  return point.Get();
}

// The enumerator of connections and of connection points alike: it walks a snapshot taken
// when it was made, clones share the snapshot, and each item is handed out as the caller's
// own reference (HandOut) of type TOut.
template <class IEnum, class TItem, class TOut>
class TSnapshotEnum final : public TComObject<IEnum> {
 public:
  using Snapshot = std::shared_ptr<const std::vector<TItem>>;

  TSnapshotEnum(Snapshot items, size_t position) : items_(std::move(items)), position_(position) {}

  // Hands out an enumerator over `items`, from the start. Throws std::bad_alloc.
  static HRESULT Create(std::vector<TItem> items, IEnum** out) {
    // make_shared runs before CreateObjectAs is entered, so its bad_alloc escapes to the caller,
    // while a failure to allocate the enumerator itself comes back as E_OUTOFMEMORY.
    return CreateObjectAs<TSnapshotEnum>(
        IIDOf<IEnum>(), reinterpret_cast<void**>(out),
        std::make_shared<const std::vector<TItem>>(std::move(items)), size_t{0});
  }

  HRESULT Next(ULONG count, TOut* out, ULONG* fetched) override {
    if (out == nullptr || (fetched == nullptr && count != 1)) {
      return E_POINTER;
    }
    // With 3 items, position_ at 2 and a count of 2, one item is handed out, position_ becomes 3,
    // n is 1 and the result is S_FALSE.
    ULONG n = 0;
    for (; n < count && position_ < items_->size(); ++n, ++position_) {
      out[n] = HandOut((*items_)[position_]);
    }
    if (fetched != nullptr) {
      *fetched = n;
    }
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // position_ stays at or below the size, so this cannot wrap. With 3 items and position_ at 1,
    // Skip(5) finds 2 left, stops at 3 and gives S_FALSE.
    size_t left = items_->size() - position_;
    position_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnum** clone) override {
    // The list is shared by count but the position is copied, so the two enumerators advance
    // independently from here.
    return CreateObjectAs<TSnapshotEnum>(IIDOf<IEnum>(), reinterpret_cast<void**>(clone), items_,
                                         position_);
  }

 private:
  Snapshot items_;
  size_t position_;
};

using TEnumConnections = TSnapshotEnum<IEnumConnections, TConnection, CONNECTDATA>;
using TEnumConnectionPoints =
    TSnapshotEnum<IEnumConnectionPoints, ComPtr<IConnectionPoint>, IConnectionPoint*>;

}  // namespace

TConnectionPoint::TConnectionPoint(IConnectionPointContainer* container, REFIID events)
    : events_(events), container_(container) {}

HRESULT TConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) {
    return E_POINTER;
  }
  *iid = events_;
  return S_OK;
}

HRESULT TConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) {
    return E_POINTER;
  }
  // Held across the test and the AddRef, so that Disconnect cannot clear the pointer between them.
  std::lock_guard lock(mutex_);
  *container = container_;
  if (container_ == nullptr) {
    return E_UNEXPECTED;
  }
  container_->AddRef();
  return S_OK;
}

HRESULT TConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) {
    return E_POINTER;
  }
  *cookie = 0;
  if (sink == nullptr) {
    return E_POINTER;
  }
  // Asked outside the lock: the sink's QueryInterface may call back into this point.
  ComPtr<IDispatch> dispatch;
  // A sink answering for the event IID is stored as IDispatch, which holds only because the event
  // interface is a dispinterface.
  if (FAILED(sink->QueryInterface(events_, dispatch.ReceiveVoid())) &&
      FAILED(sink->QueryInterface(IID_IDispatch, dispatch.ReceiveVoid()))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  if (dispatch == nullptr) {
    return CONNECT_E_CANNOTCONNECT;
  }
  // Declared before the lock guard because locals are destroyed in reverse order: the mutex is
  // unlocked first, then the old list goes.
  std::shared_ptr<const TSinkList> replaced;  // released after the lock
  std::lock_guard lock(mutex_);
  if (container_ == nullptr) {
    return CONNECT_E_ADVISELIMIT;
  }
  auto inUse = [this](DWORD c) {
    return std::any_of(sinks_->begin(), sinks_->end(),
                       [c](const TSink& s) { return s.cookie == c; });
  };
  // Cookies count up and skip 0 and any still held, so a stale cookie never names a new sink
  // until the count has gone all the way round.
  DWORD next = lastCookie_;
  // The first cookie is 1. When the count wraps to 0, it moves on to 1, or to 2 if 1 is still
  // held.
  do {
    ++next;
  } while (next == 0 || inUse(next));
  try {
    // The copy is completed before anything is swapped, so running out of memory leaves both the
    // list and lastCookie_ as they were.
    auto grown = std::make_shared<TSinkList>(*sinks_);
    grown->push_back(TSink{next, std::move(dispatch)});
    replaced = std::exchange(sinks_, std::move(grown));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  lastCookie_ = next;
  *cookie = next;
  return S_OK;
}

HRESULT TConnectionPoint::Unadvise(DWORD cookie) {
  std::shared_ptr<const TSinkList> replaced;  // released after the lock, as it may call back
  std::lock_guard lock(mutex_);
  auto it = std::find_if(sinks_->begin(), sinks_->end(),
                         [cookie](const TSink& s) { return s.cookie == cookie; });
  if (cookie == 0 || it == sinks_->end()) {
    return CONNECT_E_NOCONNECTION;
  }
  try {
    auto shrunk = std::make_shared<TSinkList>();
    // The cookie was found above, so the list has at least one entry and the subtraction cannot
    // wrap.
    shrunk->reserve(sinks_->size() - 1);
    std::copy_if(sinks_->begin(), sinks_->end(), std::back_inserter(*shrunk),
                 [cookie](const TSink& s) { return s.cookie != cookie; });
    replaced = std::exchange(sinks_, std::move(shrunk));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections == nullptr) {
    return E_POINTER;
  }
  *connections = nullptr;
  try {
    std::vector<TConnection> entries;
    // The local copy keeps the list alive through the loop even if another thread replaces it.
    const std::shared_ptr<const TSinkList> sinks = SinkList();
    for (const TSink& s : *sinks) {
      entries.push_back({ComPtr<IUnknown>(s.sink.Get()), s.cookie});
    }
    return TEnumConnections::Create(std::move(entries), connections);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT TConnectionPoint::Fire(DISPID event, DISPPARAMS* params) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  HRESULT first = S_OK;
  // A sink removed by an earlier sink during this event is still called, since the loop walks the
  // list as it was at the start.
  const std::shared_ptr<const TSinkList> sinks = SinkList();
  for (const TSink& s : *sinks) {
    HRESULT hr = s.sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                params != nullptr ? params : &none, nullptr, nullptr, nullptr);
    // Results of S_OK, E_FAIL, E_POINTER give E_FAIL: later failures do not overwrite the first.
    if (FAILED(hr) && SUCCEEDED(first)) {
      first = hr;
    }
  }
  return first;
}

HRESULT TConnectionPoint::Fire(DISPID event, std::vector<VARIANT> args) {
  // Arguments a, b, c become c, b, a, the order DISPPARAMS requires.
  std::reverse(args.begin(), args.end());
  DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  return Fire(event, &params);
}

// One empty list serves all points, so sinks_ is non-null from construction and Disconnect needs
// no new list.
const std::shared_ptr<const TConnectionPoint::TSinkList>& TConnectionPoint::EmptySinkList() {
  static const std::shared_ptr<const TSinkList> none = std::make_shared<const TSinkList>();
  return none;
}

std::shared_ptr<const TConnectionPoint::TSinkList> TConnectionPoint::SinkList() const {
  std::lock_guard lock(mutex_);
  return sinks_;
}

std::vector<ComPtr<IDispatch>> TConnectionPoint::Sinks() const {
  const std::shared_ptr<const TSinkList> list = SinkList();
  std::vector<ComPtr<IDispatch>> sinks;
  for (const TSink& s : *list) {
    sinks.push_back(s.sink);
  }
  return sinks;
}

// The answer may be out of date on return, as another thread can advise or unadvise once the lock
// is dropped.
bool TConnectionPoint::HasSinks() const {
  return !SinkList()->empty();
}

void TConnectionPoint::Disconnect() {
  // Starts as the empty list and leaves the swap holding the old one, which is dropped after
  // unlocking; a Fire in progress keeps its own reference.
  std::shared_ptr<const TSinkList> released = EmptySinkList();
  std::lock_guard lock(mutex_);
  container_ = nullptr;
  released.swap(sinks_);
}

// The returned pointer is not counted. It stays valid as points_ grows, because only the ComPtrs
// move, not the points. Adding an interface twice keeps both points, and Find returns the earlier.
TConnectionPoint* TConnectionPoints::Add(IConnectionPointContainer* container, REFIID events) {
  points_.push_back(MakeObject<TConnectionPoint>(container, events));
  return points_.back().Get();
}

TConnectionPoint* TConnectionPoints::Find(REFIID events) const {
  for (const ComPtr<TConnectionPoint>& point : points_) {
    if (point->EventInterface() == events) {
      return point.Get();
    }
  }
  return nullptr;
}

HRESULT TConnectionPoints::EnumConnectionPoints(IEnumConnectionPoints** points) const {
  if (points == nullptr) {
    return E_POINTER;
  }
  *points = nullptr;
  try {
    std::vector<ComPtr<IConnectionPoint>> snapshot;
    for (const ComPtr<TConnectionPoint>& point : points_) {
      // Each entry is counted, so the enumerator can outlive the container's list.
      snapshot.push_back(ComPtr<IConnectionPoint>(point.Get()));
    }
    return TEnumConnectionPoints::Create(std::move(snapshot), points);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT TConnectionPoints::FindConnectionPoint(REFIID riid, IConnectionPoint** point) const {
  if (point == nullptr) {
    return E_POINTER;
  }
  *point = Find(riid);
  if (*point == nullptr) {
    return CONNECT_E_NOCONNECTION;
  }
  (*point)->AddRef();
  return S_OK;
}

// The points stay in the list, and a repeated call, such as the destructor's, merely swaps one
// empty list for another.
void TConnectionPoints::DisconnectAll() {
  for (const ComPtr<TConnectionPoint>& point : points_) {
    point->Disconnect();
  }
}
