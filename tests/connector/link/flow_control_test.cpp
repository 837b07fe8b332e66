// A flood from the device while the owner is slow, through the control as a program holds
// it: what was sent but has not reached the owner stays bounded, because the control stops
// reading and the line holds the sender back (a pty writer blocks, a TCP window closes);
// and the owner still gets every byte, in order. 64 MiB on a real pty and on loopback TCP.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <thread>

#include "com/text.h"
#include "com_fixtures.h"
#include "fixtures.h"

namespace connector {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFlood = 64 << 20;
// What the control keeps undelivered at most, as its bound and one read beyond it.
constexpr std::size_t kBound = (1 << 20) + (64 << 10);
// What a pty's own buffers hold on top.
constexpr std::size_t kPtySlack = 256 << 10;

// The byte at position p of the flood: lines of 15 hex digits counting up, so that a lost,
// repeated or reordered byte shows at once.
char FloodByte(std::size_t p) {
  const std::size_t digit = p % 16;
  if (digit == 15) {
    return '\n';
  }
  return "0123456789abcdef"[((p / 16) >> (4 * (14 - digit))) & 0xF];
}

// Writes the flood from a thread of its own, as fast as the line takes it, and counts what
// went. Stops early when the test ends first.
class TFlooder {
 public:
  explicit TFlooder(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  TFlooder(const TFlooder&) = delete;
  TFlooder& operator=(const TFlooder&) = delete;
  ~TFlooder() {
    stop_ = true;
    thread_.join();
  }
  std::size_t Written() const { return written_.load(); }

 private:
  void Run() {
    char piece[64 * 1024];
    while (written_ < kFlood && !stop_) {
      const std::size_t at = written_;
      const std::size_t size = std::min(sizeof piece, kFlood - at);
      for (std::size_t i = 0; i < size; ++i) {
        piece[i] = FloodByte(at + i);
      }
      std::size_t sent = 0;
      while (sent < size && !stop_) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 100) <= 0) {
          continue;
        }
        const ssize_t n = ::write(fd_, piece + sent, size - sent);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
          continue;
        }
        if (n <= 0) {
          return;
        }
        sent += static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
      }
    }
  }

  int fd_;
  std::atomic<std::size_t> written_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A slow owner: it checks each byte against the flood, takes a millisecond's rest for every
// 32 KiB, and notes the most that was ever sent and not yet received.
class TSlowOwner final : public TComObject<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    if (member != VornicEventId::OnData || flooder == nullptr) {
      return S_OK;
    }
    for (char16_t c : BstrView(params->rgvarg[0].bstrVal)) {
      if (firstWrong == kFlood && c != static_cast<unsigned char>(FloodByte(received))) {
        firstWrong = received;
      }
      ++received;
    }
    // The writer counts what went after its write returned, so it may trail a little.
    const std::size_t written = flooder->Written();
    mostInFlight = std::max(mostInFlight, written > received ? written - received : 0);
    if (received / (32 << 10) != rested) {
      rested = received / (32 << 10);
      std::this_thread::sleep_for(1ms);
    }
    return S_OK;
  }

  const TFlooder* flooder = nullptr;
  std::size_t received = 0;
  std::size_t firstWrong = kFlood;
  std::size_t mostInFlight = 0;
  std::size_t rested = 0;
};

class FlowControlTest : public ::testing::Test {
 protected:
  // Opens, listens with 4 KiB frames, floods from the descriptor `sender` gives once the
  // control is open, and drains as the owner until it has all.
  void Flood(const std::function<int()>& sender) {
    ASSERT_EQ(control_->put_NoOfBytes(4096), S_OK);
    ASSERT_EQ(control_->Open(), S_OK);
    ASSERT_EQ(control_->StartListen(), S_OK);
    const int fd = sender();
    ASSERT_GE(fd, 0);
    TFlooder flooder(fd);
    owner_->flooder = &flooder;
    const bool all = apartment_.DrainUntil([&] { return owner_->received >= kFlood; }, 300s);
    owner_->flooder = nullptr;
    ASSERT_TRUE(all) << "the owner got " << owner_->received << " of " << kFlood << " bytes";
    EXPECT_EQ(owner_->received, kFlood);
    EXPECT_EQ(owner_->firstWrong, kFlood) << "a wrong byte at " << owner_->firstWrong;
    ASSERT_EQ(control_->Close(), S_OK);
  }

  test::TApartmentScope apartment_;
  ComPtr<IVornic> control_ = test::CreateVornic();
  ComPtr<TSlowOwner> owner_ = MakeObject<TSlowOwner>();
  test::TAdvise advise_{control_.Get(), owner_.Get()};
};

TEST_F(FlowControlTest, OnAPtyTheWriterIsHeldBackAndEveryByteArrivesInOrder) {
  test::TPty pty;
  BString device(NarrowToWide(pty.SlavePath()));
  ASSERT_EQ(control_->put_Device(device.Get()), S_OK);
  Flood([&] { return pty.Master(); });
  EXPECT_LE(owner_->mostInFlight, kBound + kPtySlack);
}

// The most a loopback connection's buffers hold: the receiver's, which the kernel grows up
// to the largest tcp_rmem allows, and the sender's, fixed by the test.
std::size_t TcpBuffers(int sendBuffer) {
  std::ifstream rmem("/proc/sys/net/ipv4/tcp_rmem");
  std::size_t low = 0;
  std::size_t initial = 0;
  std::size_t most = 6 << 20;
  rmem >> low >> initial >> most;
  return most + 2 * static_cast<std::size_t>(sendBuffer);
}

TEST_F(FlowControlTest, OverTcpTheWindowClosesAndEveryByteArrivesInOrder) {
  test::TLoopbackListener listener;
  ASSERT_EQ(control_->put_IOType(1), S_OK);
  BString host(u"127.0.0.1");
  BString service(NarrowToWide(listener.Service()));
  ASSERT_EQ(control_->put_Host(host.Get()), S_OK);
  ASSERT_EQ(control_->put_Service(service.Get()), S_OK);
  constexpr int kSendBuffer = 128 << 10;
  TFd peer;
  Flood([&] {
    // Open has connected; the listener's queue held the connection until now.
    peer = listener.Accept();
    ::setsockopt(peer.Get(), SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    return peer.Get();
  });
  EXPECT_LE(owner_->mostInFlight, kBound + TcpBuffers(kSendBuffer));
}

}  // namespace
}  // namespace connector
