#include "server.h"

#include <poll.h>

#include <array>
#include <cerrno>

#include "sys_error.h"

TServer::TServer(IEndpoint& endpoint, TInstrument& instrument, TStopSignals& signals,
                 TConfig config)
    : endpoint_(endpoint),
      instrument_(instrument),
      signals_(signals),
      config_(config),
      timer_(config.intervalMs) {}

int TServer::Run() {
  while (!Finished()) {
    enum { kSignals, kTimer, kPause, kArrival, kPeer };
    std::array<pollfd, 5> fds{};
    fds[kSignals] = {signals_.Fd(), POLLIN, 0};
    fds[kTimer] = {timer_.Fd(), POLLIN, 0};
    fds[kPause] = {pause_.Fd(), POLLIN, 0};
    // A negative descriptor is skipped by poll(); so is the peer while there is none.
    fds[kArrival] = {endpoint_.ArrivalFd(), POLLIN, 0};
    fds[kPeer] = {-1, 0, 0};
    if (endpoint_.HasPeer()) {
      short events = outbox_.size() < kOutboxLimit ? POLLIN : 0;
      if (!outbox_.empty()) {
        events |= POLLOUT;
      }
      fds[kPeer] = {endpoint_.PeerFd(), events, 0};
    }
    int timeout = endpoint_.HasPeer() ? -1 : endpoint_.ArrivalTimeoutMs();
    int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw TSysError("waiting for input");
    }

    if (fds[kSignals].revents) {
      if (int signal = signals_.Take(); signal != 0) {
        return signal;
      }
    }
    // The peer before arrivals: a peer that leaves and a new one that comes in the same
    // turn must find the place free, not be refused as a second peer.
    // A hang-up or error is reported whatever was asked for; reading finds out which.
    if (fds[kPeer].revents & (POLLIN | POLLHUP | POLLERR)) {
      OnPeerReadable();
    }
    if ((fds[kPeer].revents & POLLOUT) && endpoint_.HasPeer() && !Finished()) {
      Flush();
    }
    if ((fds[kArrival].revents || (ready == 0 && !endpoint_.HasPeer())) && !Finished()) {
      OnArrival();
    }
    if (fds[kPause].revents && !Finished()) {
      OnPause();
    }
    if (fds[kTimer].revents && !Finished()) {
      OnTimer();
    }
  }
  return 0;
}

void TServer::OnArrival() {
  bool had = endpoint_.HasPeer();
  if (endpoint_.Accept() && !had) {
    instrument_.Reset();
    outbox_.clear();
    timer_.Start();
  }
}

void TServer::OnPeerReadable() {
  std::array<char, 4096> buffer;
  TTransfer got = endpoint_.Read(buffer.data(), buffer.size());
  if (got.gone) {
    OnPeerGone();
    return;
  }
  outbox_ += instrument_.Receive(std::string_view(buffer.data(), got.bytes));
  if (instrument_.Waiting()) {
    pause_.Once(kPauseMs);
  } else {
    pause_.Stop();
  }
  Flush();
}

void TServer::OnPause() {
  if (pause_.Expired() && endpoint_.HasPeer()) {
    outbox_ += instrument_.Pause();
    Flush();
  }
}

void TServer::OnTimer() {
  if (timer_.Expired() && endpoint_.HasPeer() && outbox_.size() < kOutboxLimit) {
    outbox_ += instrument_.UnaskedReading();
    Flush();
  }
}

void TServer::Flush() {
  while (!outbox_.empty()) {
    TTransfer sent = endpoint_.Write(outbox_);
    if (sent.gone) {
      OnPeerGone();
      return;
    }
    if (sent.bytes == 0) {
      return;  // The peer's buffer is full; POLLOUT says when to go on.
    }
    outbox_.erase(0, sent.bytes);
  }
}

void TServer::OnPeerGone() {
  timer_.Stop();
  pause_.Stop();
  outbox_.clear();
  instrument_.Reset();
  peerLeft_ = true;
  if (!config_.once) {
    endpoint_.DropPeer();
  }
}
